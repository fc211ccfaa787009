// The real program with its standard input and output connected to the test: one script line
// in, one JSON answer out.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/core/json.h"

extern char** environ;

namespace mirel::e2e {

// A shell command line: its exit code (-1 when it did not exit) and its standard output.
inline int runShell(const std::string& cmd, std::string* out = nullptr) {
    std::string all;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) all += buf;
    int status = ::pclose(p);
    if (out) *out = all;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A whole file as text; empty when it cannot be read.
inline std::string readText(const std::string& path) {
    std::string all;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
        std::fclose(f);
    }
    return all;
}

class Driven {
public:
    // `env` entries ("NAME=value") are added to, or replace, the test's own environment.
    explicit Driven(const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        std::vector<std::string> envText = env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            bool replaced = false;
            for (auto& o : env)
                replaced |= v.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
            if (!replaced) envText.push_back(v);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> argv, envp;
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            for (auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    ~Driven() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) reap();
    }
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;

    platform::Json send(const std::string& line) {
        std::fputs((line + "\n").c_str(), to_);
        std::fflush(to_);
        auto j = platform::parseJson(readLine());
        return j ? *j : platform::Json();
    }
    // The program's next line of output; empty once it has ended.
    std::string readLine() {
        std::string answer;
        char buf[65536];
        while (std::fgets(buf, sizeof buf, from_)) {
            answer += buf;
            if (!answer.empty() && answer.back() == '\n') break;
        }
        return answer;
    }
    bool ok(const std::string& line) {
        platform::Json a = send(line);
        return a.is_object() && a.value("ok", false);
    }
    // Closes every full-screen advert on screen, waiting for each to let the player close it.
    bool closeAdverts(int maxSeconds = 20) {
        for (int i = 0; i < maxSeconds * 2; ++i) {
            platform::Json open = send("state")["result"]["ads"]["open"];
            if (!open.is_array() || open.empty()) return true;
            if (open.back().value("closable", false) && open.back().value("takesClicks", true)) {
                if (platform::Json a = send("press close");
                    !a.is_object() || !a.value("ok", false)) {
                    std::cerr << "closeAdverts: " << a.dump() << "\n";
                    return false;
                }
                ok("wait 0.2");
            } else if (!ok("wait 0.5")) {
                return false;
            }
        }
        return false;
    }
    pid_t pid() const { return pid_; }
    // Waits for the program to end; one that a failed assertion left running (a window
    // program does not end when its input closes) is asked to stop, then killed, so that a
    // failing test never hangs the run.
    void reap() {
        for (int i = 0; i < 1000; ++i) {  // 10 s at most
            if (i == 300) ::kill(pid_, SIGTERM);
            if (i == 800) ::kill(pid_, SIGKILL);
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            ::usleep(10000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
    }
    int finish() {
        std::fclose(to_);
        to_ = nullptr;
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

}  // namespace mirel::e2e
