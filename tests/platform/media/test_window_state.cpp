// Where the window opens: the remembered state against this run's displays (a table of cases),
// and the state's round trip through the preference store.
#include "platform/media/window_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/core/prefs_store.h"

namespace platform {

// Failures name the window, not its bytes (found by argument lookup, so beside the type).
void PrintTo(const WindowState& s, std::ostream* o) {
    *o << s.rect.w << "x" << s.rect.h << " at " << s.rect.x << "," << s.rect.y
       << (s.fullscreen ? " fullscreen" : "");
}

namespace {

struct PlaceCase {
    const char* name;
    std::optional<WindowState> remembered;
    std::vector<DesktopRect> displays;  // usable areas, the primary first
    WindowState want;
};

const DesktopRect kLaptop{0, 0, 1920, 1080};
const DesktopRect kRightMonitor{1920, 0, 2560, 1440};

void PrintTo(const PlaceCase& c, std::ostream* o) {
    *o << c.name;
}

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, OpensWhereTheDisplaysAllow) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(placeWindow(c.remembered, c.displays, 1280, 720), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        PlaceCase{"NothingRemembered", std::nullopt, {kLaptop}, {{320, 180, 1280, 720}, false}},
        PlaceCase{"KeptAsItWas",
                  WindowState{{100, 50, 1000, 600}, false},
                  {kLaptop},
                  {{100, 50, 1000, 600}, false}},
        PlaceCase{"OnTheSecondDisplay",
                  WindowState{{2500, 300, 1600, 900}, true},
                  {kLaptop, kRightMonitor},
                  {{2500, 300, 1600, 900}, true}},
        PlaceCase{"HangingOverAnEdgeIsMovedOn",
                  WindowState{{1300, 700, 1000, 600}, false},
                  {kLaptop},
                  {{920, 480, 1000, 600}, false}},
        // The second display is gone: the default on the primary one, still fullscreen.
        PlaceCase{"DisplayGone",
                  WindowState{{2500, 300, 1600, 900}, true},
                  {kLaptop},
                  {{320, 180, 1280, 720}, true}},
        PlaceCase{"LargerThanTheDisplayNow",
                  WindowState{{0, 0, 2400, 1300}, false},
                  {kLaptop},
                  {{320, 180, 1280, 720}, false}},
        PlaceCase{"DamagedSize",
                  WindowState{{10, 10, 0, -5}, false},
                  {kLaptop},
                  {{320, 180, 1280, 720}, false}},
        PlaceCase{"DamagedPositionNearTheIntLimits",
                  WindowState{{2147483000, 2147483000, 1000, 600}, false},
                  {kLaptop},
                  {{320, 180, 1280, 720}, false}},
        // A primary display smaller than the canvas: the default shrinks to fit, centred, but
        // not below the smallest window.
        PlaceCase{"SmallPrimaryDisplay",
                  std::nullopt,
                  {DesktopRect{0, 0, 1024, 600}},
                  {{32, 30, 960, 540}, false}},
        PlaceCase{"PrimaryNotAtTheOrigin",
                  std::nullopt,
                  {DesktopRect{1920, 0, 1920, 1080}, kLaptop},
                  {{2240, 180, 1280, 720}, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowStateStore, RoundTripsAndIsAbsentUntilWhollyStored) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("mirel-window-state-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path);
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(path));
        EXPECT_FALSE(loadWindowState(store));
        saveWindowState(store, {{-40, 25, 1024, 576}, true});
        ASSERT_TRUE(store.save());
    }
    PrefsStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(loadWindowState(store), (WindowState{{-40, 25, 1024, 576}, true}));
    store.deleteKey(kWindowHeightKey);  // half a state is no state
    EXPECT_FALSE(loadWindowState(store));
    store.close();
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
}

}  // namespace
}  // namespace platform
