// A hurried player at the table: seeded games in which seat 0 sends input through the real input
// path at random moments — double taps on any card, single taps, drags, Take and Pass where they
// are drawn, the T and P keys, digits, Enter and Space, mid-animation, while the robots think and
// right after its own moves — and otherwise plays by the robots' rule, so that games end. A
// referee (table_referee.h) checks the engine's lists after every frame and the event log as it
// comes. Rows that name a moment are faults players met: a Take right after the user's own cover
// ended the bout (with the defender's last card, or the fifth cover), and a Pass on the user's
// own throw-in followed by double taps while the others' turns run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_fixture.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/input.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/robot_move.h"
#include "table/robot_players.h"
#include "table/win_ui.h"
#include "table_player.h"
#include "table_referee.h"

namespace {

using namespace platform;

// The moment a row provokes, besides the random input every row sends.
enum class Moment {
    None,
    TakeAfterLastCover,   // the user covers with its last card and presses Take at once
    TakeAfterFifthCover,  // the user's fifth cover, then Take at once
    PassOnOwnThrowIn,     // the user throws in, presses Pass at once, then double taps cards
};

struct Row {
    const char* name;
    int seats;
    uint64_t seed;
    RobotLevel robots;
    Moment moment;
    int games;
    double noise;  // the chance per frame of a random input
    // The first game's cards, seat by seat and then the talon (its last card the trump); empty:
    // shuffled.
    std::vector<std::string> deal = {};
    Rules rules = {};  // the house rules of every game
};

constexpr Rules kAllHouseRules{.passingOn = true, .everyoneAdds = true, .handLimit = true};
constexpr Rules kAllWith24{.passingOn = true, .everyoneAdds = true, .handLimit = true, .deck = 24};
constexpr Rules kAllWith52{.passingOn = true, .everyoneAdds = true, .handLimit = true, .deck = 52};

// Two seats, trumps are clubs (K). Seat 1 holds the lowest trump and leads L_6 S_7 F_8 L_9 S_10;
// the user, by the robots' rule, beats each with the next rank up: the fifth cover ends the bout.
//   seat 0 (user): L_7 S_8 F_9 L_10 S_11 F_6
//   seat 1:        L_6 S_7 F_8 L_9 S_10 K_6
const std::vector<std::string> kFiveCovers = {
    "L_7",  "S_8",  "F_9",  "L_10", "S_11", "F_6",  "L_6",  "S_7",  "F_8",  "L_9",  "S_10", "K_6",
    "F_11", "L_12", "F_13", "S_13", "L_14", "L_11", "F_12", "S_12", "L_13", "S_9",  "S_6",  "K_12",
    "F_14", "K_14", "K_9",  "L_8",  "F_7",  "K_7",  "K_11", "K_10", "K_13", "F_10", "S_14", "K_8"};
// Three seats. Seat 1 holds the lowest trump and attacks with S_7; seat 2 cannot beat it and
// takes; seat 1 throws in L_7, then the user throws in F_7 and, half a second later, gets the
// next throw-in turn for its K_7.
//   seat 0 (user): F_7 K_7 L_12 L_13 S_12 S_13
//   seat 1:        L_7 S_7 F_10 F_11 F_12 K_6
//   seat 2:        S_6 L_9 L_10 F_6 F_8 F_9
const std::vector<std::string> kThrowIn = {
    "F_7",  "K_7",  "L_12", "L_13", "S_12", "S_13", "L_7", "S_7",  "F_10", "F_11", "F_12", "K_6",
    "S_6",  "L_9",  "L_10", "F_6",  "F_8",  "F_9",  "L_6", "L_8",  "L_11", "L_14", "S_8",  "S_9",
    "S_10", "S_11", "S_14", "F_14", "F_13", "K_8",  "K_9", "K_10", "K_11", "K_12", "K_13", "K_14"};

// A small generator of the test's own, so that the player's choices do not move the game's.
struct PlayerRng {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    int below(int n) { return int(next() % uint32_t(n)); }
    double unit() { return double(next()) / 4294967296.0; }
};

class HurriedPlayer : public ::testing::Test {
protected:
    void TearDown() override {
        listening_.reset();
        app_.reset();
    }

