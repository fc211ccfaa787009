// Strong robots in the whole app: the search's rules model takes exactly the round engine's steps
// (Classic games replayed move for move from their deals), Strong seats play only legal cards in
// real games with the debug invariant checks on, Classic runs replay the same whatever the search
// settings, and the robots' level is a setting that persists and splits the statistics.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/simulate.h"
#include "app_fixture.h"
#include "engine/round_model.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/json.h"
#include "platform/core/prefs_store.h"
#include "screens/setting_ui.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/robot_players.h"
#include "table_referee.h"

namespace {

using namespace platform;

// "S_9" -> the compact card.
CardId cardOf(const Json& name) {
    const std::string text = name.get<std::string>();
    return makeCardId(int(std::string("LSFK").find(text[0])), std::stoi(text.substr(2)));
}

class StrongRobots : public ::testing::Test {
protected:
    void TearDown() override { app_.reset(); }

    std::unique_ptr<mirel::App> launch(uint64_t seed, int table = 0) {
        mirel::AppOptions o;
        o.table = table;
        o.headless = true;
        o.script = "-";
        o.dataDir = dir_.path;
        o.seed = seed;
        o.offline = true;  // no advert network answers, so nothing covers the result screen
        auto app = std::make_unique<mirel::App>(o);
        return app->init() ? std::move(app) : nullptr;
    }

    // `mirel simulate` in-process; the event log, one JSON object per line, grouped by game.
    // With a referee, it hears the run's events (and replays every game in the rules model).
    std::vector<std::vector<Json>> simulate(uint64_t seed, int players, int games,
                                            const std::string& robots = "",
                                            std::optional<int> worlds = std::nullopt,
                                            mirel::testing::TableReferee* referee = nullptr) {
        mirel::SimulateOptions o;
        o.games = games;
        o.players = players;
        o.robots = robots;
        o.worlds = worlds;
        return simulate(seed, o, referee);
    }

    // The same with every option given; the figures it printed are in printed_.
    std::vector<std::vector<Json>> simulate(uint64_t seed, mirel::SimulateOptions o,
                                            mirel::testing::TableReferee* referee = nullptr) {
        const int games = o.games;
        app_ = launch(seed);
        EXPECT_TRUE(app_);
        if (!app_) return {};
        o.logFile = (dir_.path / "events.log").string();
        GameEvents::Subscription hearing;
        if (referee)
            hearing = app_->playSetup().events.listen(
                [referee](const GameEvent& ev) { referee->onEvent(ev); });
        {
            std::ostringstream out;
            struct Restore {
                std::streambuf* was;
                ~Restore() { std::cout.rdbuf(was); }
            } restore{std::cout.rdbuf(out.rdbuf())};
            EXPECT_EQ(mirel::runSimulate(*app_, o), 0);
            printed_ = Json::parse(out.str(), nullptr, false);
        }
        hearing.reset();
        // The run leaves nothing behind at the app: no listener of its log, no label, the robot
        // settings as they were.
        EXPECT_FALSE(app_->playSetup().events.listened());
        EXPECT_TRUE(app_->playSetup().events.label.empty());
        EXPECT_FALSE(app_->playSetup().robots.robots.has_value());
        app_->quit();
        app_.reset();
        std::vector<std::vector<Json>> byGame(static_cast<size_t>(games));
        std::ifstream in(o.logFile);
        for (std::string line; std::getline(in, line);) {
            Json ev = Json::parse(line);
            byGame.at(ev["game"].get<size_t>()).push_back(ev);
        }
        return byGame;
    }

