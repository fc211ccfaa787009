// CardMemory: what one seat can know of the cards of the current game from what happens in the
// open — cards played to the table, taken into a hand, swept to the discard, and the face-up trump
// card drawn last from the talon. It is never told which card another seat draws, so it cannot
// know more than a player at the table. Relies on engine/round_model.h for the compact cards.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/round_model.h"

class CardMemory {
public:
    // Where a card is, as far as this seat knows.
    enum class Place : uint8_t {
        Unseen,       // in the talon or in a hand, but not known where
        Hand,         // in holder()'s hand: taken from the table or drawn as the trump card
        Table,        // on the table now
        Discard,      // swept off in an earlier bout
        TalonBottom,  // the face-up trump card, still under the talon
    };

    // A new game: `players` seats with six cards each; the trump card lies under the talon.
    void deal(int players, CardId trumpCard);
    // `seat` put `card` on the table (an attack, a cover or a throw-in).
    void thrown(int seat, CardId card);
    // `seat` collected every table card.
    void taken(int seat);
    // The table was swept to the discard.
    void discarded();
    // `seat` drew the top card of the talon; only the last one, the trump card, is seen.
    void drew(int seat);

    Place place(CardId card) const { return place_[card]; }
    // The seat whose hand holds a card of Place::Hand; -1 otherwise.
    int holder(CardId card) const { return place_[card] == Place::Hand ? holder_[card] : -1; }
    // The cards known to be in `seat`'s hand, in the order they went there.
    std::span<const CardId> knownHand(int seat) const;
    int handSize(int seat) const { return handSize_[size_t(seat)]; }
    int talonCount() const { return talonCount_; }
    CardId trumpCard() const { return trumpCard_; }
    int trumpSuit() const { return suitOf(trumpCard_); }
    int players() const { return players_; }
    const CardRow& table() const { return table_; }
    bool dealt() const { return players_ > 0; }

private:
    void forget(int seat, CardId card);

    int players_ = 0;
    CardId trumpCard_ = 0;
    int talonCount_ = 0;
    std::array<Place, kDeckSize> place_{};
    std::array<int8_t, kDeckSize> holder_{};
    std::array<CardRow, kMaxSeats> known_{};
    std::array<int, kMaxSeats> handSize_{};
    CardRow table_;
};
