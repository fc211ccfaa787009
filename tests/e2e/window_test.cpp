// The real program in a real window on a private X server (Xvfb), resized away from 1280x720 and
// clicked with xdotool where a button is drawn. The button's place comes from a headless run of
// the same build (`tree`); the click must reach that button, which the test reads back from the
// preference store after the window has quit. Skips when Xvfb or xdotool cannot run here.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driven.h"
#include "platform/core/json.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using mirel::e2e::Driven;
using mirel::e2e::PrivateXServer;
using mirel::e2e::runCommand;
using mirel::e2e::waitFor;

std::optional<platform::Json> findByCommand(const platform::Json& node, const std::string& word) {
    if (!node.is_object()) return std::nullopt;
    if (node.value("command", "") == word && node.value("active", false)) return node;
    if (node.contains("children"))
        for (auto& c : node["children"])
            if (auto hit = findByCommand(c, word)) return hit;
    return std::nullopt;
}

struct WindowCase {
    int width, height;
    std::string word;    // the consent form's button to click
    std::string answer;  // what the store then holds under consent_answer
};

class RealWindow : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        if (runCommand("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        x_ = std::make_unique<PrivateXServer>();
        if (x_->display().empty())
            GTEST_SKIP() << "Xvfb cannot start here; the window path is not tested";
        dir_ = fs::temp_directory_path() / ("mirel-window-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(GetParam().width));
        fs::remove_all(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string xdotool(const std::string& args) {
        return runCommand("DISPLAY=" + x_->display() + " xdotool " + args + " 2>/dev/null");
    }
    std::string logText() {
        return mirel::e2e::readText((dir_ / "window" / "cache" / "mirel.log").string());
    }

    std::unique_ptr<PrivateXServer> x_;
    fs::path dir_;
};

TEST_P(RealWindow, AClickWhereAButtonIsDrawnRunsItsCommand) {
    const WindowCase& c = GetParam();

    // Where the button is drawn on the 1280x720 logical canvas: a headless run of a fresh
    // install shows the same consent form over the lobby once the configuration's headless
    // overrides (which skip the form) are left out.
    fs::path config = dir_ / "config";
    fs::create_directories(config);
    fs::copy(fs::path(MIREL_BINARY).parent_path() / "config", config, fs::copy_options::recursive);
    {
        auto ads = platform::parseJson(mirel::e2e::readText((config / "ads.json").string()));
        ASSERT_TRUE(ads && ads->is_object());
        ads->erase("headless");
        // Over the splash, as the form used to come: its "form shown" line is then followed by
        // the offline adverts' warnings, which flush the log file this test reads.
        (*ads)["consent"].erase("holdOnScreen");
        std::ofstream(config / "ads.json", std::ios::trunc) << ads->dump();
    }
    platform::Json rect;
    {
        Driven headless({MIREL_BINARY, "--headless", "--script", "-", "--offline", "--config",
                         (config / "mirel.json").string(), "--data-dir",
                         (dir_ / "headless").string()});
        for (int i = 0; i < 40 && rect.is_null(); ++i) {
            ASSERT_TRUE(headless.ok("wait 0.25"));
            platform::Json tree = headless.send("tree")["result"];
            for (auto& root : tree)
                if (auto b = findByCommand(root, c.word)) rect = (*b)["rect"];
        }
        headless.ok("quit");
    }
    ASSERT_TRUE(rect.is_array()) << "no '" << c.word << "' button on screen headless";
    const double cx = rect[0].get<double>() + rect[2].get<double>() / 2;
    const double cy = rect[1].get<double>() + rect[3].get<double>() / 2;

    // The window on the private display. The X and D-Bus client libraries a window brings in
    // keep a few allocations until exit, so the leak check is left to the headless runs.
    Driven window(
        {MIREL_BINARY, "--offline", "--config", (config / "mirel.json").string(), "--data-dir",
         (dir_ / "window").string()},
        {"DISPLAY=" + x_->display(), "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    // A step that fails must not leave the window running: Driven waits for it to end.
    struct StopOnExit {
        pid_t pid;
        ~StopOnExit() {
            if (pid > 0) ::kill(pid, SIGTERM);
        }
    } stop{window.pid()};
    std::string id;
    ASSERT_TRUE(waitFor(20, [&] { return !(id = xdotool("search --name '^Mirel$'")).empty(); }))
        << "no window";
    id = id.substr(0, id.find('\n'));
    xdotool("windowsize " + id + " " + std::to_string(c.width) + " " + std::to_string(c.height));
    const std::string wanted = std::to_string(c.width) + "x" + std::to_string(c.height);
    ASSERT_TRUE(waitFor(
        10, [&] { return xdotool("getwindowgeometry " + id).find(wanted) != std::string::npos; }));
    ASSERT_TRUE(waitFor(20, [&] {
        return logText().find("consent: form shown") != std::string::npos;
    })) << logText();
    // The form grows in over 0.25 s of real time; the resize is applied on the next frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));

    // The logical canvas is scaled uniformly to fit and centred (letterboxed).
    const double scale = std::min(c.width / 1280.0, c.height / 720.0);
    const int wx = int((c.width - 1280 * scale) / 2 + cx * scale);
    const int wy = int((c.height - 720 * scale) / 2 + cy * scale);
    xdotool("mousemove --window " + id + " " + std::to_string(wx) + " " + std::to_string(wy) +
            " click 1");
    const std::string answered = "consent: the user answered " + c.answer;
    EXPECT_TRUE(waitFor(10, [&] { return logText().find(answered) != std::string::npos; }))
        << "the click at window (" << wx << ", " << wy << ") for logical (" << cx << ", " << cy
        << ") did not reach '" << c.word << "'";

    ::kill(window.pid(), SIGTERM);
    stop.pid = -1;
    EXPECT_EQ(window.finish(), 0);
    EXPECT_EQ(runCommand(std::string(MIREL_BINARY) + " --data-dir " + (dir_ / "window").string() +
                         " prefs get consent_answer 2>/dev/null"),
              c.answer);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealWindow,
                         ::testing::Values(WindowCase{1000, 900, "accept", "accepted"},
                                           WindowCase{1920, 1080, "decline", "declined"}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
