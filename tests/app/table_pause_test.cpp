// The table stands still under a pop-up: with the leave alert open for 30 s nothing on the table
// moves and no game event comes; once it is dismissed the game goes on exactly as the same game
// without the alert (the same events, each as much later as the alert was up). The settings
// hold the table the same way.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/script_driver.h"
#include "app_fixture.h"
#include "engine/distribut_ui.h"
#include "engine/game_event.h"
#include "platform/core/engine.h"
#include "platform/media/pause_under_popups.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/robot_move.h"
#include "table/win_ui.h"

namespace {

using namespace platform;

struct Played {
    std::vector<std::string> events;
    std::vector<double> times;  // real seconds of the clock at each event
    double pausedSeconds = 0;
    size_t eventsBeforePopup = 0;
};

class TablePause : public ::testing::Test {
protected:
    void TearDown() override {
        listening_.reset();
        app_.reset();
        dir_.reset();
    }
    void step() { app_->engine().step(kFrameSeconds); }
    bool over() const { return WinUI::Inst && WinUI::Inst->isOpen; }
    Object& table() { return PlayUI::Inst->object(); }
    TimelineId timeline() { return table().ownTimeline(); }

    // A three-seat game, seat 0 played by the robots' rule, until the result. In the second
    // bout, during a robot's wait, `popup` opens what it opens for `openSeconds` and closes it.
    Played play(const std::string& popup, double openSeconds) {
        Played out;
        current_ = &out;
        listening_.reset();
        app_.reset();
        // A first run each time, so that no app-open advert holds the table at the start.
        dir_.emplace("mirel-pause-" + std::to_string(++runs_));
        app_ = mirel::testing::makeHeadlessApp(dir_->path, 11, 3);
        EXPECT_TRUE(app_);
        if (!app_) return out;
        listening_ = app_->playSetup().events.listen([this, &out](const GameEvent& ev) {
            out.events.push_back(toJson(ev).dump());
            out.times.push_back(app_->engine().clock().realtime());
        });
        RobotMove chooser;
        bool opened = false;
        for (int i = 0; i < 60 * 600 && !over(); ++i) {
            DistributUI* d = DistributUI::Inst;
            if (!opened && d && d->bouts() == 1 && !d->tableDeckCardList.empty() &&
                !PlayUI::Inst->isMyTurn) {
                opened = true;
                out.eventsBeforePopup = out.events.size();
                if (!popup.empty()) hold(popup, openSeconds);
                if (HasFatalFailure()) return out;
            }
            if (PlayUI::Inst && PlayUI::Inst->isMyTurn) mirel::testing::playSeat0ByTheRule(chooser);
            mirel::testing::stepClosingAdverts(*app_);  // closing the settings may show one
        }
        EXPECT_TRUE(over());
        EXPECT_TRUE(opened);
        if (PlayUI::Inst) out.pausedSeconds = app_->engine().timelines().pausedSeconds(timeline());
        return out;
    }

    // Opens the pop-up, checks that the table stands still while it is up, and closes it.
    void hold(const std::string& popup, double seconds) {
        const size_t events = seenEvents();
        if (popup == "back") {
            PlayUI::Inst->onPlayingScreenButtonclick("back");
        } else {
            ASSERT_TRUE(GS::Inst && GS::Inst->settingPrefeb());
            GS::Inst->settingPrefeb()(*table().root());
        }
        step();
        ASSERT_TRUE(app_->engine().timelines().paused(timeline()));
        const Json before = mirel::ScriptDriver::treeJson(table());
        const Json round = app_->stateJson()["round"];
        for (int i = 0; i < int(seconds * 60); ++i) step();
        EXPECT_EQ(mirel::ScriptDriver::treeJson(table()), before) << "something on the table moved";
        EXPECT_EQ(app_->stateJson()["round"], round);
        EXPECT_EQ(seenEvents(), events);
        // Closed as the user would: the alert's dismiss button, the back key on the settings.
        if (popup == "back") {
            Object* close = app_->engine().findPath("AlertUI/Popup/Buttons/Slot1");
            ASSERT_TRUE(close);
            close->getComponent<Button>()->press();
        } else {
            app_->engine().input().keyDown("escape");
        }
    }
    size_t seenEvents() const { return current_->events.size(); }

    std::optional<mirel::testing::ScratchDir> dir_;
    int runs_ = 0;
    std::unique_ptr<mirel::App> app_;
    GameEvents::Subscription listening_;
    Played* current_ = nullptr;
};

TEST_F(TablePause, TheLeaveAlertHoldsTheGameWhichThenGoesOnAsIfItHadNotBeenOpen) {
    const Played plain = play("", 0);
    ASSERT_FALSE(HasFailure());
    const Played alert = play("back", 30);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(alert.events, plain.events);
    ASSERT_EQ(alert.times.size(), plain.times.size());
    // Before the alert nothing differs; after it, every event is later by the time the table
    // stood still: the 30 s and the alert's own opening and closing.
    EXPECT_GE(alert.pausedSeconds, 30);
    EXPECT_LT(alert.pausedSeconds, 31);
    for (size_t i = 0; i < alert.times.size(); ++i) {
        const double shift = i < alert.eventsBeforePopup ? 0 : alert.pausedSeconds;
        EXPECT_NEAR(alert.times[i] - plain.times[i], shift, 1e-6) << "event " << i;
    }
}

TEST_F(TablePause, TheSettingsHoldTheTableWhileTheyAreOpen) {
    const Played played = play("setting", 10);
    EXPECT_GE(played.pausedSeconds, 10);
}

}  // namespace
