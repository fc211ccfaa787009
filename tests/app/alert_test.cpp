// The play screen's back button raises the leave alert: dismissing it goes on with the game,
// "leave" loads the lobby one second later with the key kept, and unknown keys do nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "app/script_driver.h"
#include "app_fixture.h"
#include "engine/distribut_ui.h"
#include "platform/core/engine.h"
#include "screens/alert_ui.h"
#include "state/gs.h"
#include "state/preloader.h"

namespace {

using namespace platform;

// Starts each test on the play screen and drives it by script lines, as a user would press the
// buttons. SetUp builds the app at a table and waits for the Play screen, run() sends one line and
// keeps its printed answer in last_ for the failure messages, and alerts() looks up the alerts now
// under the screen's root.
class LeaveAlert : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 9, 2);
        ASSERT_TRUE(app_);
        app_->advance(4);
        ASSERT_EQ(app_->engine().currentScreen(), "Play");
        driver_ = std::make_unique<mirel::ScriptDriver>(*app_, false);
    }
    void TearDown() override {
        // The driver holds a reference to the app, so it goes first.
        driver_.reset();
        app_.reset();
    }
    // True only when the driver accepts the line and its printed answer also says ok. Standard
    // output is captured, so nothing else may be capturing it at the time.
    bool run(const std::string& line) {
        testing::internal::CaptureStdout();
        bool ok = driver_->execute(line);
        last_ = testing::internal::GetCapturedStdout();
        return ok && last_.find("\"ok\":true") != std::string::npos;
    }
    std::vector<AlertUI*> alerts() {
        std::vector<AlertUI*> out;
        app_->engine().screenRoot().getComponentsInChildren(out);
        return out;
    }

    mirel::testing::ScratchDir dir_{"mirel-alert"};
    std::unique_ptr<mirel::App> app_;
    std::unique_ptr<mirel::ScriptDriver> driver_;
    std::string last_;
};

TEST_F(LeaveAlert, DismissKeepsTheGameAndLeaveGoesToTheLobbyWithTheKeyKept) {
    ASSERT_TRUE(run("press back")) << last_;
    ASSERT_EQ(alerts().size(), 1u);
    AlertUI* a = alerts()[0];
    EXPECT_EQ(a->Title->text, "Alert");
    EXPECT_TRUE(a->ButtonObjs[1]->activeSelf());
    EXPECT_TRUE(a->ButtonObjs[2]->activeSelf());
    EXPECT_FALSE(a->ButtonObjs[0]->activeSelf());
    // Compared after the alert is dismissed: a count that fell would mean that the game had been
    // dealt anew.
    int bouts = DistributUI::Inst->bouts();
    ASSERT_TRUE(run("wait 0.7")) << last_;
    ASSERT_TRUE(run("press no")) << last_;
    ASSERT_TRUE(run("wait 0.5")) << last_;
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(app_->engine().currentScreen(), "Play");
    EXPECT_GE(DistributUI::Inst->bouts(), bouts);

    ASSERT_TRUE(run("press back")) << last_;
    ASSERT_TRUE(run("wait 0.7")) << last_;
    ASSERT_TRUE(run("press leave")) << last_;
    ASSERT_TRUE(Preloader::Inst && Preloader::Inst->isShown());
    // The two waits bracket the one-second delay: still Play at 0.9 s, the lobby by 1.1 s.
    ASSERT_TRUE(run("wait 0.9")) << last_;
    EXPECT_EQ(app_->engine().currentScreen(), "Play");
    ASSERT_TRUE(run("wait 0.2")) << last_;
    EXPECT_EQ(app_->engine().currentScreen(), "Dashboard");
    EXPECT_EQ(GS::Inst->myProfile().myInfo->chip, 49);  // the table's key is not returned
}

TEST_F(LeaveAlert, AnUnknownCommandLeavesTheAlertOpen) {
    ASSERT_TRUE(run("press back")) << last_;
    AlertUI* a = alerts()[0];
    // Handed straight to the handler, since the test needs a command that is neither "no" nor
    // "leave".
    a->OnAlertBtnClick("bogus");
    // As long as the delay of a real leave, so that a wrongly accepted command has time to act.
    app_->advance(1);
    EXPECT_EQ(alerts().size(), 1u);
}

}  // namespace
