// The real program's window on a private X server: F11 and Alt+Enter toggle desktop
// fullscreen and back to the window as it was; the size, place and fullscreen state are kept
// across runs; a remembered place that no display shows any more opens the default window on
// the primary display. The window is moved, resized and keyed with xdotool and measured with it,
// under a window manager as on a desktop. Skips when Xvfb, openbox or xdotool cannot run here.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;
using mirel::e2e::waitFor;

struct Geometry {
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Geometry& g) {
    return o << g.w << "x" << g.h << " at " << g.x << "," << g.y;
}

const Geometry kFullscreen{0, 0, 2000, 1200};  // the whole private screen

class WindowState : public mirel::e2e::ProgramWindowTest {
protected:
    void SetUp() override {
        startDisplay("mirel-window-state");
        if (IsSkipped()) return;
        // The consent form would only cover the lobby; it has no part in this test.
        prefs("set consent_answer accepted");
    }
    Geometry geometry(const std::string& id) {
        auto of = [&](const std::string& window) {
            Geometry g;
            const std::string text = xdotool("getwindowgeometry " + window);
            const auto pos = text.find("Position:"), size = text.find("Geometry:");
            if (pos == std::string::npos || size == std::string::npos) return g;
            std::sscanf(text.c_str() + pos, "Position: %d,%d", &g.x, &g.y);
            std::sscanf(text.c_str() + size, "Geometry: %dx%d", &g.w, &g.h);
            return g;
        };
        Geometry g = of(id);
        if (g.w >= 0) return g;
        // On a loaded machine the first window found by the name can be gone by now: the
        // program's window is looked up again.
        const std::string again = xdotool("search --name '^Mirel$'");
        return again.empty() ? g : of(again.substr(0, again.find('\n')));
    }
    ::testing::AssertionResult becomes(const std::string& id, Geometry want) {
        if (waitFor(10, [&] { return geometry(id) == want; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "window is " << geometry(id) << ", not " << want;
    }
};

TEST_F(WindowState, FullscreenTogglesAndTheWindowIsRememberedAcrossRuns) {
    std::string id = start();
    ASSERT_FALSE(id.empty()) << "no window";
    xdotool("windowsize " + id + " 1000 600");
    xdotool("windowmove " + id + " 150 120");
    Geometry placed;
    ASSERT_TRUE(waitFor(10,
                        [&] {
                            placed = geometry(id);
                            return placed.w == 1000 && placed.h == 600 && placed.x >= 150 &&
                                   placed.x < 200;
                        }))
        << "the window is " << geometry(id);

    key(id, "F11");
    EXPECT_TRUE(becomes(id, kFullscreen));
    key(id, "alt+Return");
    EXPECT_TRUE(becomes(id, placed)) << "leaving fullscreen restores the window";
    key(id, "F11");
    EXPECT_TRUE(becomes(id, kFullscreen));
    EXPECT_EQ(stop(), 0);
    // Fullscreen at the end, with the window it came from.
    EXPECT_EQ(prefs("get windowFullscreen"), "1");
    EXPECT_EQ(prefs("get windowWidth") + "x" + prefs("get windowHeight"), "1000x600");

    // The next run opens fullscreen, and F11 gives back the window of the last run, in the
    // same place (not shifted by the frame the window manager adds).
    id = start();
    ASSERT_FALSE(id.empty()) << "no window on the second run";
    EXPECT_TRUE(becomes(id, kFullscreen));
    key(id, "F11");
    EXPECT_TRUE(becomes(id, placed));
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(prefs("get windowFullscreen"), "0");

    id = start();
    ASSERT_FALSE(id.empty()) << "no window on the third run";
    EXPECT_TRUE(becomes(id, placed));
    EXPECT_EQ(stop(), 0);
}

TEST_F(WindowState, APlaceNoDisplayShowsOpensTheDefaultWindowOnThePrimaryDisplay) {
    // Left by a run on a second display to the right, which is gone now.
    for (const char* kv : {"windowX 2600", "windowY 300", "windowWidth 1000", "windowHeight 600",
                           "windowFullscreen 0"})
        prefs(std::string("set ") + kv + " --int");
    const std::string id = start();
    ASSERT_FALSE(id.empty()) << "no window";
    // 1280x720 centred on the 2000x1200 screen: its corner at 360,240, the client area inside
    // the frame the window manager adds.
    Geometry g;
    EXPECT_TRUE(waitFor(10,
                        [&] {
                            g = geometry(id);
                            return g.w == 1280 && g.h == 720 && g.x >= 360 && g.x < 380 &&
                                   g.y >= 240 && g.y < 290;
                        }))
        << "the window is " << g;
    EXPECT_EQ(stop(), 0);
    const std::string log = mirel::e2e::readText((dir_ / "cache" / "mirel.log").string());
    EXPECT_NE(log.find("fits no display now"), std::string::npos) << log;
}

}  // namespace
