// Shared random generator: the same seed gives the same game on every build, and every range
// stays inside its bounds.
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace platform {
namespace {

// Seeded generators make the checks repeatable: the same seed has to yield the same numbers,
// whether it is given to the constructor or to seed(). Local Random objects cover seeding, pinned
// draws and bounds, while the last test uses the generator behind rng(), which keeps its state
// between calls and is therefore seeded before both draws. Integer ranges leave out their upper
// end, float ranges are checked with both ends allowed.
TEST(RandomTest, SameSeedSameSequenceAcrossInstancesAndReseeding) {
    Random a(12345);
    Random b(999);
    b.seed(12345);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(a.range(0, 36), b.range(0, 36));
        ASSERT_EQ(a.range(-1.5f, 2.5f), b.range(-1.5f, 2.5f));
        ASSERT_EQ(a.value(), b.value());
    }
    EXPECT_EQ(b.seedValue(), 12345u);
}

TEST(RandomTest, MappingIsPinned) {
    // Replays recorded with --seed depend on these exact draws; a change of mapping breaks them.
    Random r(7);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(r.range(0, 36));
    EXPECT_EQ(draws, (std::vector<int>{27, 6, 6, 30, 25, 24, 33, 10}));
}

TEST(RandomTest, IntegerRangesStayInBounds) {
    struct Case {
        // Where min < max, expectHigh is max - 1; an empty or reversed range must give min, so {7,
        // 3} expects 7 on each draw.
        int min, max, expectLow, expectHigh;
    };
    const Case cases[] = {
        {0, 1, 0, 0},
        {5, 5, 5, 5},
        {7, 3, 7, 7},
        {-3, 3, -3, 2},
        {0, 36, 0, 35},
        {INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1},
        {INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX - 1},
    };
    Random r(1);
    for (const Case& c : cases) {
        for (int i = 0; i < 500; ++i) {
            int v = r.range(c.min, c.max);
            ASSERT_GE(v, c.expectLow) << c.min << ".." << c.max;
            ASSERT_LE(v, c.expectHigh) << c.min << ".." << c.max;
        }
    }
}

TEST(RandomTest, SmallRangeHitsEveryValue) {
    Random r(3);
    std::set<int> seen;
    // The upper end 2 is left out, which leaves four possible values.
    for (int i = 0; i < 400; ++i) seen.insert(r.range(-2, 2));
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1}));
}

TEST(RandomTest, FloatRangesAndValue) {
    struct Case {
        float min, max;
    };
    const Case cases[] = {{0.f, 1.f}, {2.f, 2.f}, {-10.f, 10.f}, {1.f, 1.5f}, {3.f, 1.f}};
    Random r(5);
    for (const Case& c : cases) {
        // The case {3, 1} is reversed, so the bounds are sorted to 1 and 3 before checking.
        float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        for (int i = 0; i < 1000; ++i) {
            float v = r.range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        float v = r.value();
        ASSERT_GE(v, 0.f);
        // Unlike the float ranges above, value() must stay strictly below its upper end.
        ASSERT_LT(v, 1.f);
    }
}

TEST(RandomTest, SharedInstanceIsOneGenerator) {
    rng().seed(42);
    int first = rng().range(0, 1000000);
    rng().seed(42);
    EXPECT_EQ(rng().range(0, 1000000), first);
    EXPECT_EQ(&rng(), &rng());
}

}  // namespace
}  // namespace platform
