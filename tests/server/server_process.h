// The real mirel-server program as a child process: started with arguments and extra
// environment, its standard error in a log file, and the port it bound read from the one line it
// prints on standard output at start.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace mirel::server::testing {

class ServerProcess {
public:
    // env entries ("NAME=value") are added to, or replace, the test's own environment.
    ServerProcess(std::vector<std::string> args, const std::vector<std::string>& env,
                  std::filesystem::path log)
        : log_(std::move(log)) {
        std::vector<std::string> envText = env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            bool replaced = false;
            for (const auto& o : env)
                replaced |= v.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
            if (!replaced) envText.push_back(v);
        }
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        const int logFd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Dies with the test, so a test that crashes leaves no server behind.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(out[1], 1);
            ::dup2(logFd, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        if (logFd >= 0) ::close(logFd);
        out_ = out[0];
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The first line the program printed (waiting up to 60 s for it); empty if it ended first.
    const std::string& firstLine() {
        if (!lineRead_) {
            lineRead_ = true;
            char c;
            pollfd p{out_, POLLIN, 0};
            while (::poll(&p, 1, 60000) == 1 && ::read(out_, &c, 1) == 1 && c != '\n') line_ += c;
        }
        return line_;
    }
    // The port from {"address":A,"port":P}; -1 when the program did not say.
    int port() {
        const auto j = nlohmann::json::parse(firstLine(), nullptr, false);
        return j.is_object() && j.contains("port") && j["port"].is_number_integer()
                   ? j["port"].get<int>()
                   : -1;
    }
    pid_t pid() const { return pid_; }
    // Sends the signal and waits: the exit code, or 128 + the signal that ended it.
    int signalAndWait(int sig) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, sig);
        return wait();
    }
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string log() const {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    int out_ = -1;
    bool lineRead_ = false;
    std::string line_;
};

}  // namespace mirel::server::testing