    std::string logText() {
        std::ifstream in(dir_.path / "events.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    mirel::testing::ScratchDir dir_{"mirel-strong"};
    std::unique_ptr<mirel::App> app_;
    Json printed_;
};

// Every Classic game of a seeded run, replayed in the rules model from its deal with the Classic
// rule at every seat: the same cards thrown by the same seats in the same order, and the same
// finishing order. A model that drifted from the engine would teach the search the wrong game.
TEST_F(StrongRobots, TheRulesModelTakesTheRoundEnginesSteps) {
    for (int players : {2, 3, 4}) {
        const auto games = simulate(uint64_t(30 + players), players, 40);
        ASSERT_EQ(games.size(), 40u);
        for (size_t g = 0; g < games.size(); ++g) {
            SCOPED_TRACE("players " + std::to_string(players) + " game " + std::to_string(g));
            const Json& deal = games[g].front();
            ASSERT_EQ(deal["event"], "deal");
            RoundState s;
            s.players = int8_t(players);
            for (int seat = 0; seat < players; ++seat)
                for (const Json& c : deal["hands"][size_t(seat)])
                    s.hands[size_t(seat)].push(cardOf(c));
            for (const Json& c : deal["talon"]) s.talon[s.talonEnd++] = cardOf(c);
            s.trump = int8_t(suitOf(cardOf(deal["trump"])));
            std::vector<std::pair<int, int>> modelThrows, engineThrows;
            RoundModel::begin(s);
            while (!s.over) {
                const CardId c = RoundModel::classicAnswer(s);
                if (c != kNoCardId) modelThrows.push_back({s.pending.seat, c});
                RoundModel::play(s, c);
            }
            Json order = Json::array();
            for (const Json& ev : games[g]) {
                if (ev["event"] == "throw")
                    engineThrows.push_back({ev["seat"].get<int>(), cardOf(ev["card"])});
                if (ev["event"] == "end") order = ev["order"];
            }
            EXPECT_EQ(modelThrows, engineThrows);
            std::vector<int> modelOrder(s.finishing.begin(), s.finishing.begin() + s.finishingSize);
            EXPECT_EQ(modelOrder, order.get<std::vector<int>>());
        }
    }
}

// Whole games with Strong seats through the real round engine (debug builds stop at once when a
// card goes missing): every card put on the table is one the rules allow — a lead on an empty
// table, an added or thrown-in card of a rank on the table, a cover that beats the last card —
// and every game, with its takes and passes by choice (and seat 0's declined throw-ins, which a
// searching seat 0 may choose), replays in the rules model answer for answer. The benchmark's
// opponent rules (Cautious, the previous Strong search) answer through the same door and are held
// to the same.
TEST_F(StrongRobots, StrongSeatsPlayOnlyLegalCards) {
    const std::pair<const char*, const char*> seats[] = {
        {"strong", ""}, {"mixed", ""}, {"", "cautious"}, {"", "previous"}};
    for (const auto& [robots, opponents] : seats) {
        for (int players : {2, 3, 4}) {
            SCOPED_TRACE(std::string(robots) + opponents + " at " + std::to_string(players));
            mirel::testing::TableReferee referee;
            mirel::SimulateOptions o;
            o.games = 4;
            o.players = players;
            o.robots = robots;
            o.opponents = opponents;
            o.worlds = 12;
            const auto games = simulate(uint64_t(players), o, &referee);
            EXPECT_TRUE(referee.ok()) << referee.fault();
            EXPECT_EQ(referee.gamesReplayed(), o.games);
            int throws = 0, strongCovers = 0;
            for (const auto& game : games) {
                ASSERT_FALSE(game.empty());
                const int trump = suitOf(cardOf(game.front()["trump"]));
                std::vector<CardId> table;
                for (const Json& ev : game) {
                    const std::string kind = ev["event"];
                    if (kind == "take" || kind == "pass") table.clear();
                    if (kind != "throw") continue;
                    const CardId c = cardOf(ev["card"]);
                    if (ev["cover"].get<bool>()) {
                        ASSERT_FALSE(table.empty());
                        if (std::string(robots) == "strong" || ev["seat"] == 0) ++strongCovers;
                        EXPECT_TRUE(RoundModel::beats(c, table.back(), trump)) << ev.dump();
                    } else if (!table.empty()) {
                        const bool rankOnTable =
                            std::any_of(table.begin(), table.end(),
                                        [c](CardId t) { return rankOf(t) == rankOf(c); });
                        EXPECT_TRUE(rankOnTable) << ev.dump();
                    }
                    table.push_back(c);
                    ++throws;
                }
                EXPECT_EQ(game.back()["event"], "end");
            }
            EXPECT_GT(throws, o.games * 10);
            // A searching seat beats what it can beat: it does not take everything.
            EXPECT_GT(strongCovers, o.games);
        }
    }
}

// The default run, --robots classic and a run with other search settings give the very same
// event log: the search never draws from the shared generator and Classic seats never search.
TEST_F(StrongRobots, ClassicRunsIgnoreTheSearch) {
    simulate(77, 3, 25);
    const std::string plain = logText();
    simulate(77, 3, 25, "classic", 999);
    EXPECT_EQ(logText(), plain);
    ASSERT_FALSE(plain.empty());
}

// Paired runs deal every game from the seed and the game alone: runs whose seats play other
// rules (and so draw differently from the shared generator between deals) play the same deals.
TEST_F(StrongRobots, PairedRunsPlayTheSameDealsWhateverTheRules) {
    auto deals = [](const std::vector<std::vector<Json>>& games) {
        std::vector<std::string> out;
        for (const auto& g : games) out.push_back(g.empty() ? "" : g.front().dump());
        return out;
    };
    mirel::SimulateOptions o;
    o.games = 4;
    o.players = 3;
    o.robots = "classic";
    o.paired = true;
    const auto classic = deals(simulate(5, o));
    EXPECT_EQ(printed_["paired"], true);
    o.robots.clear();
    o.opponents = "cautious";
    o.worlds = 6;
    const auto strong = deals(simulate(5, o));
    EXPECT_EQ(printed_["opponents"], "cautious");
    EXPECT_EQ(printed_["seat0"], "strong");
    ASSERT_EQ(classic.size(), 4u);
    EXPECT_EQ(strong, classic);
    EXPECT_NE(classic[1], classic[2]);
    // Unpaired, the later deals follow the shared generator as before.
    EXPECT_NE(deals(simulate(5, 3, 4, "classic"))[1], classic[1]);
}

// A budget of processor time in the simulation is every searching seat's: the robot seats,
// whose thinking waits end at once on the virtual clock, search as long as seat 0 does, and the
// figures report the two apart.
TEST_F(StrongRobots, AThinkingBudgetIsSpentInFullByEverySeat) {
    mirel::SimulateOptions o;
    o.games = 1;
    o.players = 3;
    o.robots = "strong";
    o.thinkMs = 4;
    simulate(8, o);
    const Json& d = printed_["strongDecisions"];
    ASSERT_TRUE(d.contains("robots")) << printed_.dump();
    for (const char* who : {"seat0", "robots"}) {
        SCOPED_TRACE(who);
        EXPECT_GT(d[who]["searched"].get<int>(), 3);
        EXPECT_GT(d[who]["worldsMedian"].get<int>(), 0);
        EXPECT_GE(d[who]["cpuMsMedian"].get<double>(), 2.0);
    }
    EXPECT_EQ(d["searched"].get<int>(),
              d["seat0"]["searched"].get<int>() + d["robots"]["searched"].get<int>());
}

// The switch in the settings pop-up sets the level at once and the store keeps it; games dealt
// afterwards are played and counted at that level; stored statistics from before the levels
// count as Classic games.
TEST_F(StrongRobots, TheLevelIsASettingAndTheStatisticsCountPerLevel) {
    {
        // An older store: games counted, no per-level keys; a level someone wrote as text.
        app_ = launch(1);
        ASSERT_TRUE(app_);
        prefs().setInt("soloGamePlay", 7);
        prefs().setInt("soloGameWon", 3);
        prefs().setString("robotLevel", "strong");
        ASSERT_TRUE(prefs().save());
        app_.reset();
    }
    app_ = launch(1);
    ASSERT_TRUE(app_);
    app_->advance(4);
    ASSERT_TRUE(DashboardUI::Inst);
    const Statistics& old = GS::Inst->myProfile().statistics;
    EXPECT_EQ(old.classicGamePlay, 7);
    EXPECT_EQ(old.classicGameWon, 3);
    EXPECT_EQ(old.strongGamePlay, 0);
    EXPECT_EQ(GS::Inst->settings().robotLevel(),
              RobotLevel::Classic);  // not an integer: Classic, logged

    GS::Inst->settingPrefeb()(DashboardUI::Inst->object());
    app_->advance(1);
    ASSERT_TRUE(SettingUI::Inst);
    EXPECT_TRUE(SettingUI::Inst->RobotsClassic->activeSelf());
    SettingUI::Inst->OnSettingBtnClick("robots");
    EXPECT_EQ(GS::Inst->settings().robotLevel(), RobotLevel::Strong);
    EXPECT_TRUE(SettingUI::Inst->RobotsStrong->activeSelf());
    EXPECT_FALSE(SettingUI::Inst->RobotsClassic->activeSelf());
    EXPECT_EQ(app_->stateJson()["settings"]["robotLevel"], "Strong");
    app_->quit();
    app_.reset();

    // The next start: Strong robots at a table set up now; seat 0 is the player.
    app_ = launch(2, 3);
    ASSERT_TRUE(app_);
    EXPECT_EQ(GS::Inst->settings().robotLevel(), RobotLevel::Strong);
    EXPECT_EQ(prefs().getInt("robotLevel", -1), 1);
    app_->advance(8);
    const Json round = app_->stateJson()["round"];
    EXPECT_EQ(round["robotLevel"], "Strong");
    EXPECT_EQ(round["robotLevels"], Json::parse(R"(["Classic","Strong","Strong"])"));
    app_.reset();

    // Two games against Strong robots are counted as such, and in the games played.
    app_ = launch(3);
    ASSERT_TRUE(app_);
    mirel::SimulateOptions o;
    o.games = 2;
    o.players = 3;
    o.robots = "strong";
    o.worlds = 10;
    ASSERT_EQ(mirel::runSimulate(*app_, o), 0);
    const Statistics& s = GS::Inst->myProfile().statistics;
    EXPECT_EQ(s.soloGamePlay, 9);
    EXPECT_EQ(s.strongGamePlay, 2);
    EXPECT_EQ(s.classicGamePlay, 7);
    EXPECT_EQ(s.classicGameWon + s.strongGameWon, s.soloGameWon);
}

}  // namespace
