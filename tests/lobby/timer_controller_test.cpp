// The remembered answers expire by calendar days from "rateDate".
#include "lobby/timer_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "../scoped_env.h"

namespace {

using namespace platform;
using namespace std::chrono;

TEST(TimerControllerExpiry, AnswersExpireByCalendarDays) {
    // The stored dates carry no zone and the clock below is set in UTC, so the zone is pinned to
    // keep day boundaries the same on every machine.
    mirel::testing::ScopedEnv utc("TZ", "UTC");
    auto path = std::filesystem::temp_directory_path() / ("mirel-expiry-" + std::to_string(::getpid()) + ".db");
    struct Case {
        const char* rateDate;
        bool playgamesKept, rateKept;
    };
    // Today is 2026-06-15 09:00.
    const Case cases[] = {
        {"2026-06-15 08:00:00", true, true},    // earlier today
        {"2026-06-11 23:59:00", false, true},   // 4 days
        {"2026-06-08 10:00:00", false, true},   // 7 days
        {"2026-06-07 10:00:00", false, false},  // 8 days
        {"not a date", false, false},           // counts as the earliest date
    };
    // Nine in the morning separates calendar days from elapsed time: 2026-06-07 10:00 is only 7
    // days 23 hours back, yet counts as 8 days and drops both answers.
    setNowOverride(WallClock::time_point(sys_days{2026y / 6 / 15} + hours(9)));
    // A failed ASSERT_TRUE returns from the test early, so a guard restores the real clock.
    mirel::testing::OnExit realClock([] { setNowOverride(std::nullopt); });
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        ASSERT_TRUE(prefs().open(path));
        prefs().setString("rateDate", c.rateDate);
        prefs().setInt("rate", 1);
        prefs().setInt("playgames", 1);
        prefs().save();
        // A new engine and component for each case, since the check belongs to the first showing.
        Engine e;
        e.screenRoot().createChild("Lobby").addComponent<TimerController>();
        e.step(kFrameSeconds);  // the check runs when first shown
        EXPECT_EQ(prefs().hasKey("playgames"), c.playgamesKept) << c.rateDate;
        EXPECT_EQ(prefs().hasKey("rate"), c.rateKept) << c.rateDate;
        // The date goes with "rate", not with "playgames": at 4 days it must stay to time the
        // remaining answer.
        EXPECT_EQ(prefs().hasKey("rateDate"), c.rateKept) << c.rateDate;
        prefs().close();
    }
    std::filesystem::remove(path);
}

TEST(TimerControllerExpiry, NothingHappensWithoutRateDate) {
    auto path = std::filesystem::temp_directory_path() / ("mirel-expiry2-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path);
    ASSERT_TRUE(prefs().open(path));
    prefs().setInt("playgames", 1);
    prefs().save();
    TimerController t;
    t.CheckExpiry();
    // A missing date differs from an unreadable one, which drops both answers.
    EXPECT_TRUE(prefs().hasKey("playgames"));
    prefs().close();
    std::filesystem::remove(path);
}

}  // namespace
