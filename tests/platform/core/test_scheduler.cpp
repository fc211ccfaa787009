// The scheduler's slot storage and its inline callables: a cancelled call's slot is reused
// without the new call running at the old one's time, ids of finished calls stay finished, and
// captures of every size and kind are kept, moved and released as a std::function would.
#include "platform/core/scheduler.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/small_function.h"

namespace platform {
namespace {

TEST(SchedulerSlots, ReusedSlotsKeepEachCallToItsOwnTime) {
    Clock clock;
    Scheduler s;
    std::vector<std::string> ran;
    auto a = s.at(TimeBase::Game, 1.0, [&] { ran.push_back("a"); });
    s.cancel(a);
    EXPECT_FALSE(s.pending(a));
    // b takes a's slot; a's entry still waits in the queue for t = 1.
    auto b = s.at(TimeBase::Game, 2.0, [&] { ran.push_back("b"); });
    EXPECT_NE(a, b);
    EXPECT_TRUE(s.pending(b));
    EXPECT_FALSE(s.pending(a));
    s.cancel(a);  // cancelling a stale id leaves b alone
    EXPECT_TRUE(s.pending(b));
    EXPECT_EQ(s.size(), 1u);

    clock.advance(1.0, 60);
    s.run(clock);
    EXPECT_TRUE(ran.empty());
    EXPECT_NEAR(s.realSecondsUntilNext(clock), 1.0, 1e-9);
    clock.advance(1.0, 60);
    s.run(clock);
    EXPECT_EQ(ran, (std::vector<std::string>{"b"}));
    EXPECT_FALSE(s.pending(b));
    EXPECT_EQ(s.size(), 0u);
    EXPECT_LT(s.realSecondsUntilNext(clock), 0);
}

TEST(SchedulerSlots, TheIdZeroNamesNoCall) {
    // Callers keep 0 for "no call scheduled" and cancel it freely, also while slot 0 is free.
    Clock clock;
    Scheduler s;
    s.cancel(s.at(TimeBase::Game, 0.0, [] {}));
    EXPECT_FALSE(s.pending(0));
    s.cancel(0);
    s.cancel(0);
    EXPECT_EQ(s.size(), 0u);
    int ran = 0;
    s.at(TimeBase::Game, 0.0, [&] { ran += 1; });
    s.at(TimeBase::Game, 0.0, [&] { ran += 10; });  // each in a slot of its own
    EXPECT_EQ(s.size(), 2u);
    s.run(clock);
    EXPECT_EQ(ran, 11);
}

TEST(SchedulerSlots, ACallMayScheduleAndCancelWhileItRuns) {
    Clock clock;
    Scheduler s;
    std::vector<int> ran;
    Scheduler::TaskId victim = 0;
    s.at(TimeBase::Game, 0.0, [&] {
        ran.push_back(1);
        s.cancel(victim);
        // Enough new calls to grow the slot storage under the running one.
        for (int i = 0; i < 100; ++i)
            s.at(TimeBase::Game, 0.0, [&ran, i] { ran.push_back(100 + i); });
    });
    victim = s.at(TimeBase::Game, 0.0, [&] { ran.push_back(2); });
    s.run(clock);
    EXPECT_EQ(ran, (std::vector<int>{1}));  // scheduled during the pass: the next one
    ran.clear();
    s.run(clock);
    ASSERT_EQ(ran.size(), 100u);
    EXPECT_EQ(ran.front(), 100);
    EXPECT_EQ(ran.back(), 199);
}

TEST(SmallFunctionTest, InlineAndHeapCapturesAreCalledMovedAndReleased) {
    auto token = std::make_shared<int>(0);
    std::array<char, 200> big{};
    big[199] = 'x';
    int calls = 0;
    {
        SmallFunction small([token, &calls] { ++calls, ++*token; });
        SmallFunction large([token, big, &calls] { calls += big[199] == 'x' ? 10 : 0; });
        auto owned = std::make_unique<int>(5);
        SmallFunction moveOnly([p = std::move(owned), &calls] { calls += *p * 100; });
        EXPECT_EQ(token.use_count(), 3);
        small();
        large();
        moveOnly();
        SmallFunction moved = std::move(large);
        EXPECT_FALSE(large);
        ASSERT_TRUE(moved);
        moved();
        small = std::move(moved);  // the old small one is released
        EXPECT_EQ(token.use_count(), 2);
        small();
        std::function<void()> fromStd = [&calls] { calls += 1000; };
        SmallFunction wrapped(fromStd);
        wrapped();
    }
    EXPECT_EQ(calls, 1 + 10 + 500 + 10 + 10 + 1000);
    EXPECT_EQ(*token, 1);
    EXPECT_EQ(token.use_count(), 1);  // every capture released
}

}  // namespace
}  // namespace platform
