// RoundModel: the round engine's rules on compact cards, for the Strong robot's search. It takes
// the same steps as DistributUI (turn order, the five-cover limit, throw-ins after a take, the
// refill's draw order, the end check at each attack turn) without views, waits or events, so a
// whole game plays out in microseconds. The Classic rule is restated on the same cards as the
// search's default policy. Relies on the standard library only; table/robot_move is its reference.
//
// Cards are ids 0..35: suit (CardType value 0..3) × 9 + rank − 6, ranks 6 to 14. Seats index
// the round engine's seat list; seat 0 is the user.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

using CardId = uint8_t;
inline constexpr CardId kNoCardId = 0xff;  // pass (attacking) or take (defending)
inline constexpr int kDeckSize = 36;
inline constexpr int kMaxSeats = 4;

inline constexpr CardId makeCardId(int suit, int rank) {
    return CardId(suit * 9 + rank - 6);
}
inline constexpr int suitOf(CardId c) {
    return c / 9;
}
inline constexpr int rankOf(CardId c) {
    return c % 9 + 6;
}
// Hand order: suit first, then rank, which is exactly the order of the ids.
inline constexpr bool handOrderBefore(CardId a, CardId b) {
    return a < b;
}

// An ordered list of distinct cards (a hand, the table). Removal keeps the order of the rest.
class CardRow {
public:
    void push(CardId c) { at_[size_++] = c; }
    bool remove(CardId c);
    bool contains(CardId c) const;
    void clear() { size_ = 0; }
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    CardId operator[](int i) const { return at_[size_t(i)]; }
    CardId back() const { return at_[size_t(size_ - 1)]; }
    const CardId* begin() const { return at_.data(); }
    const CardId* end() const { return at_.data() + size_; }

private:
    std::array<CardId, kDeckSize> at_{};
    uint8_t size_ = 0;
};

// A seat's role in the bout; the values are UserStatus's.
enum class Role : uint8_t { None = 0, Attack = 1, Defence = 2 };

// What the seat on turn is asked for.
enum class Turn : uint8_t {
    Lead,     // a card on the empty table; never "no card"
    Add,      // a card of a rank on the table, or pass
    ThrowIn,  // while the defender takes: a card of a rank on the table (robots never decline)
    Defend,   // a card beating the last table card, or take
};

struct Decision {
    int8_t seat = 0;
    Turn turn = Turn::Lead;
};

// The whole state of a game between two decisions. Plain data: copied for every playout.
struct RoundState {
    int8_t players = 2;
    int8_t trump = 0;  // the trump suit
    std::array<CardRow, kMaxSeats> hands{};
    std::array<CardId, kDeckSize> talon{};  // talon[talonHead .. talonEnd): drawn from the head
    uint8_t talonHead = 0, talonEnd = 0;    // the last card is the trump card
    CardRow table;
    std::array<Role, kMaxSeats> roles{};
    int8_t tableInex = 0;  // the engine's _tableDeckInex
    bool takeStatus = false;
    int8_t attackUserIndex = -1;
    std::array<int8_t, 64> drawOrder{};  // the engine's _attackUserSeat
    uint8_t drawOrderSize = 0;
    std::array<int8_t, kMaxSeats + 1> finishing{};  // the engine's _winnerUserSeat
    uint8_t finishingSize = 0;
    int8_t firstTurn = 0;
    int16_t bouts = 0;
    int8_t discarded = 0;  // cards swept off so far
    bool over = false;
    Decision pending;  // meaningful while !over

    int talonSize() const { return talonEnd - talonHead; }
};

class RoundModel {
public:
    // A fresh game from a dealt state (hands, talon, trump): the first attack turn goes to the
    // seat holding the lowest trump, seat 0 when none does.
    static void start(RoundState& s);
    // Gives seat `id` the attack turn (the engine's AttackUserTurn) and runs on to a decision.
    static void attackTurn(RoundState& s, int id);
    // Answers the pending decision (kNoCardId: pass or take) and runs on to the next decision or
    // the end of the game.
    static void play(RoundState& s, CardId card);

    // The Classic rule (RobotMove) for the pending decision.
    static CardId classicAnswer(const RoundState& s);
    static CardId classicAttack(const CardRow& hand, const CardRow& table, int trump);
    static CardId classicDefence(const CardRow& hand, const CardRow& table, int trump);

    // Every answer the rules allow for the pending decision, "no card" last where allowed.
    static void legalAnswers(const RoundState& s, std::vector<CardId>& out);
    static bool beats(CardId card, CardId attack, int trump);

    // The finishing order's verdict for `seat` once the game is over.
    static bool wonBy(const RoundState& s, int seat) {
        return s.finishingSize > 0 && s.finishing[0] == seat;
    }
    // The last seat holding cards; -1 when nobody held cards at the end.
    static int loser(const RoundState& s);

    // A game this long means a fault; it ends as if nobody lost.
    static constexpr int kMaxBouts = 1000;

private:
    static void defenceTurn(RoundState& s, int id);
    static void throwCard(RoundState& s, int id, CardId card);
    static void pass(RoundState& s, int id);
    static void take(RoundState& s, int id);
    static void refill(RoundState& s);
    static void endBout(RoundState& s);
    static void resetStatus(RoundState& s);
    static int turnIndex(const RoundState& s, int id, Role role);
    static int firstSeatWithRole(const RoundState& s, Role role, int fallback);
    static int firstThrowInSeat(const RoundState& s);
    static bool hasRankOnTable(const CardRow& hand, const CardRow& table);
};
