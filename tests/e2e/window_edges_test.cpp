// The real window's edges on a private X server under a window manager: the window shrinks no
// further than its minimum; in a window whose shape is not the canvas's the felt runs on into the
// bars beside or above the canvas without a seam, and a pop-up's dimming covers the bars too.
// Read from the window's own pixels (ImageMagick's import). Skips when Xvfb, openbox, xdotool or
// import cannot run here.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/image.h"
#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;
using mirel::e2e::runCommand;
using mirel::e2e::waitFor;

struct Mean {
    double r = 0, g = 0, b = 0;
};

// The mean colour of a rectangle of the picture.
Mean meanOf(const platform::Image& img, int x, int y, int w, int h) {
    Mean m;
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            const platform::Rgba8 p = img.pixel(i, j);
            m.r += p.r;
            m.g += p.g;
            m.b += p.b;
            ++n;
        }
    if (n > 0) m = {m.r / n, m.g / n, m.b / n};
    return m;
}

double largestDifference(const Mean& a, const Mean& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class WindowEdges : public mirel::e2e::ProgramWindowTest {
protected:
    void SetUp() override {
        startDisplay("mirel-window-edges", {"import"});
        if (IsSkipped()) return;
        // Nothing but the lobby: the consent is answered and the games-service invitation is
        // not due this run.
        prefs("set consent_answer accepted");
        prefs("set playgames_notify 1 --int");
    }
    std::string logText() { return mirel::e2e::readText((dir_ / "cache" / "mirel.log").string()); }
    void size(const std::string& id, int w, int h) {
        xdotool("windowsize " + id + " " + std::to_string(w) + " " + std::to_string(h));
    }
    std::pair<int, int> sizeOf(const std::string& id) {
        int w = -1, h = -1;
        const std::string text = xdotool("getwindowgeometry " + id);
        if (const auto at = text.find("Geometry:"); at != std::string::npos)
            std::sscanf(text.c_str() + at, "Geometry: %dx%d", &w, &h);
        return {w, h};
    }
    // The window's pixels now.
    std::shared_ptr<platform::Image> shoot(const std::string& id, const std::string& name) {
        const fs::path file = dir_ / (name + ".png");
        runCommand("DISPLAY=" + x_->display() + " import -window " + id + " png:" + file.string() +
                   " 2>/dev/null");
        return platform::Image::load(file.string());
    }
};

TEST_F(WindowEdges, TheWindowShrinksNoFurtherThanItsMinimum) {
    const std::string id = start();
    ASSERT_FALSE(id.empty()) << "no window";
    size(id, 400, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto [w, h] = sizeOf(id);
    EXPECT_GE(w, 960);
    EXPECT_GE(h, 540);
}

// A tall window (bars above and below the canvas) and a wide one (bars at the sides).
TEST_F(WindowEdges, TheFeltRunsOnIntoTheBarsAndAPopUpDimsThemToo) {
    const std::string id = start();
    ASSERT_FALSE(id.empty()) << "no window";
    ASSERT_TRUE(waitFor(30, [&] {
        return logText().find("screen 'Dashboard' loaded") != std::string::npos;
    })) << logText();
    struct Shape {
        int w, h;
    };
    for (const Shape s : {Shape{1000, 900}, Shape{1700, 720}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        size(id, s.w, s.h);
        ASSERT_TRUE(waitFor(10, [&] { return sizeOf(id) == std::make_pair(s.w, s.h); }))
            << sizeOf(id).first << "x" << sizeOf(id).second;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // Where the canvas lies: letterboxed, centred. Two strips across its lower or left
        // edge, one inside (felt there) and one in the bar.
        const double k = std::min(s.w / 1280.0, s.h / 720.0);
        const bool tall = s.h > 720 * k + 1;
        const int edge = tall ? int(s.h - (s.h - 720 * k) / 2) : int((s.w - 1280 * k) / 2);
        auto strips = [&](const platform::Image& img) {
            return tall ? std::make_pair(meanOf(img, s.w / 2 - 150, edge - 7, 300, 4),
                                         meanOf(img, s.w / 2 - 150, edge + 3, 300, 4))
                        : std::make_pair(meanOf(img, edge + 3, s.h / 2 - 40, 4, 80),
                                         meanOf(img, edge - 7, s.h / 2 - 40, 4, 80));
        };
        auto plain = shoot(id, "plain");
        ASSERT_TRUE(plain);
        ASSERT_EQ(plain->width(), s.w);
        const auto [inside, bar] = strips(*plain);
        EXPECT_GT(bar.g, bar.r + 8) << "the bar is not felt";
        EXPECT_GT(bar.g, 30);
        EXPECT_LT(largestDifference(inside, bar), 10) << "a seam at the canvas's edge";

        key(id, "Escape");  // the lobby asks whether to quit: a pop-up over everything
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        auto dimmed = shoot(id, "dimmed");
        ASSERT_TRUE(dimmed);
        const auto [dimInside, dimBar] = strips(*dimmed);
        EXPECT_LT(dimBar.g, bar.g * 0.7) << "the bar is not dimmed";
        EXPECT_GT(dimBar.g, bar.g * 0.3);
        EXPECT_LT(largestDifference(dimInside, dimBar), 10) << "a seam at the canvas's edge";
        key(id, "Escape");  // stays
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
    EXPECT_EQ(stop(), 0);
}

}  // namespace