    void start(const Row& row) {
        mirel::AppOptions o;
        o.headless = true;
        o.script = "-";
        o.dataDir = dir_.path;
        o.seed = row.seed;
        o.table = row.seats;
        o.offline = true;  // no advert covers the result screen
        app_ = std::make_unique<mirel::App>(o);
        ASSERT_TRUE(app_->init());
        auto& robots = app_->playSetup().robots;
        robots.robots = row.robots;
        robots.budget = {6, 0};  // a few sampled deals a decision: quick and reproducible
        if (!row.rules.isDefault()) app_->playSetup().rules = row.rules;
        listening_ = app_->playSetup().events.listen([this](const GameEvent& ev) {
            referee_.onEvent(ev);
            if (ev.kind == GameEventKind::Throw && ev.seat == 0) userThrows_.push_back(ev);
            if (ev.kind == GameEventKind::Throw && ev.passOn) ++passOns_;
        });
        rng_.state = row.seed * 7919 + 17;
        player_.emplace(
            engine(), [this] { return rng_.next(); }, [this] { step(); });
        if (row.deal.empty()) return;
        // The play screen is built at the end of one frame and deals at the start of the next.
        for (int i = 0; i < 60 * 30 && !DistributUI::Inst; ++i) engine().step(kFrameSeconds);
        ASSERT_TRUE(DistributUI::Inst);
        ASSERT_TRUE(DistributUI::Inst->setDealOrder(row.deal));
    }

    Engine& engine() { return app_->engine(); }
    void step() {
        engine().step(kFrameSeconds);
        if (DistributUI::Inst) referee_.checkTable(*DistributUI::Inst);
    }

    // What the row's moment asks for right after the user's own throw.
    void provoke(const Row& row, const GameEvent& thrown, size_t handAfter) {
        switch (row.moment) {
            case Moment::TakeAfterLastCover:
                if (!thrown.cover || handAfter != 0) return;
                break;
            case Moment::TakeAfterFifthCover:
                if (!thrown.cover || thrown.slot != 4) return;
                break;
            case Moment::PassOnOwnThrowIn:
                if (!thrown.takeStatus) return;
                ++provoked_;
                player_->clickPass();
                player_->key("p");
                // Through the next turn's lead-in and on, at the cards the player would throw in
                // next.
                for (int i = 0; i < 20; ++i) {
                    step();
                    player_->doubleTap(player_->cardOfATableRank());
                }
                return;
            case Moment::None:
                return;
        }
        ++provoked_;
        player_->clickTake();
        player_->key("t");
    }

    void play(const Row& row) {
        start(row);
        if (HasFatalFailure()) return;
        int results = 0;
        bool resultSeen = false;
        for (int frame = 0; frame < 60 * 60 * 10 * row.games && results < row.games; ++frame) {
            PlayUI* ui = PlayUI::Inst;
            DistributUI* d = DistributUI::Inst;
            const size_t thrownBefore = userThrows_.size();
            if (WinUI::Inst && WinUI::Inst->isOpen) {
                if (!resultSeen) {
                    resultSeen = true;
                    ++results;
                    if (results < row.games) {
                        GS::Inst->profile().setKeys(GS::Inst->INITIALCHIP(), "test set-up");
                        WinUI::Inst->onContinueBtnClick();
                    }
                }
            } else if (ui && d && !d->_players.empty()) {
                resultSeen = false;
                if (rng_.unit() < row.noise) {
                    player_->randomInput();
                } else if (ui->isMyTurn && !d->isDistribution && rng_.unit() < 0.2) {
                    // After its own move the player often goes on pressing.
                    if (player_->ruleMove() && rng_.unit() < 0.5) player_->randomInput();
                }
            }
            step();
            if (!referee_.ok()) break;
            if (userThrows_.size() > thrownBefore && DistributUI::Inst)
                provoke(row, userThrows_.back(),
                        DistributUI::Inst->_players[0]->player_cards.size());
        }
        EXPECT_TRUE(referee_.ok()) << row.name << ": " << referee_.fault();
        EXPECT_EQ(results, row.games) << row.name << ": not every game reached its result";
        EXPECT_EQ(referee_.gamesReplayed(), results) << row.name;
        if (row.rules.passingOn) {
            EXPECT_GT(passOns_, 0) << row.name << ": nobody passed the attack on";
        }
        if (row.seats >= 3 && row.moment == Moment::None) {
            EXPECT_GT(referee_.declinesReplayed(), 0) << row.name << ": no throw-in was declined";
        }
        if (row.moment != Moment::None) {
            EXPECT_GT(provoked_, 0) << row.name << ": the moment never came";
        }
    }

