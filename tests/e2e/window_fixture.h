// The fixture of the tests of the program's window under a window manager: a private X server
// with openbox, a data folder of the test's own, the program started in a window on it and
// stopped, its preference store set from outside, and xdotool on the display. Skips when Xvfb,
// openbox or xdotool cannot run here. Relies on driven.h and x_display.h.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driven.h"
#include "x_display.h"

namespace mirel::e2e {

class ProgramWindowTest : public ::testing::Test {
protected:
    // `name` names the data folder; `tools` are programs the test needs besides xdotool.
    void startDisplay(const std::string& name, const std::vector<std::string>& tools = {}) {
        std::vector<std::string> needed = tools;
        needed.push_back("xdotool");
        for (const std::string& tool : needed)
            if (runCommand("command -v " + tool).empty())
                GTEST_SKIP() << tool << " is not installed";
        x_ = std::make_unique<PrivateXServer>();
        if (x_->display().empty())
            GTEST_SKIP() << "Xvfb cannot start here; the window path is not tested";
        wm_ = std::make_unique<PrivateWindowManager>(x_->display());
        if (!wm_->running()) GTEST_SKIP() << "no window manager (openbox) runs here";
        dir_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override {
        if (window_) stop();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    std::string prefs(const std::string& args) {
        return runCommand(std::string(MIREL_BINARY) + " --data-dir " + dir_.string() + " prefs " +
                          args + " 2>/dev/null");
    }
    std::string xdotool(const std::string& args) {
        return runCommand("DISPLAY=" + x_->display() + " xdotool " + args + " 2>/dev/null");
    }
    // The program in a window (offline); returns its X window id ("" when none appeared).
    std::string start() {
        window_ = std::make_unique<Driven>(
            std::vector<std::string>{MIREL_BINARY, "--offline", "--data-dir", dir_.string()},
            std::vector<std::string>{"DISPLAY=" + x_->display(), "SDL_AUDIODRIVER=dummy",
                                     "ASAN_OPTIONS=detect_leaks=0"});
        std::string id;
        waitFor(20, [&] { return !(id = xdotool("search --name '^Mirel$'")).empty(); });
        return id.substr(0, id.find('\n'));
    }
    int stop() {
        ::kill(window_->pid(), SIGTERM);
        int rc = window_->finish();
        window_.reset();
        return rc;
    }
    void key(const std::string& id, const std::string& name) {
        xdotool("windowfocus --sync " + id);
        xdotool("key " + name);
    }

    std::unique_ptr<PrivateXServer> x_;
    std::unique_ptr<PrivateWindowManager> wm_;
    std::unique_ptr<Driven> window_;
    std::filesystem::path dir_;
};

}  // namespace mirel::e2e
