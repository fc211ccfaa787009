// CardMemory: what one seat can know of the cards of the current game from what happens in the
// open — cards played to the table, taken into a hand, swept to the discard, and the face-up trump
// card drawn last from the talon. It is never told which card another seat draws, so it cannot
// know more than a player at the table. Relies on engine/round_model.h for the compact cards.
//
// Besides the places of the cards it keeps each hand as the round engine holds it, in its real
// order: the dealt cards first (sorted, as dealt hands are), then every card in the order it
// arrived, each either known (taken from the table, the trump card) or an unknown place with
// what play has shown about it:
// - a seat passed over in a throw-in holds no card of the ranks on the table (the rules ask every
//   seat that has one, and only seat 0, the player, may decline; so nothing is concluded about
//   seat 0);
// - a seat that took probably could not beat the card it took on, and an attacker that stopped
//   adding probably had no card of the ranks on the table: a player may choose either, so these
//   only make such cards less likely.
// These conclusions hold for the standard rules; told of house rules, the memory drops them and
// draws no more for the rest of the game.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/round_model.h"

// One place of a hand: a known card, or an unknown one with what is known of it.
struct HandSlot {
    CardId card = kNoCardId;  // the card when known; kNoCardId for an unknown place
    bool dealt = false;       // one of the dealt cards (kept in hand order among themselves)
    uint64_t excluded = 0;    // bit per card: cards this place cannot hold
    uint64_t doubtful = 0;    // bit per card: cards this place probably does not hold
};

// A hand in its order; at most every card of the deck.
struct HandLayout {
    std::array<HandSlot, kDeckSize> at{};
    int size = 0;
    void push(const HandSlot& s) {
        if (size < kDeckSize) at[size_t(size++)] = s;
    }
    void erase(int i);
    int unknown() const;
};

inline constexpr uint64_t cardBit(CardId c) {
    return uint64_t{1} << c;
}

class CardMemory {
public:
    // Where a card is, as far as this seat knows.
    enum class Place : uint8_t {
        Unseen,       // in the talon or in a hand, but not known where
        Hand,         // in holder()'s hand: taken from the table or drawn as the trump card
        Table,        // on the table now
        Discard,      // swept off in an earlier bout
        TalonBottom,  // the face-up trump card, still under the talon
        NotDealt,     // not in this game's deck (a house rule's smaller deck)
    };

    // A new game: `players` seats with six cards each of a deck of `deck` cards; the trump card
    // lies under the talon (when there is one).
    void deal(int players, CardId trumpCard, int deck = 36);
    // `seat` put `card` on the table (an attack, a cover or a throw-in).
    void thrown(int seat, CardId card);
    // `seat` collected every table card.
    void taken(int seat);
    // The table was swept to the discard.
    void discarded();
    // `seat` drew the top card of the talon; only the last one, the trump card, is seen.
    void drew(int seat);
    // The game's rules, as a seat's view shows them.
    void rulesAre(const Rules& rules);

    Place place(CardId card) const { return place_[card]; }
    // The seat whose hand holds a card of Place::Hand; -1 otherwise.
    int holder(CardId card) const { return place_[card] == Place::Hand ? holder_[card] : -1; }
    // The cards known to be in `seat`'s hand, in the order they went there.
    std::span<const CardId> knownHand(int seat) const;
    // `seat`'s hand in its order, known cards and unknown places.
    const HandLayout& layout(int seat) const { return layout_[size_t(seat)]; }
    int handSize(int seat) const { return handSize_[size_t(seat)]; }
    int talonCount() const { return talonCount_; }
    CardId trumpCard() const { return trumpCard_; }
    int trumpSuit() const { return suitOf(trumpCard_); }
    int players() const { return players_; }
    const CardRow& table() const { return table_; }
    bool dealt() const { return players_ > 0; }

private:
    void forget(int seat, CardId card);
    // Every unknown place of `seat` gets `bits` added to its excluded (or doubtful) cards.
    void mark(int seat, uint64_t bits, bool certain);
    void inferFromTake(int taker);
    void inferFromDiscard();

    int players_ = 0;
    CardId trumpCard_ = 0;
    int talonCount_ = 0;
    std::array<Place, kDeckSize> place_{};
    std::array<int8_t, kDeckSize> holder_{};
    std::array<CardRow, kMaxSeats> known_{};
    std::array<HandLayout, kMaxSeats> layout_{};
    std::array<int, kMaxSeats> handSize_{};
    CardRow table_;
    std::array<int8_t, kDeckSize> thrower_{};  // by table position: who put the card there
    bool infers_ = true;                       // the standard rules, as far as it knows
};
