// The doors through which the round engine asks for robots' cards, owned here and implemented
// above: RobotStrategy is the Classic rule on plain card lists (table/ RobotMove), RobotDoor the
// seat-level door that knows the levels and what each seat has seen (table/ RobotPlayers). The
// engine reports the public events to the door and asks it with a SeatView, which holds only what
// the seat may see. Relies on engine/card.h, engine/robot_level.h and, for the bout and the
// rules in compact form, engine/round_model.h.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/card.h"
#include "engine/robot_level.h"
#include "engine/round_model.h"

// What a seat may know when it is asked for a card.
struct SeatView {
    int32_t seat = 0;
    UserStatus role = UserStatus::NONE;  // ATTACK: lead, add or throw in; otherwise defend
    bool throwIn = false;                // the defender takes and the others throw in
    CardType trump = CardType::F;
    std::vector<CARD*> hand;   // the seat's own cards, in its order
    std::vector<CARD*> table;  // in the order played
    int32_t talonCount = 0;
    std::vector<int32_t> handSizes;  // every seat's number of cards
    std::vector<UserStatus> roles;   // every seat's role
    int32_t tableSlot = 0;           // the round engine's _tableDeckInex
    int32_t attackUserIndex = -1;
    std::vector<int32_t> drawOrder;       // the round engine's _attackUserSeat
    std::vector<int32_t> finishingOrder;  // the round engine's _winnerUserSeat
    uint8_t throwInDeclined = 0;          // bit per seat: declined to throw in during this take
    Rules rules;                          // the game's house rules
    Bout bout;                            // the bout on the table, by slot
    int32_t bouts = 0;                    // bouts finished so far
};

// The Classic robots' fixed greedy rule on a hand, the table and the trump suit. An answer is a
// card of `hand`, or a card of type N (the strategy's own marker, valid until its next answer).
class RobotStrategy {
public:
    virtual ~RobotStrategy() = default;
    // A lead or a card of a rank on the table; type N: nothing to add (pass).
    virtual CARD* GetAttackCard(const std::vector<CARD*>& hand, const std::vector<CARD*>& table,
                                CardType trump) = 0;
    // A card that beats the last table card; type N: take.
    virtual CARD* GetDefenceCard(const std::vector<CARD*>& hand, const std::vector<CARD*>& table,
                                 CardType trump) = 0;
};

// The seat-level door: the robots' levels of a game, the events in the open, and a seat's card.
class RobotDoor {
public:
    virtual ~RobotDoor() = default;
    // A new game of `players` seats, the robots at `chosen` (the player's setting) unless the
    // door's own settings say otherwise; `trumpCard` is the face-up card under the talon and
    // `game` tells the games of a run apart.
    // `deck` is the number of cards the game is played with (36, or a house rule's 24 or 52).
    virtual void newGame(int players, RobotLevel chosen, const CARD* trumpCard, uint64_t game,
                         int deck) = 0;
    virtual RobotLevel level(int seat) const = 0;
    virtual RobotLevel robotsLevel() const = 0;  // the robots' level of this game

    // What happens in the open.
    virtual void onThrow(int seat, const CARD* card) = 0;
    virtual void onTake(int seat) = 0;
    virtual void onDiscard() = 0;
    virtual void onDraw(int seat) = 0;

    // The seat has the turn: a seat that searches may start thinking now.
    virtual void think(const SeatView& view) = 0;
    // The seat's answer: a card of view.hand, or a card of type N (pass when attacking, take when
    // defending).
    virtual CARD* answer(const SeatView& view) = 0;
    // The same answer as a move of the rules model: a card's compact id, a pass-on
    // (passOnMove), or kNoCardId. A card alone is a cover where it may cover.
    virtual CardId move(const SeatView& view) = 0;
};
