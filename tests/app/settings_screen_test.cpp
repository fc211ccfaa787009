// The settings pop-up on the lobby and on the play screen: the switches take effect at once (the
// click sounding under the old sound setting), music follows the switch on the play screen only,
// the markers show the flags, the banner comes back only on the play screen, and closing rolls
// for an advert.
#include <gtest/gtest.h>

#include "../scripted_draws.h"
#include "app/app.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/engine.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "screens/close_advert.h"
#include "screens/setting_ui.h"
#include "state/gs.h"
#include "table/play_ui.h"

namespace {

using namespace platform;

// The tests call the pop-up's button handler directly, with the word each button sends, and read
// the effect from the flags, the audio and the prefs. A test may start several apps on the one
// data folder.
class SettingsScreen : public ::testing::Test {
protected:
    void TearDown() override { app_.reset(); }
    void startOn(const std::string& screen) {
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 5, screen == "Play" ? 2 : 0,
                                               drawingFrom(draws_));
        ASSERT_TRUE(app_);
        app_->advance(4);
        ASSERT_EQ(app_->engine().currentScreen(), screen);
    }
    SettingUI& open() {
        // The play screen's object exists only there, so it tells which screen is up. The pop-up
        // goes under that screen's root, or under the lobby's object.
        Object* parent = PlayUI::Inst ? PlayUI::Inst->object().root() : &DashboardUI::Inst->object();
        GS::Inst->settingPrefeb()(*parent);
        app_->advance(1.0);
        // The reference is good until the pop-up has closed. After closeAndSettle() it must not be
        // used.
        return *SettingUI::Inst;
    }
    void closeAndSettle(SettingUI& s) {
        s.OnSettingBtnClick("close");
        app_->advance(0.5);
        ASSERT_EQ(SettingUI::Inst, nullptr);
    }
    // A running total, so tests compare it with a value taken earlier.
    int clips() { return app_->audio().counters().clipsPlayed; }

    mirel::testing::ScratchDir dir_{"mirel-settings"};
    mirel::testing::ScriptedDraws draws_;  // before the app, which draws from it
    std::unique_ptr<mirel::App> app_;
};

TEST_F(SettingsScreen, MarkersShowTheFlagsWhenOpened) {
    startOn("Dashboard");
    // Set before the pop-up opens, because the markers are read at that moment. Music on and
    // haptics off are the opposite of a fresh install, so markers left at their defaults would
    // fail.
    GS::Inst->settings().setMusic(true);
    GS::Inst->settings().setHaptic(false);
    SettingUI& s = open();
    EXPECT_TRUE(s.musicOnOff->activeSelf());
    EXPECT_FALSE(s.HapticOnOff->activeSelf());
    EXPECT_TRUE(s.SoundOnOff->activeSelf());
    EXPECT_FALSE(s.VibrateOnOff->activeSelf());
    EXPECT_EQ(s.versionNumber->text, "Version " + appVersion());
}

TEST_F(SettingsScreen, TheSoundSwitchClickSoundsUnderTheOldSetting) {
    startOn("Dashboard");
    SettingUI& s = open();
    int before = clips();
    // The click plays before the flag changes. Switching off is therefore heard, and switching on
    // again below is not, as the effects are still muted when its click comes.
    s.OnSettingBtnClick("sound");  // on -> off: this click still sounds
    EXPECT_EQ(clips(), before + 1);
    EXPECT_FALSE(GS::Inst->isSoundOn());
    EXPECT_FALSE(s.SoundOnOff->activeSelf());
    EXPECT_TRUE(GS::Inst->SFX()->mute);
    s.OnSettingBtnClick("sound");  // off -> on: this click is silent
    EXPECT_EQ(clips(), before + 1);
    EXPECT_TRUE(GS::Inst->isSoundOn());
    EXPECT_FALSE(GS::Inst->SFX()->mute);
    s.OnSettingBtnClick("nonsense");  // unknown words only click
    EXPECT_EQ(clips(), before + 2);
    EXPECT_TRUE(GS::Inst->isSoundOn());
}

TEST_F(SettingsScreen, VibrationAndHapticsTakeEffectAtOnceAndAreSavedOnlyOnPause) {
    startOn("Dashboard");
    SettingUI& s = open();
    // Gives -1 when nothing is stored yet, so the later comparison holds in that case too.
    int stored = prefs().getInt("vibrate", -1);
    int vib = vibrationCount(), hap = hapticCount();
    s.OnSettingBtnClick("vibrate");  // switching on gives a sample
    EXPECT_TRUE(GS::Inst->isVibrateOn());
    EXPECT_TRUE(s.VibrateOnOff->activeSelf());
    EXPECT_EQ(vibrationCount(), vib + 1);
    s.OnSettingBtnClick("haptic");  // on -> off: the click's own impulse came first
    EXPECT_FALSE(GS::Inst->isHaptic());
    // Two impulses: one from the vibrate click and one from this click, both made while haptics
    // were still on.
    EXPECT_EQ(hapticCount(), hap + 2);
    s.OnSettingBtnClick("sound");  // no impulse any more
    EXPECT_EQ(hapticCount(), hap + 2);
    EXPECT_EQ(prefs().getInt("vibrate", -1), stored);  // in memory only until the app pauses
    // Pausing is what writes the flags to the prefs: vibrate as 1 and haptic as 0.
    app_->pause(true);
    EXPECT_EQ(prefs().getInt("vibrate", -1), 1);
    EXPECT_EQ(prefs().getInt("haptic", -1), 0);
}

