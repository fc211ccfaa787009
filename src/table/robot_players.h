// RobotPlayers: the one door through which the round engine asks a robot seat for a card, and
// through which it reports what happens in the open. A Classic seat answers by RobotMove at once;
// a Strong seat keeps a CardMemory of the game and answers by StrongSearch over what its SeatView
// and memory show — never the other hands or the talon, which it is not given. The search runs on
// a worker thread started when the seat gets its turn; the answer is collected when the robot's
// thinking wait is over. Relies on engine/card.h, table/robot_move.h and the search files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "engine/card.h"
#include "engine/robot_level.h"
#include "table/card_memory.h"
#include "table/robot_move.h"
#include "table/strong_search.h"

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
};

class RobotPlayers {
public:
    // How long Strong robots think and what seeds their search; set once by the app (and by the
    // simulation, which also chooses the levels).
    struct Settings {
        SearchBudget budget{0, 0.050};  // 50 ms of one core per decision
        uint64_t seed = 0;
        std::optional<RobotLevel> robots;           // overrides the player's setting when set
        RobotLevel userSeat = RobotLevel::Classic;  // when a robot plays seat 0 (the simulation)
        // Told of every Strong decision that searched (the simulation's timing figures).
        std::function<void(const SearchReport&)> onDecision;
    };
    static Settings settings;

    RobotPlayers() = default;
    RobotPlayers(const RobotPlayers&) = delete;
    RobotPlayers& operator=(const RobotPlayers&) = delete;
    ~RobotPlayers();  // a search still running is stopped and joined

    // A new game of `players` seats: seat 0 plays at `userSeat`, the others at `robots`.
    // `trumpCard` is the face-up card under the talon; `game` tells the games of a run apart.
    void newGame(int players, RobotLevel robots, RobotLevel userSeat, const CARD* trumpCard,
                 uint64_t game);
    RobotLevel level(int seat) const;
    RobotLevel robotsLevel() const { return robotsLevel_; }

    // What happens in the open.
    void onThrow(int seat, const CARD* card);
    void onTake(int seat);
    void onDiscard();
    void onDraw(int seat);

    // The seat has the turn: a Strong seat starts thinking (on a worker) now.
    void think(const SeatView& view);
    // The seat's answer: a card of view.hand, or a card of type N (pass when attacking, take
    // when defending). A Classic seat answers by the Classic rule; a Strong seat's answer comes
    // from the search started by think(), or from one run now; asking again before anything
    // else happens gives the same answer.
    CARD* answer(const SeatView& view);

    // Figures of the latest Strong decision (for the benchmark and the log).
    const SearchReport& lastReport() const { return lastReport_; }

private:
    struct Job {
        std::optional<std::jthread> worker;
        int seat = -1;
        uint64_t key = 0;
        CardId result = kNoCardId;
        SearchReport report;
    };
    // The compact public picture of the seat's decision; false (logged) when the view does not
    // agree with the memory.
    bool decisionPoint(const SeatView& view, DecisionPoint& out);
    uint64_t decisionKey(int seat) const { return events_ * 8 + uint64_t(seat); }
    CARD* fromId(const SeatView& view, CardId id);
    CARD* classicAnswer(const SeatView& view);
    void finishJob();

    std::array<RobotLevel, kMaxSeats> levels_{};
    RobotLevel robotsLevel_ = RobotLevel::Classic;
    std::array<CardMemory, kMaxSeats> memory_{};
    int players_ = 0;
    uint64_t game_ = 0;
    uint64_t events_ = 0;
    bool deckUsable_ = true;  // every card maps onto the compact deck
    Job job_;
    std::optional<std::pair<uint64_t, CardId>> answered_;  // decision key and its answer
    SearchReport lastReport_;
    RobotMove classic_;
    CARD noCard_;
};
