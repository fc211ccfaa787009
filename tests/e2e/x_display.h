// A private X server (and window manager) for tests of the real window, and the polling and
// shell helpers they share.
// Xvfb picks a free display itself (-displayfd), so tests and other users of the machine never
// collide on a display number. Relies on driven.h for shell commands.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "driven.h"

namespace mirel::e2e {

using Clock = std::chrono::steady_clock;

// Polls cond every 50 ms until it holds or `seconds` have passed.
template <class F>
bool waitFor(double seconds, F cond) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return cond();
}

// Standard output of a shell command line, without its trailing newlines.
inline std::string runCommand(const std::string& cmd) {
    std::string out;
    mirel::e2e::runShell(cmd, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// An X server of the test's own, 2000x1200, on a display it picks itself.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2000x1200x24",
                     "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The display number arrives once the server accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until && number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[32];
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, size_t(n));
        }
        ::close(fds[0]);
        if (number.find('\n') != std::string::npos)
            display_ = ":" + number.substr(0, number.find('\n'));
    }
    ~PrivateXServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    const std::string& display() const { return display_; }  // empty when it did not start

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A window manager on that display (openbox): fullscreen, moving and restoring go through one
// as on a desktop; with none, X leaves a window wherever a client puts it.
class PrivateWindowManager {
public:
    explicit PrivateWindowManager(const std::string& display) {
        if (display.empty() || runCommand("command -v openbox").empty()) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("DISPLAY", display.c_str(), 1);
            // Its notes (no menu file, and the like) are no part of any test's output.
            if (int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0) {
                ::dup2(quiet, 1);
                ::dup2(quiet, 2);
            }
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Running once it answers for the desktop it manages.
        running_ = waitFor(10, [&] {
            return runShell("DISPLAY=" + display + " xdotool get_desktop >/dev/null 2>&1") == 0;
        });
    }
    ~PrivateWindowManager() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PrivateWindowManager(const PrivateWindowManager&) = delete;
    PrivateWindowManager& operator=(const PrivateWindowManager&) = delete;
    bool running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

}  // namespace mirel::e2e
