// RoundModel: the rules of a round, decided in one place. The round engine (DistributUI) keeps a
// RoundState of its game and calls one step of this model in each of its own steps; the model
// changes the state as the rules say and answers with the step that comes next, which the engine
// animates and starts after its waits. The Strong robot's search runs the same steps back to back
// (`play`), without views, waits or events, so a whole game plays out in microseconds.
//
// The rules, in short: the seat holding the lowest trump attacks first (the user when nobody
// does). In a bout the attacker leads, the next seat with cards defends by beating each card with
// a higher card of its suit or a trump (a trump only by a higher trump), and the attacker may add
// cards of ranks on the table; five covers end the bout, as do the defender's last card and an
// attacker out of cards. A defender who takes lets the other seats, from the last attacker round
// the table, throw in cards of the ranks on the table, up to six attack cards in all (three or
// more seats; robots never decline a throw-in, the user may); then the defender collects the
// table. After a discard the defender attacks next; after a take the last thrower does. Hands are
// refilled to six from the talon, first the seats in the order they first attacked since the last
// discard, then the defender. The game ends at an attack turn when at most one seat holds cards.
//
// House rules (`Rules`), each off by default, where the game is then exactly as above:
// - passing on: a defender who has beaten nothing yet may add a card of the attack cards' rank
//   instead, and the next seat with cards defends all of them, if it holds at least as many cards
//   as there are attack cards then; it may pass them on again. Attack cards are beaten in slot
//   order.
// - everyone adds: after each cover every seat but the defender may add, in seat order from the
//   bout's attacker; the bout ends when all of them have passed.
// - hand limit: a bout holds at most as many attack cards as its defender held when the bout
//   came to it (six at most, five in the first bout of a game), the take's throw-ins included.
//
// Cards are ids 0..51: suit (CardType value 0..3) × 13 + rank − 2, ranks 2 to 14; a game's deck
// (Rules::deck, 36 unless a house rule says 24 or 52) holds its top ranks. Seats index the
// round engine's seat list; seat 0 is the user. Relies on the standard library,
// engine/house_rules.h and engine/classic_rule.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/house_rules.h"

using CardId = uint8_t;
inline constexpr CardId kNoCardId = 0xff;  // pass (attacking), take (defending), decline
inline constexpr int kDeckSize = 52;       // the most cards a game is played with (2 to the ace)
inline constexpr int kMaxSeats = 4;
inline constexpr int kUserSeat = 0;

inline constexpr CardId makeCardId(int suit, int rank) {
    return CardId(suit * 13 + rank - 2);
}
inline constexpr int suitOf(CardId c) {
    return c / 13;
}
inline constexpr int rankOf(CardId c) {
    return c % 13 + 2;
}
// Whether a card is one of a game's deck of `deck` cards (24: nine to the ace, 36: six to the
// ace, 52: two to the ace).
inline constexpr bool inDeck(CardId c, int deck) {
    return c < kDeckSize && rankOf(c) >= lowestRank(deck);
}
// The cards of a deck of `deck` cards, in the order of their ids.
inline std::vector<CardId> deckIds(int deck) {
    std::vector<CardId> out;
    for (int c = 0; c < kDeckSize; ++c)
        if (inDeck(CardId(c), deck)) out.push_back(CardId(c));
    return out;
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
    CardId operator[](int i) const { return at_[std::size_t(i)]; }
    CardId back() const { return at_[std::size_t(size_ - 1)]; }
    const CardId* begin() const { return at_.data(); }
    const CardId* end() const { return at_.data() + size_; }
    bool operator==(const CardRow& o) const;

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
    ThrowIn,  // while the defender takes: a card of a rank on the table (only the user may decline)
    Defend,   // a card beating the first attack card not yet beaten, a pass-on, or take
};

// An answer that passes the attack on with `card` instead of beating (passing on); a card alone
// is a cover. Both forms are asked for only where the rules allow them.
inline constexpr CardId kPassOnFlag = 0x40;
inline constexpr CardId passOnMove(CardId card) {
    return CardId(card | kPassOnFlag);
}
inline constexpr bool isPassOn(CardId move) {
    return move != 0xff && (move & kPassOnFlag) != 0;
}
inline constexpr CardId cardOfMove(CardId move) {
    return move == 0xff ? move : CardId(move & ~kPassOnFlag);
}

// The decision the game waits for. `seat` is -1 while nobody is asked: between a seat's answer
// and the next turn, and once the game is over.
struct Decision {
    int8_t seat = -1;
    Turn turn = Turn::Lead;
    bool open() const { return seat >= 0; }
};

// Why a bout ends with a discard; the round engine waits according to it.
enum class PassCause : uint8_t {
    Declined,  // the attacker has nothing (more) to add
    BoutOver,  // the fifth cover, the defender's last card, or the attacker out of cards
    GameOver,  // the game is over with cards still on the table
};

