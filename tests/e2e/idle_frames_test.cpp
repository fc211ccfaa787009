// The draw-only-what-changed rule through the real program headless, frame by frame on the
// virtual clock (`fast off`): `state` counts the frames that would be drawn. A still lobby
// draws none; a pop-up growing open draws every frame of its 0.4 s growth, then none again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driven.h"

namespace {

namespace fs = std::filesystem;
using mirel::e2e::Driven;

TEST(IdleFrames, AStillLobbyDrawsNoFrameAndAGrowingPopUpDrawsEveryOne) {
    const fs::path data = fs::temp_directory_path() / ("mirel-idle-" + std::to_string(::getpid()));
    fs::remove_all(data);
    Driven app(
        {MIREL_BINARY, "--headless", "--script", "-", "--offline", "--data-dir", data.string()});
    auto drawn = [&] { return app.send("state")["result"]["frames"].value("drawn", -1); };
    ASSERT_TRUE(app.ok("fast off"));
    ASSERT_TRUE(app.ok("wait 6"));
    // The sign-in invitation of a first start, answered so the lobby is all that is left.
    ASSERT_TRUE(app.ok("press gcancel"));
    ASSERT_TRUE(app.ok("wait 2"));

    const int still = drawn();
    ASSERT_GT(still, 0);
    ASSERT_TRUE(app.ok("wait 3"));  // 180 frames with nothing moving
    EXPECT_EQ(drawn(), still);

    ASSERT_TRUE(app.ok("press setting"));
    ASSERT_TRUE(app.ok("wait 1"));
    const int opened = drawn();
    EXPECT_GE(opened - still, 24) << "every frame of the growth is drawn";
    ASSERT_TRUE(app.ok("wait 3"));
    EXPECT_EQ(drawn(), opened) << "an open pop-up that stands still draws nothing";
    EXPECT_TRUE(app.ok("quit"));
    EXPECT_EQ(app.finish(), 0);
    fs::remove_all(data);
}

}  // namespace