TEST_F(SettingsScreen, MusicFollowsTheSwitchOnThePlayScreen) {
    startOn("Play");
    Audio& a = app_->audio();
    SettingUI& s = open();
    ASSERT_FALSE(GS::Inst->isMusic());
    s.OnSettingBtnClick("music");
    EXPECT_TRUE(GS::Inst->isMusic());
    EXPECT_TRUE(s.musicOnOff->activeSelf());
    EXPECT_TRUE(a.musicPlaying());
    EXPECT_FALSE(a.musicMuted());
    // Switching off is checked as a mute, not as a stop of the track.
    s.OnSettingBtnClick("music");
    EXPECT_TRUE(a.musicMuted());
    EXPECT_FALSE(s.musicOnOff->activeSelf());
}

TEST_F(SettingsScreen, OnTheLobbyMusicFollowsTheSwitchAtOnce) {
    startOn("Dashboard");
    Audio& a = app_->audio();
    ASSERT_TRUE(a.musicMuted());  // the lobby muted it: music is off on a fresh install
    SettingUI& s = open();
    s.OnSettingBtnClick("music");
    EXPECT_TRUE(a.musicPlaying());
    EXPECT_FALSE(a.musicMuted());
    s.OnSettingBtnClick("music");
    EXPECT_TRUE(a.musicMuted());
}

TEST_F(SettingsScreen, TheBannerComesBackOnlyOnThePlayScreenBeforeTheAdvert) {
    for (const char* screen : {"Dashboard", "Play"}) {
        SCOPED_TRACE(screen);
        startOn(screen);
        // The history is static and outlives an app, so the first screen's entries would otherwise
        // be counted for the second.
        CloseAdvert::ClearHistory();
        // A roll of 40 gives the plain interstitial on both screens, so the banner entry is the
        // one difference between them.
        draws_.percentAfter = 40;
        SettingUI& s = open();
        closeAndSettle(s);
        std::vector<std::string> want = {"settings:bannerHidden"};
        if (std::string(screen) == "Play") want.push_back("settings:banner");
        want.push_back("settings:interstitial");
        EXPECT_EQ(CloseAdvert::History(), want);
        // Dropped here because startOn() assigns straight over app_, which would build the next
        // app while this one still exists.
        app_.reset();
    }
}

TEST_F(SettingsScreen, TheCloseRollFollowsDxProb) {
    startOn("Dashboard");
    prefs().setInt("dxProb", 60);
    struct Case {
        int r;
        const char* want;
    } cases[] = {{0, "interstitialOnly"}, {30, "interstitialOnly"}, {31, "interstitial"},
                 {60, "interstitial"},    {61, "none"},             {99, "none"}};
    // With dxProb at 60 the rolls pair up around the edges: 30 is the last for interstitialOnly,
    // 31 and 60 enclose interstitial, and 61 is the first that shows nothing.
    for (const Case& c : cases) {
        CloseAdvert::ClearHistory();
        // Set before the close, since closing the pop-up makes the roll.
        draws_.percentAfter = c.r;
        SettingUI& s = open();
        closeAndSettle(s);
        ASSERT_FALSE(CloseAdvert::History().empty());
        EXPECT_EQ(CloseAdvert::History().back(), std::string("settings:") + c.want) << "r = " << c.r;
    }
}

TEST_F(SettingsScreen, CloseTwiceClosesOnceAndThePagesOpenAsChildren) {
    startOn("Dashboard");
    CloseAdvert::ClearHistory();
    // A roll of 99 shows no advert, so the history ends in one "none" for each roll made.
    draws_.percentAfter = 99;
    SettingUI& s = open();
    s.OnSettingBtnClick("privacy");
    Object* web = s.object().findChild("WebViewUI");
    ASSERT_TRUE(web);
    s.OnSettingBtnClick("help");
    EXPECT_TRUE(s.object().findChild("HelpUI"));
    s.OnSettingBtnClick("close");
    // No frame has run since the first close, so the pop-up still exists. The second call must not
    // roll again.
    s.OnSettingBtnClick("close");
    app_->advance(0.5);
    EXPECT_EQ(SettingUI::Inst, nullptr);
    // One entry from opening and one from closing. A second roll would add another, and on the
    // lobby no banner entry comes between them.
    EXPECT_EQ(CloseAdvert::History(), (std::vector<std::string>{"settings:bannerHidden", "settings:none"}));
}

}  // namespace
