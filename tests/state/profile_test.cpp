// The keys' one place of change: the count stays within its bounds whatever is added, the
// change and its reason reach the diagnostic log, and the record is on disk at once.
#include "state/profile.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/prefs_store.h"

namespace {

using namespace platform;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

class ProfileKeys : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove(path_);
        ASSERT_TRUE(prefs().open(path_));
    }
    void TearDown() override {
        prefs().close();
        std::filesystem::remove(path_);
    }
    // What a fresh store on the same file reads: what was saved, not only staged.
    std::string storedKeys() const {
        PrefsStore other;
        EXPECT_TRUE(other.open(path_));
        return other.getString("chip", "none");
    }
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("mirel-keys-" + std::to_string(::getpid()) + ".db");
};

TEST_F(ProfileKeys, AddKeysClampsSavesAndLogsTheReason) {
    struct Case {
        int64_t start, n, after, made;
        const char* log;  // the line addKeys writes
    };
    const Case cases[] = {
        {10, 2, 12, 2, "[info] keys: +2 (game won); 12 now"},
        {1, -1, 0, -1, "[info] keys: -1 (game won); 0 now"},
        {0, 0, 0, 0, "[info] keys: +0 (game won); 0 now"},
        {3, -5, 0, -3, "[info] keys: -5 asked, -3 made (game won); 0 now"},
        {kMax - 1, 5, kMax, 1,
         "[info] keys: +5 asked, +1 made (game won); 9223372036854775807 now"},
        {7, kMin, 0, -7, "[info] keys: -9223372036854775808 asked, -7 made (game won); 0 now"},
        {-4, 1, 0, 4, "[info] keys: +1 asked, +4 made (game won); 0 now"},  // a damaged count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.n));
        Profile p;
        p.reset(c.start);
        clearRecentLogLines();
        EXPECT_EQ(p.addKeys(c.n, "game won"), c.made);
        EXPECT_EQ(p.keys(), c.after);
        EXPECT_EQ(p.data().myInfo->chip, c.after);  // the record the seats share
        EXPECT_EQ(recentLogLines(1), std::vector<std::string>{c.log});
        EXPECT_EQ(storedKeys(), std::to_string(c.after));
    }
}

TEST_F(ProfileKeys, SetKeysGoesThroughAddKeys) {
    Profile p;
    p.reset(50);
    clearRecentLogLines();
    EXPECT_EQ(p.setKeys(8, "simulation refill"), -42);
    EXPECT_EQ(recentLogLines(1),
              std::vector<std::string>{"[info] keys: -42 (simulation refill); 8 now"});
    EXPECT_EQ(storedKeys(), "8");
}

}  // namespace
