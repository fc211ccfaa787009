// Profile, statistics and settings across runs of the app in one data folder: the start-up
// counters by calendar day, unreadable stored values, the one-time migration of the older stored
// form, values beyond 32 bits, and which pauses store.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/app.h"
#include "app_fixture.h"
#include "../scoped_env.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "state/gs.h"

namespace {

using namespace platform;
using namespace std::chrono;

class Persistence : public ::testing::Test {
protected:
    void TearDown() override {
        app_.reset();
        setNowOverride(std::nullopt);
    }
    // One run of the app up to its first frame (the global state has loaded everything).
    void launch(sys_days day, int hour = 12) {
        app_.reset();
        setNowOverride(WallClock::time_point(day + hours(hour)));
        app_ = mirel::testing::makeHeadlessApp(dir_);
        ASSERT_TRUE(app_);
        app_->stepFrame();
        ASSERT_TRUE(GS::Inst);
    }
    void quit() {
        app_->quit();
        app_.reset();
    }
    std::vector<std::string> counters() const { return GS::Inst->liststr(); }

    // Calendar days are local days: fix the zone so that the cases mean the same everywhere.
    mirel::testing::ScopedEnv utc_{"TZ", "UTC"};
    mirel::testing::ScratchDir scratch_{"mirel-persist"};
    const std::filesystem::path dir_ = scratch_.path;
    std::unique_ptr<mirel::App> app_;
    const sys_days day1_ = sys_days{2026y / 3 / 10};
};

TEST_F(Persistence, StartUpCountersFollowTheCalendarDayOfTheFirstLaunch) {
    launch(day1_);
    EXPECT_EQ(counters(), (std::vector<std::string>{"no_of_first_time_users", "signup", "dau"}));
    EXPECT_EQ(GS::Inst->myProfile().myInfo->chip, 50);
    EXPECT_EQ(GS::Inst->myProfile().myInfo->username.rfind("Guest-", 0), 0u);
    quit();
    struct Case {
        sys_days day;
        int hour;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {day1_, 23, {"no_of_repeat_users"}},                 // same calendar day, later hour
        {day1_ + days(1), 0, {"no_of_repeat_users", "dau"}},  // just past midnight
        {day1_ + days(30), 9, {"no_of_repeat_users", "dau"}},
        {day1_ - days(2), 12, {"no_of_repeat_users"}},        // clock set back
    };
    for (const Case& c : cases) {
        launch(c.day, c.hour);
        EXPECT_EQ(counters(), c.want);
        quit();
    }
    // The first launch's date is kept.
    launch(day1_);
    EXPECT_EQ(prefs().getString("LaunchDate").substr(0, 10), "2026-03-10");
}

TEST_F(Persistence, ProfileAndStatisticsSurviveQuitAndBigChipCounts) {
    launch(day1_);
    GS::Inst->profile().setKeys(5'000'000'000LL, "test set-up");
    GS::Inst->profile().setUsername("Mila Hart");
    for (int i = 0; i < 7; ++i) GS::Inst->profile().countGame(RobotLevel::Classic, "standard");
    GS::Inst->settings().setMusic(true);
    quit();
    launch(day1_);
    EXPECT_EQ(GS::Inst->myProfile().myInfo->chip, 5'000'000'000LL);
    EXPECT_EQ(GS::Inst->myProfile().myInfo->username, "Mila Hart");
    EXPECT_EQ(GS::Inst->myProfile().statistics.soloGamePlay, 7);
    EXPECT_TRUE(GS::Inst->isMusic());
}

TEST_F(Persistence, UnreadableChipsLoadAsZeroAndALaunchDateThatCannotBeReadCountsADay) {
    launch(day1_);
    quit();
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(dir_ / "data" / "prefs.db"));
        store.setString("chip", "12abc");
        store.setString("LaunchDate", "yesterday-ish");
        ASSERT_TRUE(store.save());
    }
    launch(day1_);
    EXPECT_EQ(GS::Inst->myProfile().myInfo->chip, 0);
    EXPECT_EQ(counters(), (std::vector<std::string>{"no_of_repeat_users", "dau"}));
}

TEST_F(Persistence, TheOlderStoredFormIsMigratedOnce) {
    launch(day1_);
    quit();
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(dir_ / "data" / "prefs.db"));
        store.setString("myProfile",
                        R"({"myInfo":{"userId":3,"username":"Old Name","profileUrl":"x","chip":77,"highestChip":90},)"
                        R"("statistics":{"soloGamePlay":12,"soloGameWon":5,"soloGameNil":1,"soloGameNilSuccess":0},)"
                        R"("RoboPlayerDetails":[{"userId":99,"username":"Kept Robot","chip":10}]})");
        ASSERT_TRUE(store.save());
    }
    launch(day1_);
    GS& g = *GS::Inst;
    EXPECT_FALSE(prefs().hasKey("myProfile"));
    EXPECT_EQ(g.myProfile().myInfo->username, "Old Name");
    EXPECT_EQ(g.myProfile().myInfo->chip, 77);
    EXPECT_EQ(g.myProfile().statistics.soloGamePlay, 12);
    EXPECT_EQ(prefs().getString("chip"), "77");
    // The migrated robot stays, with the configured roster after it.
    ASSERT_GT(g.myProfile().RoboPlayerDetails.size(), 1u);
    EXPECT_EQ(g.myProfile().RoboPlayerDetails.front()->username, "Kept Robot");
}

TEST_F(Persistence, APauseOnTheSplashStoresNothingAndElsewhereStoresEverything) {
    launch(day1_);
    ASSERT_EQ(app_->engine().currentScreen(), "Splash");
    GS::Inst->profile().setUsername("Paused Name");  // kept in memory until a pause
    app_->pause(true);
    app_->pause(false);
    EXPECT_NE(prefs().getString("username"), "Paused Name");
    app_->advance(3.5);  // the lobby
    ASSERT_NE(app_->engine().currentScreen(), "Splash");
    app_->pause(true);
    EXPECT_EQ(prefs().getString("username"), "Paused Name");
    // What a pause stored is on disk: a fresh store on the same file reads it.
    PrefsStore other;
    ASSERT_TRUE(other.open(dir_ / "data" / "prefs.db"));
    EXPECT_EQ(other.getString("username"), "Paused Name");
}

}  // namespace
