// RobotPlayers: the one door through which the round engine asks a robot seat for a card, and
// through which it reports what happens in the open. A Classic seat answers by RobotMove at once;
// a Strong seat keeps a CardMemory of the game and answers by StrongSearch over what its SeatView
// and memory show — never the other hands or the talon, which it is not given. The search runs on
// a worker thread started when the seat gets its turn; the answer is collected when the robot's
// thinking wait is over. The simulation may also seat the benchmark's rules (table/seat_rules.h:
// Cautious, the previous Strong search), which the round engine sees as Strong seats, since they
// answer through this door too. It is the round engine's RobotDoor (engine/robot_door.h). Relies
// on engine/card.h, table/robot_move.h and the search files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "engine/card.h"
#include "engine/robot_door.h"
#include "engine/robot_level.h"
#include "table/card_memory.h"
#include "table/robot_move.h"
#include "table/seat_rules.h"
#include "table/strong_search.h"

class RobotPlayers final : public RobotDoor {
public:
    // How long Strong robots think and what seeds their search. The app keeps one for the run
    // (and the simulation, which also chooses the levels, changes it for its games); every
    // RobotPlayers reads the one it was made with.
    struct Settings {
        SearchBudget budget{0, 0.050};  // 50 ms of one core per decision
        uint64_t seed = 0;
        std::optional<RobotLevel> robots;           // overrides the player's setting when set
        RobotLevel userSeat = RobotLevel::Classic;  // when a robot plays seat 0 (the simulation)
        // The simulation's rules for the robot seats and for seat 0, over `robots` and
        // `userSeat` when set (the benchmark's opponents).
        std::optional<SeatRule> opponents, userRule;
        // A budget of processor time is spent in full by every seat, whenever the answer is
        // asked for (the simulation, whose thinking waits end at once); otherwise the answer
        // is collected when the seat's wait ends, however far the search got.
        bool fullBudget = false;
        // Told of every Strong decision that searched (the simulation's timing figures).
        std::function<void(const SearchReport&)> onDecision;
    };

    // Reads `settings`, which must outlive it.
    explicit RobotPlayers(const Settings& settings) : settings_(settings) {}
    RobotPlayers(const RobotPlayers&) = delete;
    RobotPlayers& operator=(const RobotPlayers&) = delete;
    ~RobotPlayers() override;  // a search still running is stopped and joined

    // A new game of `players` seats: seat 0 plays at the settings' `userSeat`, the others at the
    // settings' `robots` when given, else at `chosen`.
    void newGame(int players, RobotLevel chosen, const CARD* trumpCard, uint64_t game,
                 int deck) override;
    // A new game of `players` seats: seat 0 plays at `userSeat`, the others at `robots`.
    // `trumpCard` is the face-up card under the talon; `game` tells the games of a run apart.
    void newGame(int players, RobotLevel robots, RobotLevel userSeat, const CARD* trumpCard,
                 uint64_t game, int deck = 36);
    // Strong for every seat that answers through this door (Strong, and the benchmark's rules).
    RobotLevel level(int seat) const override;
    SeatRule rule(int seat) const;
    RobotLevel robotsLevel() const override { return robotsLevel_; }

    // What happens in the open.
    void onThrow(int seat, const CARD* card) override;
    void onTake(int seat) override;
    void onDiscard() override;
    void onDraw(int seat) override;

    // The seat has the turn: a Strong seat starts thinking (on a worker) now.
    void think(const SeatView& view) override;
    // The seat's answer: a card of view.hand, or a card of type N (pass when attacking, take
    // when defending). A Classic seat answers by the Classic rule; a Strong seat's answer comes
    // from the search started by think(), or from one run now; asking again before anything
    // else happens gives the same answer.
    CARD* answer(const SeatView& view) override;
    CardId move(const SeatView& view) override;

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
    static CardId compactOrNone(const CARD* card);
    CARD* classicAnswer(const SeatView& view);
    CardId cautiousAnswer(const SeatView& view) const;
    void startGame(int players, RobotLevel robots, const std::array<SeatRule, kMaxSeats>& rules,
                   const CARD* trumpCard, uint64_t game, int deck);
    // The seat's search for its rule (Strong or the previous one).
    CardId search(SeatRule rule, const DecisionPoint& point, uint64_t seed, std::stop_token stop,
                  SearchReport* report) const;
    void finishJob();

    const Settings& settings_;
    std::array<SeatRule, kMaxSeats> rules_{};
    RobotLevel robotsLevel_ = RobotLevel::Classic;
    std::array<CardMemory, kMaxSeats> memory_{};
    int players_ = 0;
    uint64_t game_ = 0;
    uint64_t events_ = 0;
    bool deckUsable_ = true;  // every card maps onto the compact deck
    // Some seat searches this game: only a searching seat reads what the memories saw, so a
    // game of Classic seats keeps none.
    bool remembers_ = false;
    Job job_;
    std::optional<std::pair<uint64_t, CardId>> answered_;  // decision key and its answer
    SearchReport lastReport_;
    RobotMove classic_;
    CARD noCard_;
};