    mirel::testing::ScratchDir dir_{"mirel-hurried"};
    std::unique_ptr<mirel::App> app_;
    GameEvents::Subscription listening_;
    mirel::testing::TableReferee referee_;
    std::vector<GameEvent> userThrows_;  // only the plain members are read
    PlayerRng rng_{1};
    std::optional<mirel::testing::TablePlayer> player_;
    int provoked_ = 0;
    int passOns_ = 0;
};

// One row a line, as a table reads.
// clang-format off
const Row kRows[] = {
    {"defender's last cover, then Take", 2, 3, RobotLevel::Classic, Moment::TakeAfterLastCover, 4, 0.0},
    {"fifth cover, then Take", 2, 5, RobotLevel::Classic, Moment::TakeAfterFifthCover, 2, 0.0, kFiveCovers},
    {"Pass on the user's throw-in, then double taps", 3, 2, RobotLevel::Classic, Moment::PassOnOwnThrowIn, 2, 0.0, kThrowIn},
    {"Pass on the user's throw-in at four seats", 4, 2, RobotLevel::Classic, Moment::PassOnOwnThrowIn, 4, 0.0},
    {"random input, 2 seats, Classic", 2, 11, RobotLevel::Classic, Moment::None, 4, 0.06},
    {"random input, 3 seats, Classic", 3, 12, RobotLevel::Classic, Moment::None, 4, 0.06},
    {"random input, 4 seats, Classic", 4, 13, RobotLevel::Classic, Moment::None, 4, 0.06},
    {"random input, 2 seats, Strong", 2, 21, RobotLevel::Strong, Moment::None, 3, 0.06},
    {"random input, 3 seats, Strong", 3, 22, RobotLevel::Strong, Moment::None, 3, 0.06},
    {"random input, 4 seats, Strong", 4, 24, RobotLevel::Strong, Moment::None, 3, 0.06},
    {"every house rule, 2 seats, Classic", 2, 31, RobotLevel::Classic, Moment::None, 3, 0.06, {}, kAllHouseRules},
    {"every house rule, 3 seats, Classic", 3, 32, RobotLevel::Classic, Moment::None, 3, 0.06, {}, kAllHouseRules},
    {"every house rule, 4 seats, Classic", 4, 33, RobotLevel::Classic, Moment::None, 3, 0.06, {}, kAllHouseRules},
    {"every house rule, 2 seats, Strong", 2, 41, RobotLevel::Strong, Moment::None, 2, 0.06, {}, kAllHouseRules},
    {"every house rule, 3 seats, Strong", 3, 42, RobotLevel::Strong, Moment::None, 2, 0.06, {}, kAllHouseRules},
    {"every house rule, 4 seats, Strong", 4, 43, RobotLevel::Strong, Moment::None, 2, 0.06, {}, kAllHouseRules},
    {"every house rule, 24 cards, 4 seats (no talon)", 4, 55, RobotLevel::Classic, Moment::None, 3, 0.06, {}, kAllWith24},
    {"every house rule, 24 cards, 3 seats, Strong", 3, 52, RobotLevel::Strong, Moment::None, 2, 0.06, {}, kAllWith24},
    {"every house rule, 52 cards, 3 seats", 3, 53, RobotLevel::Classic, Moment::None, 2, 0.06, {}, kAllWith52},
    {"every house rule, 52 cards, 2 seats, Strong", 2, 54, RobotLevel::Strong, Moment::None, 2, 0.06, {}, kAllWith52},
};
// clang-format on

class HurriedPlayerRows : public HurriedPlayer, public ::testing::WithParamInterface<Row> {};

TEST_P(HurriedPlayerRows, NoInputChangesTheGameButALegalMove) {
    play(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, HurriedPlayerRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return "Row" + std::to_string(info.index);
                         });

}  // namespace