// The step the round goes on with, as the step before decided it. The round engine starts the
// step of the same name; `play` runs them back to back.
struct Next {
    enum class Step : uint8_t {
        Ask,          // `seat` is asked for a card: the state's `pending` says for what
        AttackTurn,   // AttackUserTurn(seat, wait): the end check, then an attack or throw-in turn
        DefenceTurn,  // DefenceUserTurn(seat)
        Pass,         // Pass(seat, cause): the bout ends with a discard
        Take,         // Take(seat, wait): a throw-in turn for the others, or the collect
        Collect,      // the defender `seat` picks the table up; then `refill` and AttackTurn
        Refill,       // DrawingFromTheTalon(destroy)
        Discard,      // DestroyCards: the table is swept off; the defender attacks next
        End,          // ShowWinner: the loser joins the finishing order
        Done,         // nothing follows this step (the refill after a take runs beside the turn)
        Refused,      // the answer was not one the rules allow now: nothing changed
    };
    Step step = Step::Refused;
    int8_t seat = 0;
    bool wait = false;     // AttackTurn after a collect waits 2 s; Take after a robot's answer or
                           // a throw-in's last card waits 1 s
    bool destroy = false;  // Refill after a discard (then Discard follows)
    PassCause cause = PassCause::Declined;
};

// What a thrown card did, for the round engine's animation and event.
struct Thrown {
    int8_t slot = 0;       // the attack slot, or the cover slot over it
    bool cover = false;    // the defender's card over the first attack card not yet beaten
    bool emptied = false;  // it was the thrower's last card
    bool passOn = false;   // the defender passed the attack on with it
};

// The bout on the table, as every seat sees it.
struct Bout {
    std::array<CardId, 6> attack{};  // the attack cards by slot
    int8_t attacks = 0;              // attack cards on the table
    int8_t covers = 0;               // beaten ones: always the first `covers` slots
    int8_t attacker = -1;            // who adds after a cover: the seat that led, or passed on last
    uint8_t addPassed = 0;  // everyone adds: bit per seat that declined to add since the cover
    int8_t limit = 0;       // hand limit: the attack cards this bout may hold (0: not yet set)
    bool operator==(const Bout&) const = default;
};

// The whole state of a game between two steps. Plain data: copied for every play-out.
struct RoundState {
    int8_t players = 2;
    int8_t trump = 0;  // the trump suit
    std::array<CardRow, kMaxSeats> hands{};
    std::array<CardId, kDeckSize> talon{};  // talon[talonHead .. talonEnd): drawn from the head
    uint8_t talonHead = 0, talonEnd = 0;    // the last card is the trump card
    CardRow table;                          // in the order played
    std::array<Role, kMaxSeats> roles{};
    int8_t tableInex = 0;  // the engine's _tableDeckInex: the covers, or the throw-in's slot
    Rules rules;
    Bout bout;
    bool takeStatus = false;  // the defender takes and the others throw in ("Take")
    uint8_t declined = 0;     // bit per seat: declined to throw in during this take
    int8_t attackUserIndex = -1;
    std::array<int8_t, 64> drawOrder{};  // the engine's _attackUserSeat
    uint8_t drawOrderSize = 0;
    std::array<int8_t, kMaxSeats + 1> finishing{};  // the engine's _winnerUserSeat
    uint8_t finishingSize = 0;
    int8_t firstTurn = 0;  // who attacks after the discard (the engine's First_Turn)
    int16_t bouts = 0;
    int8_t discarded = 0;  // cards swept off so far
    bool over = false;
    bool runaway = false;  // ended by the bout limit: a fault, not a result
    Decision pending;

    int talonSize() const { return talonEnd - talonHead; }
    CardId talonTop() const { return talon[talonHead]; }
};

// One card drawn in a refill, in the order drawn.
struct Draw {
    int8_t seat = 0;
    CardId card = 0;
};

class RoundModel {
public:
    // --- the steps, one for each step of the round engine ---

