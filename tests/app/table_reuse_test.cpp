// Continue plays the next game on the same play screen, put back as built, with the card views
// from a pool: a run of games at one table must look and behave exactly as the same run with the
// screen built anew for every game (AppOptions::reuseTable false) — the same game events at the
// same moments, and the same `tree` and `state` at every load of the screen and every result —
// while the later games take their card views from the first ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/script_driver.h"
#include "app_fixture.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/json.h"
#include "platform/media/widgets.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/robot_move.h"
#include "table/win_ui.h"

namespace {

using namespace platform;

struct Played {
    std::vector<std::string> events;     // time-stamped, one a line
    std::vector<std::string> snapshots;  // what, tree and state at each checkpoint
    std::vector<int> viewsMade;          // card views made by CardPrefeb, game by game
    std::vector<bool> sameTable;         // each game's round engine is the one before it
};

class TableReuse : public ::testing::Test {
protected:
    Played play(bool reuse, int seats, uint64_t seed, int games) {
        Played run;
        std::filesystem::remove_all(dir_.path);
        mirel::AppOptions o;
        o.headless = true;
        o.script = "-";
        o.dataDir = dir_.path;
        o.seed = seed;
        o.table = seats;
        o.offline = true;
        o.reuseTable = reuse;
        mirel::App app(o);
        if (!app.init()) {
            ADD_FAILURE() << "the app did not start";
            return run;
        }
        Engine& e = app.engine();
        auto listening = app.playSetup().events.listen([&](const GameEvent& ev) {
            run.events.push_back(std::to_string(e.clock().realtime()) + " " + toJson(ev).dump());
        });
        auto snapshot = [&](const char* what) {
            Json state = app.stateJson();
            // The records of web requests, log lines and device feedback are the process's, which
            // both runs share.
            for (const char* shared : {"http", "backend", "log", "vibrations", "haptics"})
                state.erase(shared);
            if (state.contains("prefs")) state["prefs"].erase("LaunchDate");  // the wall clock's
            run.snapshots.push_back(std::string(what) + "\n" +
                                    mirel::ScriptDriver::treeJson(e.screenRoot()).dump() + "\n" +
                                    state.dump());
        };
        // Handles, not addresses: a round engine built anew can land where the last one was.
        Ref<DistributUI> counted, lastTable;
        int made = 0;
        bool loadSeen = false, resultSeen = false;
        for (int frame = 0; frame < 60 * 60 * 30 && int(run.viewsMade.size()) < games; ++frame) {
            PlayUI* ui = PlayUI::Inst;
            DistributUI* d = DistributUI::Inst;
            if (ui && d && e.currentScreen() == "Play") {
                if (counted.get() != d) {
                    // Count what the template makes from now on, at this round engine.
                    counted = Ref<DistributUI>(d);
                    auto make = d->CardPrefeb;
                    d->CardPrefeb = [make, &made](Object& parent) -> CardCell& {
                        ++made;
                        return make(parent);
                    };
                }
                if (ui->dealer < 0 && !loadSeen) {  // loaded, not started yet
                    loadSeen = true;
                    resultSeen = false;
                    snapshot("load");
                    run.sameTable.push_back(lastTable.get() == d);
                    lastTable = Ref<DistributUI>(d);
                    made = 0;
                }
                if (ui->dealer >= 0 && loadSeen && !d->isDistribution && !resultSeen &&
                    ui->isMyTurn) {
                    mirel::testing::playSeat0ByTheRule(chooser_);
                } else if (WinUI::Inst && WinUI::Inst->isOpen && !resultSeen) {
                    resultSeen = true;
                    loadSeen = false;
                    snapshot("result");
                    run.viewsMade.push_back(made);
                    if (int(run.viewsMade.size()) < games) WinUI::Inst->onContinueBtnClick();
                }
            }
            e.step(kFrameSeconds);
        }
        EXPECT_EQ(int(run.viewsMade.size()), games) << "not every game reached its result";
        return run;
    }

    mirel::testing::ScratchDir dir_{"mirel-reuse"};
    RobotMove chooser_;
};

// The first place where two texts part, with some context, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const size_t from = i > 120 ? i - 120 : 0;
    return "reused: …" + a.substr(from, 240) + "\nrebuilt: …" + b.substr(from, 240);
}

TEST_F(TableReuse, TheNextGameOnTheSameScreenIsAsOnAFreshOne) {
    for (int seats : {2, 4}) {
        SCOPED_TRACE("seats " + std::to_string(seats));
        const Played reused = play(true, seats, 40 + uint64_t(seats), 3);
        const Played rebuilt = play(false, seats, 40 + uint64_t(seats), 3);
        ASSERT_FALSE(reused.events.empty());
        EXPECT_EQ(reused.events, rebuilt.events);
        ASSERT_EQ(reused.snapshots.size(), rebuilt.snapshots.size());
        for (size_t i = 0; i < reused.snapshots.size(); ++i)
            ASSERT_EQ(reused.snapshots[i], rebuilt.snapshots[i])
                << "checkpoint " << i << "\n"
                << firstDifference(reused.snapshots[i], rebuilt.snapshots[i]);
        // One table: one round engine for every game, and card views made only when the pool is
        // short: no more in all than cards have views at once (one each at most, 36), where
        // every game of the other run makes its own.
        EXPECT_EQ(reused.sameTable, (std::vector<bool>{false, true, true}));
        EXPECT_EQ(rebuilt.sameTable, (std::vector<bool>{false, false, false}));
        EXPECT_GE(reused.viewsMade[0], 6 * seats);
        EXPECT_LE(reused.viewsMade[0] + reused.viewsMade[1] + reused.viewsMade[2], 36);
        for (int made : rebuilt.viewsMade) EXPECT_GE(made, 6 * seats);
    }
}

}  // namespace
