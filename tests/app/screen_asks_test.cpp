// What the pop-ups ask of the lobby and the table above them, which they may not name: the
// alerts' "free" opens the free-keys pop-up on the lobby from any screen's alert, the help's play
// now is there only while a lobby listens, the settings know the table from the app, and a
// lobby that has gone hears nothing more.
#include <gtest/gtest.h>

#include "../scripted_draws.h"
#include "app/app.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "lobby/earn_free_chips.h"
#include "platform/core/engine.h"
#include "platform/media/overlay.h"
#include "screens/alert_ui.h"
#include "screens/help_ui.h"
#include "screens/setting_ui.h"
#include "state/gs.h"
#include "table/play_ui.h"

namespace {

using namespace platform;

class ScreenAsks : public ::testing::Test {
protected:
    void TearDown() override { app_.reset(); }
    void startOn(const std::string& screen) {
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 11, screen == "Play" ? 2 : 0,
                                               mirel::testing::drawingFrom(draws_));
        ASSERT_TRUE(app_);
        app_->advance(4);
        ASSERT_EQ(app_->engine().currentScreen(), screen);
    }
    size_t toastsSaying(const std::string& text) const {
        size_t n = 0;
        for (auto& t : Overlay::Inst->toastHistory()) n += t.text == text;
        return n;
    }
    mirel::testing::ScratchDir dir_{"mirel-screen-asks"};
    mirel::testing::ScriptedDraws draws_;  // before the app, which draws from it
    std::unique_ptr<mirel::App> app_;
};

TEST_F(ScreenAsks, AnAlertsFreeOpensTheFreeKeysOnTheLobbyWhereverTheAlertIs) {
    startOn("Dashboard");
    // Raised on the layer that survives screens, not on the lobby's own object.
    AlertUI& a = RaiseAlert(app_->engine().persistentRoot(), "Oops!", "No keys.", {3, 1});
    a.OnAlertBtnClick("free");
    app_->advance(0.5);
    ASSERT_TRUE(EarnFreeChips::Inst);
    EXPECT_EQ(EarnFreeChips::Inst->object().parent(), &DashboardUI::Inst->object());
}

TEST_F(ScreenAsks, OnTheTableNobodyListensAndTheSettingsKnowTheTable) {
    startOn("Play");
    // The lobby that was shown first has gone, and its subscriptions with it.
    EXPECT_EQ(GS::Inst->OnFreeChipsAsked().size(), 0u);
    EXPECT_EQ(GS::Inst->OnPlayAsked().size(), 0u);
    GS::Inst->OnFreeChipsAsked().invoke();
    app_->advance(0.5);
    EXPECT_FALSE(EarnFreeChips::Inst);

    Object& root = *PlayUI::Inst->object().root();
    HelpUI& help = MakeHelpUI(root, draws_);
    EXPECT_FALSE(help.object().find("HelpPanel/PlayNowButton")->activeSelf());
    help.CloseScreen();

    const std::string toast = "Strong robots from the next game";
    GS::Inst->settings().setRobotLevel(RobotLevel::Classic);
    GS::Inst->settingPrefeb()(root);
    app_->advance(1);
    ASSERT_TRUE(SettingUI::Inst);
    SettingUI::Inst->OnSettingBtnClick("robots");
    EXPECT_EQ(toastsSaying(toast), 1u);
}

TEST_F(ScreenAsks, OnTheLobbyTheSettingsAreNotOnTheTable) {
    startOn("Dashboard");
    GS::Inst->settings().setRobotLevel(RobotLevel::Classic);
    GS::Inst->settingPrefeb()(DashboardUI::Inst->object());
    app_->advance(1);
    ASSERT_TRUE(SettingUI::Inst);
    SettingUI::Inst->OnSettingBtnClick("robots");
    EXPECT_EQ(toastsSaying("Strong robots from the next game"), 0u);
    EXPECT_EQ(GS::Inst->settings().robotLevel(), RobotLevel::Strong);
}

}  // namespace
