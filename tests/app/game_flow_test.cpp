// Whole games in-process on the virtual clock, with every game event time-stamped: the round
// engine's waits (robots think 1 to 1.5 s, the user's turn comes 0.5 s after it is given, a bout
// of five beaten cards closes 1.5 s later, the next attack comes 2 s after a take, the result 1 s
// after the last bout is cleared), the talon order, and the settlement. Seat 0 is played by
// direct calls with the robots' strategy; the real input path is exercised by tests/e2e.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/app.h"
#include "app_fixture.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/json.h"
#include "platform/media/widgets.h"
#include "state/gs.h"
#include "table/fish_eye_view.h"
#include "table/play_ui.h"
#include "table/robot_move.h"
#include "table/trump_card.h"
#include "table/win_ui.h"

namespace {

using namespace platform;

constexpr double kFrame = kFrameSeconds + 1e-6;

struct Stamped {
    double t;
    Json ev;
};

class GameFlow : public ::testing::Test {
protected:
    void start(int seats, uint64_t seed) {
        std::filesystem::remove_all(dir_.path);
        app_ = mirel::testing::makeHeadlessApp(dir_.path, seed, seats);
        ASSERT_TRUE(app_);
        listening_ = app_->playSetup().events.listen([this](const GameEvent& ev) {
            events_.push_back({app_->engine().clock().realtime(), toJson(ev)});
        });
    }
    void TearDown() override {
        listening_.reset();
        app_.reset();
    }

    // Plays until the result screen is open; records when the user's turns begin.
    void playToEnd() {
        Engine& e = app_->engine();
        bool wasMyTurn = false;
        for (int i = 0; i < 400000; ++i) {
            if (WinUI::Inst && WinUI::Inst->isOpen) return;
            bool mine = PlayUI::Inst && PlayUI::Inst->isMyTurn && DistributUI::Inst && !DistributUI::Inst->isDistribution;
            if (mine && !wasMyTurn) userTurns_.push_back(e.clock().realtime());
            wasMyTurn = mine;
            if (mine) mirel::testing::playSeat0ByTheRule(chooser_);
            e.step(kFrameSeconds);
        }
        FAIL() << "the game did not end";
    }

    std::vector<const Stamped*> all(const std::string& kind) const {
        std::vector<const Stamped*> out;
        for (auto& s : events_)
            if (s.ev["event"] == kind) out.push_back(&s);
        return out;
    }

