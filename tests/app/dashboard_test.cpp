// The lobby: the sign-in invitation's schedule over runs, an expired sign-in choice, the entry
// check, the tap block on the play options, and what each arrival may bring.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "../scoped_env.h"
#include "../scripted_draws.h"
#include "app/app.h"
#include "app/script_driver.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/share_sheet.h"
#include "platform/media/canvas.h"
#include "platform/media/image.h"
#include "platform/media/overlay.h"
#include "platform/media/render.h"
#include "screens/alert_ui.h"
#include "state/date_text.h"
#include "state/gs.h"

namespace {

using namespace platform;

class Lobby : public ::testing::Test {
protected:
    void TearDown() override { app_.reset(); }
    void launch() {
        app_.reset();
        app_ = mirel::testing::makeHeadlessApp(dir_, 4, 0, drawingFrom(draws_));
        ASSERT_TRUE(app_);
        app_->advance(3.3);
        ASSERT_EQ(app_->engine().currentScreen(), "Dashboard");
    }
    // A second run of a user who chose to sign in (and, when given, answered the rate-us
    // prompt at rateDate); the run's sign-in invitation would be due.
    void launchSignedIn(const std::string& rateDate = {}) {
        launch();
        app_->quit();
        {
            PrefsStore store;
            ASSERT_TRUE(store.open(dir_ / "data" / "prefs.db"));
            store.setInt("playgames", 1);
            store.setInt("playgames_notify", 2);
            if (!rateDate.empty()) store.setString("rateDate", rateDate);
            ASSERT_TRUE(store.save());
        }
        launch();
    }
    std::vector<AlertUI*> alerts() {
        std::vector<AlertUI*> out;
        app_->engine().screenRoot().getComponentsInChildren(out);
        return out;
    }
    bool invitationShown() {
        for (AlertUI* a : alerts())
            if (a->Title->text == "Leaderboard") return true;
        return false;
    }
    mirel::testing::ScratchDir scratch_{"mirel-lobby"};
    const std::filesystem::path dir_ = scratch_.path;
    mirel::testing::ScriptedDraws draws_;  // before the app, which draws from it
    std::unique_ptr<mirel::App> app_;
};

TEST_F(Lobby, TheSignInInvitationComesInRunsZeroTwoFourFiveTen) {
    std::vector<int> shownIn;
    for (int run = 0; run < 11; ++run) {
        launch();
        EXPECT_EQ(DashboardUI::Inst->arrival, "freshInstall");
        if (invitationShown()) shownIn.push_back(run);
        app_->quit();
    }
    EXPECT_EQ(shownIn, (std::vector<int>{0, 2, 4, 5, 10}));
    EXPECT_EQ(prefs().getInt("playgames_notify"), 11);
}

TEST_F(Lobby, ASignedInUserIsNotInvited) {
    launchSignedIn();
    EXPECT_FALSE(invitationShown());
}

TEST_F(Lobby, AnExpiredSignInChoiceIsNotUsedInTheRunThatExpiresIt) {
    // Remembered from an answer 5 days ago: the choice has expired (4 days). A fixed instant, so
    // the days counted are the same at any hour and in any zone.
    using namespace std::chrono;
    const WallClock::time_point now{sys_days{2026y / 3 / 10} + hours(12)};
    setNowOverride(now);
    mirel::testing::OnExit realClock([] { setNowOverride(std::nullopt); });
    launchSignedIn(FormatLocalDateTime(toLocalDateTime(now - hours(24 * 5))));
    EXPECT_FALSE(prefs().hasKey("playgames"));
    EXPECT_TRUE(invitationShown());  // asked again, not signed in on the old answer
}

TEST_F(Lobby, NoKeysRaisesTheAlertAndChargesNothing) {
    launch();
    for (AlertUI* a : alerts()) a->CloseScreen();
    app_->advance(0.1);
    GS::Inst->profile().setKeys(0, "test set-up");
    DashboardUI::Inst->onPlayingOptionsClick(2);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->Msg->text, "You does not have key to join table.");
    EXPECT_TRUE(alerts()[0]->ButtonObjs[3]->activeSelf());
    EXPECT_TRUE(alerts()[0]->ButtonObjs[1]->activeSelf());
    EXPECT_EQ(GS::Inst->myProfile().myInfo->chip, 0);
    app_->advance(2);
    EXPECT_EQ(app_->engine().currentScreen(), "Dashboard");
}

