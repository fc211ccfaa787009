// The real binary: a new user opens free keys, watches a rewarded video to its end, sees the keys
// counted, quits, and finds them kept in the next run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "driven.h"

namespace {

namespace fs = std::filesystem;
using mirel::e2e::Driven;

TEST(RewardedVideo, KeysFromAWatchedVideoArePaidAndKept) {
    // The process id in the name keeps parallel runs apart, and clearing the folder first makes
    // the program start as a new user, which the balance of 50 below relies on.
    fs::path dir = fs::temp_directory_path() / ("mirel-video-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Declared outside the block because the second run compares its balance with it.
    int64_t paid = 0;
    {
        Driven app({MIREL_BINARY, "--headless", "--script", "-", "--seed", "9", "--data-dir", dir.string()});
        ASSERT_TRUE(app.ok("wait 3.5"));
        ASSERT_TRUE(app.ok("press gcancel"));
        ASSERT_TRUE(app.ok("wait 0.6"));
        ASSERT_TRUE(app.ok("press freechip"));
        ASSERT_TRUE(app.ok("wait 1"));
        bool ready = false;
        // Up to 40 checks with half a second of waiting after each miss, so the video gets about
        // 20 seconds to load; the loop ends at the first check that finds it.
        for (int i = 0; i < 40 && !ready; ++i) {
            ready = app.send("state")["result"]["ads"]["isRewardAdAvailable"].get<bool>();
            if (!ready) {
                ASSERT_TRUE(app.ok("wait 0.5"));
            }
        }
        ASSERT_TRUE(ready) << "no rewarded video loaded";
        ASSERT_TRUE(app.ok("press free"));
        // The advert must be closable by now, since the press on close below depends on it.
        ASSERT_TRUE(app.ok("wait 15.5"));
        platform::Json open = app.send("state")["result"]["ads"]["open"];
        ASSERT_EQ(open.size(), 1u);
        EXPECT_TRUE(open[0]["closable"].get<bool>());
        ASSERT_TRUE(app.ok("press close"));
        ASSERT_TRUE(app.ok("wait 0.5"));
        platform::Json s = app.send("state")["result"];
        // A new user holds 50 keys, so the reward is whatever lies above that: a balance of 57
        // gives 7, inside the accepted 1 to 9.
        paid = s["chip"].get<int64_t>() - 50;
        EXPECT_GE(paid, 1);
        EXPECT_LE(paid, 9);
        ASSERT_EQ(s["alerts"].size(), 1u);
        EXPECT_EQ(s["alerts"][0]["title"], "Rewarded");
        // One call means the reward was handed over once for the one video watched.
        EXPECT_EQ(s["ads"]["receiverCalls"], 1);
        app.send("quit");
        EXPECT_EQ(app.finish(), 0);
    }
    {
        // The same data folder without clearing it, so the balance can only come from what the
        // first run saved.
        Driven again({MIREL_BINARY, "--headless", "--script", "-", "--data-dir", dir.string()});
        EXPECT_EQ(again.send("state")["result"]["chip"].get<int64_t>(), 50 + paid);
        again.send("quit");
        EXPECT_EQ(again.finish(), 0);
    }
    fs::remove_all(dir);
}

}  // namespace