    mirel::testing::ScratchDir dir_{"mirel-flow"};
    std::unique_ptr<mirel::App> app_;
    GameEvents::Subscription listening_;
    std::vector<Stamped> events_;
    std::vector<double> userTurns_;
    RobotMove chooser_;
};

TEST_F(GameFlow, WaitsBetweenStepsAreThoseOfTheRules) {
    // Every check below must have met its case: a bout closed by a fifth beaten card is rare
    // enough to be counted over the three tables (these seeds give one at three seats).
    int fifthCoversSeen = 0;
    for (int seats : {2, 3, 4}) {
        SCOPED_TRACE("seats " + std::to_string(seats));
        events_.clear();
        userTurns_.clear();
        start(seats, 100 + uint64_t(seats));
        playToEnd();
        ASSERT_FALSE(events_.empty());
        int robotReplies = 0, fifthCovers = 0, takesChecked = 0;
        for (size_t i = 1; i < events_.size(); ++i) {
            const Json& prev = events_[i - 1].ev;
            const Json& cur = events_[i].ev;
            double dt = events_[i].t - events_[i - 1].t;
            // A robot answering a card just thrown thinks 1 to 1.5 s.
            bool firstThrowIn = cur["event"] == "throw" && cur["takeStatus"].get<bool>() &&
                                prev["event"] == "throw" && !prev["takeStatus"].get<bool>();
            if (firstThrowIn) {
                // The defender decided to take in between: a robot after 1 to 1.5 s and a 1 s
                // pause, the user at once; then the thrower's own 1 to 1.5 s.
                EXPECT_GE(dt, 0.5 + 1.0 - 1e-6);
                EXPECT_LE(dt, 1.5 + 1.0 + 1.5 + 2 * kFrame);
            } else if (prev["event"] == "throw" && cur["event"] == "throw" && cur["seat"] != 0) {
                EXPECT_GE(dt, 1.0 - 1e-6) << cur.dump();
                EXPECT_LE(dt, 1.5 + kFrame) << prev.dump() << " then " << cur.dump();
                ++robotReplies;
            }
            // The fifth beaten attack card ends a normal bout 1.5 s later.
            if (prev["event"] == "throw" && prev["cover"].get<bool>() && prev["slot"] == 4 &&
                !prev["takeStatus"].get<bool>()) {
                EXPECT_EQ(cur["event"], "pass");
                EXPECT_NEAR(dt, 1.5, kFrame);
                ++fifthCovers;
            }
        }
        // After a take the next attack comes 2 s after the collect (+0.5 s), then the attacker's move.
        for (size_t i = 0; i + 1 < events_.size(); ++i) {
            if (events_[i].ev["event"] != "take") continue;
            for (size_t j = i + 1; j < events_.size(); ++j) {
                const Json& ev = events_[j].ev;
                if (ev["event"] == "end") break;
                if (ev["event"] != "throw") continue;
                double dt = events_[j].t - events_[i].t;
                if (ev["seat"] != 0) {
                    EXPECT_GE(dt, 0.5 + 2 + 1 - 1e-6);
                    EXPECT_LE(dt, 0.5 + 2 + 1.5 + kFrame);
                    ++takesChecked;
                }
                break;
            }
        }
        // The user's turn begins 0.5 s after a robot's card gives it.
        int userChecked = 0;
        for (double t : userTurns_) {
            const Stamped* before = nullptr;
            for (auto& s : events_)
                if (s.t <= t && s.ev["event"] == "throw") before = &s;
            if (before && before->ev["seat"] != 0 && t - before->t < 0.6) {
                EXPECT_NEAR(t - before->t, 0.5, kFrame);
                ++userChecked;
            }
        }
        // The result opens 1 s after the last bout was cleared (0.6 s after its sweep began).
        auto ends = all("end");
        ASSERT_EQ(ends.size(), 1u);
        const Stamped& last = events_[events_.size() - 2];
        if (last.ev["event"] == "pass") {
            EXPECT_NEAR(ends[0]->t - last.t, 0.6 + 1.0, kFrame);
        }
        if (last.ev["event"] == "take") {
            EXPECT_NEAR(ends[0]->t - last.t, 0.5 + 2.0, kFrame);
        }
        EXPECT_GT(robotReplies, 5);
        EXPECT_GT(userChecked, 0);
        EXPECT_GT(takesChecked, 0);
        fifthCoversSeen += fifthCovers;
        TearDown();
    }
    EXPECT_GT(fifthCoversSeen, 0);
}

TEST_F(GameFlow, DealTalonRefillAndSettlement) {
    start(4, 7);
    playToEnd();
    auto deal = all("deal");
    ASSERT_EQ(deal.size(), 1u);
    const Json& d = deal[0]->ev;
    ASSERT_EQ(d["hands"].size(), 4u);
    for (auto& h : d["hands"]) EXPECT_EQ(h.size(), 6u);
    ASSERT_EQ(d["talon"].size(), 12u);
    EXPECT_EQ(d["talon"].back(), d["trump"]);
    // Draws come from the top of the talon in order (the scripted round tests show the trump
    // drawn last).
    auto draws = all("draw");
    for (size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(draws[i]->ev["card"], d["talon"][i]);

    // The finishing order lists every seat once; the first finisher's row pays 2 keys.
    auto order = all("end")[0]->ev["order"];
    std::vector<int> seen;
    for (auto& s : order) seen.push_back(s.get<int>());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    GS& gs = *GS::Inst;
    int first = order[0].get<int>();
    EXPECT_EQ(gs.myProfile().myInfo->chip, 49 + (first == 0 ? 2 : 0));
    EXPECT_EQ(gs.myProfile().statistics.soloGamePlay, 1);
    EXPECT_EQ(gs.myProfile().statistics.soloGameWon, first == 0 ? 1 : 0);
    auto* cell = WinUI::Inst->soloWincell;
    EXPECT_EQ(cell->keyTexts[size_t(first)]->text, "2");
    EXPECT_EQ(cell->keyTexts[size_t(order[1].get<int>())]->text, "1");
    EXPECT_EQ(cell->winnerTag[0]->activeSelf(), first == 0);
}

TEST_F(GameFlow, TheDecorationsTakeTheirPlacesAndGoAgain) {
    start(4, 7);
    Engine& e = app_->engine();
    for (int i = 0; i < 60 * 10 && !TrumpCard::Inst; ++i) e.step(kFrameSeconds);
    // The trump's suit flies in when the trump is turned up, then fades away.
    ASSERT_TRUE(TrumpCard::Inst);
    Object& reveal = TrumpCard::Inst->object();
    EXPECT_EQ(reveal.parent(), &PlayUI::Inst->object());
    EXPECT_EQ(reveal.getComponent<ImageView>()->sprite,
              PlayUI::Inst->colorImage[size_t(PlayUI::Inst->hukamColor)]);
    app_->advance(2.7);
    EXPECT_EQ(TrumpCard::Inst, nullptr);
    EXPECT_EQ(PlayUI::Inst->object().findChild("TrumpReveal"), nullptr);
    // The robots' turn rings blink; the user's does not.
    EXPECT_EQ(DistributUI::Inst->_players[0]->glowImage->getComponent<fishEyeView>(), nullptr);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(DistributUI::Inst->_players[i]->glowImage->getComponent<fishEyeView>());

    playToEnd();
    // The winner's key spins; sparks rain and are all caught below the screen.
    SoloWinCell& cell = *WinUI::Inst->soloWincell;
    int first = DistributUI::Inst->_winnerUserSeat[0];
    for (size_t i = 0; i < cell.keySpin.size(); ++i)
        EXPECT_EQ(cell.keySpin[i]->enabled(), int(i) == first) << i;
    WinUI::Inst->EnableSpark();
    auto sparks = [&] {
        size_t n = 0;
        for (auto& c : WinUI::Inst->object().children())
            n += c->name() == "FallingSpark" && !c->destroyed();
        return n;
    };
    EXPECT_EQ(sparks(), 28u);
    app_->advance(3);
    EXPECT_EQ(sparks(), 0u);
}

TEST_F(GameFlow, TheFirstAttackerHoldsTheLowestTrumpAndTheCounterShowsTheTalon) {
    for (uint64_t seed : {3u, 8u, 21u}) {
        events_.clear();
        start(4, seed);
        playToEnd();
        const Json& d = all("deal")[0]->ev;
        std::string trumpSuit = d["trump"].get<std::string>().substr(0, 1);
        int expected = -1, best = 100;
        for (int seat = 0; seat < 4; ++seat)
            for (auto& c : d["hands"][size_t(seat)]) {
                std::string n = c.get<std::string>();
                int rank = std::stoi(n.substr(2));
                if (n.substr(0, 1) == trumpSuit && rank < best) {
                    best = rank;
                    expected = seat;
                }
            }
        if (expected < 0) expected = 0;
        EXPECT_EQ(all("throw")[0]->ev["seat"].get<int>(), expected) << "seed " << seed;
        DistributUI& engine = *DistributUI::Inst;
        EXPECT_EQ(engine.cardsCountText->text, std::to_string(engine._totalCards.size()));
        TearDown();
    }
}

TEST_F(GameFlow, ThrowInsGoRoundTheTableFromTheLastAttacker) {
    // At four seats each throw-in run visits the seats in seat order from where it starts: a seat
    // keeps the turn while it has cards of a rank on the table, and nobody comes round twice.
    int runs = 0;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        events_.clear();
        start(4, seed);
        playToEnd();
        std::vector<int> throwers;
        int defender = -1;
        auto check = [&] {
            if (throwers.empty()) return;
            ++runs;
            int first = throwers.front();
            int lastOffset = 0;
            for (int t : throwers) {
                EXPECT_NE(t, defender);
                int offset = (t - first + 4) % 4;
                EXPECT_GE(offset, lastOffset) << "seed " << seed;
                lastOffset = offset;
            }
            throwers.clear();
        };
        for (auto& st : events_) {
            const Json& ev = st.ev;
            if (ev["event"] == "throw" && ev["takeStatus"].get<bool>()) throwers.push_back(ev["seat"].get<int>());
            if (ev["event"] == "take") {
                defender = ev["seat"].get<int>();  // the taker is the bout's defender
                check();
            }
            if (ev["event"] == "pass") throwers.clear();
        }
        TearDown();
    }
    EXPECT_GT(runs, 3);
}

TEST_F(GameFlow, EveryGameEndsWithAllCardsAccountedFor) {
    // Debug builds also stop at once when a step loses a card; this plays many seeds to the end.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        for (int seats : {2, 3, 4}) {
            events_.clear();
            start(seats, seed * 13);
            playToEnd();
            DistributUI& d = *DistributUI::Inst;
            std::string why;
            EXPECT_TRUE(d.cardsAccountedFor(&why)) << why;
            EXPECT_LE(all("throw").size() + 0u, 200u);
            TearDown();
        }
    }
}

}  // namespace