// The lobby's controls answer the pointer as the table's do: under it a play option, a command
// button and the header's gift darken, and they are as before once it has left.
TEST_F(Lobby, ControlsDarkenUnderThePointer) {
    launch();
    for (AlertUI* a : alerts()) a->OnAlertBtnClick("gcancel");  // the run's sign-in invitation
    app_->advance(0.6);
    auto shoot = [&] {
        auto canvas = Canvas::createOffscreen(1280, 720);
        renderEngine(app_->engine(), *canvas);
        canvas->present();
        return canvas->readPixels();
    };
    auto meanOf = [](const Image& img, Rect r) {
        double sum = 0;
        int n = 0;
        for (int y = int(r.y) + 2; y < int(r.y + r.h) - 2; ++y)
            for (int x = int(r.x) + 2; x < int(r.x + r.w) - 2; ++x, ++n) {
                const Rgba8 p = img.pixel(x, y);
                sum += 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
            }
        return sum / std::max(1, n);
    };
    InputRouter& in = app_->engine().input();
    for (const char* path : {"Play2", "Commands/Btn_setting", "Header/FreeKeys"}) {
        SCOPED_TRACE(path);
        Object* o = app_->engine().findPath(std::string("Dashboard/") + path);
        ASSERT_TRUE(o);
        const Rect r = o->screenRect();
        in.pointerMove({1270, 360});  // on the felt, beside everything
        app_->advance(0.1);
        const double before = meanOf(*shoot(), r);
        in.pointerMove(r.centre());
        app_->advance(0.1);
        const double under = meanOf(*shoot(), r);
        EXPECT_LT(under, before * 0.96);
        in.pointerMove({1270, 360});
        app_->advance(0.1);
        EXPECT_NEAR(meanOf(*shoot(), r), before, 0.5);
    }
}

TEST_F(Lobby, TwoQuickTapsOnAPlayOptionStartOneGame) {
    launch();
    DashboardUI::Inst->onPlayingOptionsClick(0);
    app_->advance(0.3);
    if (DashboardUI::Inst) DashboardUI::Inst->onPlayingOptionsClick(0);  // within 0.5 s: ignored
    EXPECT_EQ(GS::Inst->myProfile().myInfo->chip, 49);
    EXPECT_EQ(GS::Inst->_totalPlayer(), 2);
    app_->advance(1.5);
    EXPECT_EQ(app_->engine().currentScreen(), "Play");
}

TEST_F(Lobby, ArrivingAfterLeavingMidwayNeverOffersTheReview) {
    launch();
    for (int i = 0; i < 8; ++i) {
        // Into a table and straight back, as the leave alert does.
        DashboardUI::Inst->onPlayingOptionsClick(0);
        app_->advance(1.5);
        ASSERT_EQ(app_->engine().currentScreen(), "Play");
        EXPECT_TRUE(GS::Inst->isGameMidLeft());
        GS::Inst->LoadNextScene("Dashboard");
        app_->advance(0.2);
        ASSERT_TRUE(DashboardUI::Inst);
        const std::string& a = DashboardUI::Inst->arrival;
        EXPECT_TRUE(a == "none" || a == "interstitial" || a == "interstitialOnly" || a == "oops") << a;
        app_->advance(0.6);
    }
}

}  // namespace