    // GetFirstTurn: the seat with the lowest trump (the user when nobody holds one) attacks.
    static Next start(RoundState& s);
    static int firstAttacker(const RoundState& s);
    // AttackUserTurn: the end check; then seat `id`, or the next seat with cards that is not
    // defending, gets an attack (or throw-in) turn and is asked.
    static Next attackTurn(RoundState& s, int id);
    // DefenceUserTurn: seat `id`, or the next seat with cards that is not attacking, defends.
    static Next defenceTurn(RoundState& s, int id);
    // The pending decision's answer: a card (thrown on the table) or kNoCardId (pass, take, or
    // the user's decline of a throw-in). Refused, changing nothing, unless `legal`; `thrown`
    // says where a card went.
    static Next answer(RoundState& s, CardId card, Thrown* thrown = nullptr);
    // Pass, once its wait is over (with DestroyFourDeckCardWithAnimation): the bout is done; the
    // defender attacks after the discard.
    static Next pass(RoundState& s);
    // Take, once its wait is over: the next throw-in turn, or the collect.
    static Next take(RoundState& s, int id);
    // DrawingFromTheTalon's draws: the draw order list and then the defender draw up to six
    // each; the roles are reset. `draws` (cleared first) lists the cards in the order drawn.
    static Next refill(RoundState& s, bool destroy, std::vector<Draw>* draws = nullptr);
    // DestroyCards: the table goes to the discard; the defender of the bout attacks next.
    static Next discard(RoundState& s);
    // ShowWinner: the first seat still holding cards joins the finishing order as the loser.
    static void showWinner(RoundState& s);

    // Starts the game and runs every step up to the first decision.
    static void begin(RoundState& s);
    // Answers the pending decision and runs every step up to the next decision or the end.
    static void play(RoundState& s, CardId card);
    // Runs the steps from `next` on, up to a decision or the end of the game.
    static void run(RoundState& s, Next next);

    // --- what the rules allow ---

    // Every answer the rules allow for the pending decision: the cards, then the pass-ons, then
    // "no card" where allowed.
    static void legalAnswers(const RoundState& s, std::vector<CardId>& out);
    // Whether `move` (a card, a pass-on or kNoCardId) answers the pending decision of `seat`.
    static bool legal(const RoundState& s, int seat, CardId move);
    static bool beats(CardId card, CardId attack, int trump);
    // The attack card the defender must beat next (kNoCardId when all are beaten).
    static CardId cardToBeat(const RoundState& s);
    // Whether the defender may pass the attack on with `card` now (passing on).
    static bool mayPassOn(const RoundState& s, int seat, CardId card);

    // --- the Classic rule (RobotMove) on compact cards ---
    static CardId classicAnswer(const RoundState& s);
    static CardId classicAttack(const CardRow& hand, const CardRow& table, int trump);
    static CardId classicDefence(const CardRow& hand, const CardRow& table, int trump);

    // --- the result ---
    // The finishing order's verdict for `seat` once the game is over (a runaway game has none).
    static bool wonBy(const RoundState& s, int seat) {
        return !s.runaway && s.finishingSize > 0 && s.finishing[0] == seat;
    }
    // The last seat holding cards; -1 when nobody held cards at the end (or a runaway game).
    static int loser(const RoundState& s);

    // The seats that may throw in now, in the order they get their turns (the engine's
    // _attackUserslistForTakeCard): from the last attacker round the table, every seat that is
    // not defending, has not declined and holds a card of a rank on the table.
    static void throwInSeats(const RoundState& s, std::vector<int>& out);
    // The first seat in seat order with the role, or `fallback` when none has it.
    static int firstSeatWithRole(const RoundState& s, Role role, int fallback);
    // getTurnIndex: from seat `id` (past the last seat: seat 0) round the table, the first seat
    // with cards whose role is `role` or none.
    static int turnIndex(const RoundState& s, int id, Role role);
    // Every card is in exactly one place (a hand, the talon, the table, the discard), or the
    // state holds no cards at all.
    static bool cardsAccountedFor(const RoundState& s);
    // No card in any hand, the talon or the table, none discarded either.
    static bool emptyDeal(const RoundState& s);

    // A game past this many bouts cannot happen under these rules; it means a fault, which must
    // not turn into a hang: it ends as if nobody lost.
    static constexpr int kMaxBouts = 1000;

private:
    static Next throwCard(RoundState& s, int id, CardId card, Thrown* thrown);
    static Next passOn(RoundState& s, int id, CardId card, Thrown* thrown);
    static Next nextThrowIn(RoundState& s);
    static Next afterCover(RoundState& s, int id);
    // Everyone adds: the next seat after `from` (or `from` itself) that may add now; -1: none.
    static int nextAdder(const RoundState& s, int from, bool includeFrom);
    // The next seat after `id` round the table that holds cards; -1 when none does.
    static int nextWithCards(const RoundState& s, int id);
    // The attack cards a bout may hold: in the normal bout, and with the take's throw-ins.
    static int boutCap(const RoundState& s);
    static int throwInCap(const RoundState& s);
    static void setLimit(RoundState& s, int defender);
    static void endBout(RoundState& s);
    static void joinDrawOrder(RoundState& s, int id);
    // Takes the card from the seat's hand; true when that was its last card.
    static bool takeFromHand(RoundState& s, int id, CardId card);
    static void resetStatus(RoundState& s);
    static int firstThrowInSeat(const RoundState& s);
    static bool hasRankOnTable(const CardRow& hand, const CardRow& table);
};