namespace {

TEST_F(Lobby, ShareOpensTheSheetAndSendReportsShared) {
    launch();
    for (AlertUI* a : alerts()) a->CloseScreen();
    app_->advance(0.1);
    DashboardUI::Inst->OnDashboardBtnClick("share");
    ASSERT_TRUE(platform::ShareSheet::Inst);
    ASSERT_EQ(platform::ShareSheet::Inst->history().size(), 1u);
    const auto& rec = platform::ShareSheet::Inst->history()[0];
    EXPECT_EQ(rec.subject, std::string("Mirel\t") + MIREL_VERSION);
    EXPECT_NE(rec.text.find("\t" + GS::Inst->getShareRateUrl()), std::string::npos);
    app_->advance(0.1);  // the sheet fades in as every pop-up does
    mirel::ScriptDriver d(*app_, false);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(d.execute("press send"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(platform::ShareSheet::Inst->history()[0].outcome, "shared");
    EXPECT_EQ(GS::Inst->myProfile().myInfo->chip, 50);  // the lobby's share pays nothing
    // Headless there is no clipboard, and nothing claims a copy.
    for (const auto& t : platform::Overlay::Inst->toastHistory())
        EXPECT_NE(t.text, "Copied to the clipboard");

    // With a clipboard (SDL's video on its dummy driver), the text is there to paste, and the
    // player is told so.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct VideoOff {
        ~VideoOff() {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
        }
    } videoOff;
    app_->advance(0.5);
    DashboardUI::Inst->OnDashboardBtnClick("share");
    app_->advance(0.1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(d.execute("press send"));
    testing::internal::GetCapturedStdout();
    const auto& second = platform::ShareSheet::Inst->history().back();
    char* copied = SDL_GetClipboardText();
    EXPECT_EQ(std::string(copied ? copied : ""), second.subject + "\n" + second.text);
    SDL_free(copied);
    ASSERT_FALSE(platform::Overlay::Inst->toastHistory().empty());
    EXPECT_EQ(platform::Overlay::Inst->toastHistory().back().text, "Copied to the clipboard");
}

}  // namespace

namespace {

TEST_F(Lobby, TheArrivalRollByItsDrawnNumbers) {
    struct Case {
        bool midLeft;
        std::vector<int> draws;
        const char* want;
    };
    // No rewarded advert is ever ready yet, so the "Oops!" offer is not made (r2 <= 25).
    const Case cases[] = {
        {true, {10, 20}, "none"},  {true, {10, 30}, "interstitial"}, {true, {45}, "interstitialOnly"},
        {true, {70}, "none"},      {false, {3}, "review"},           {false, {45}, "none"},
        {false, {10}, "none"},     {true, {3, 99}, "interstitial"},
    };
    launch();
    for (const Case& c : cases) {
        draws_.percents.assign(c.draws.begin(), c.draws.end());
        draws_.percentAfter = 99;
        GS::Inst->setGameMidLeft(c.midLeft);
        GS::Inst->LoadNextScene("Dashboard");
        app_->advance(0.1);
        ASSERT_TRUE(DashboardUI::Inst);
        EXPECT_EQ(DashboardUI::Inst->arrival, c.want) << c.draws[0];
        EXPECT_TRUE(GS::Inst->isGameMidLeft());
    }
}

// `mirel --table N` keeps the play option's entry rule: the last key pays for one table, and
// with none left the lobby raises its no-keys alert instead; the count never goes below zero.
TEST_F(Lobby, TheTableOptionChecksTheKeysAsThePlayOptionsDo) {
    {
        std::filesystem::create_directories(dir_ / "data");
        PrefsStore store;
        ASSERT_TRUE(store.open(dir_ / "data" / "prefs.db"));
        store.setString("chip", "1");
        ASSERT_TRUE(store.save());
    }
    for (int run = 0; run < 2; ++run) {
        app_.reset();
        app_ = mirel::testing::makeHeadlessApp(dir_, 4, 3);
        ASSERT_TRUE(app_);
        app_->advance(3.5);
        EXPECT_EQ(GS::Inst->myProfile().myInfo->chip, 0) << "run " << run;
        std::vector<std::string> messages;
        for (AlertUI* a : alerts()) messages.push_back(a->Msg->text);
        bool refused = std::find(messages.begin(), messages.end(), "You does not have key to join table.") !=
                       messages.end();
        if (run == 0) {
            EXPECT_EQ(app_->engine().currentScreen(), "Play");
            EXPECT_FALSE(refused);
        } else {
            EXPECT_EQ(app_->engine().currentScreen(), "Dashboard");
            EXPECT_TRUE(refused);
        }
        app_->quit();
        EXPECT_EQ(prefs().getString("chip"), "0") << "run " << run;
    }
}

}  // namespace
