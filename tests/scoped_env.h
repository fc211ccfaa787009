// ScopedEnv: sets one environment variable for the life of a test and puts back what was there
// (or its absence) when the test ends, whether it passed, failed or stopped at an assertion.
// For TZ it also re-reads the zone both times, so the C library's local time follows. OnExit does
// the same for any other process-wide setting a test changes (the clock override, say).
#pragma once

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace mirel::testing {

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) saved_ = old;
        ::setenv(name_.c_str(), value.c_str(), 1);
        refresh();
    }
    ~ScopedEnv() {
        if (saved_)
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
        refresh();
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void refresh() const {
        if (name_ == "TZ") ::tzset();
    }
    std::string name_;
    std::optional<std::string> saved_;
};

// Runs `undo` when the scope ends, however the test ends.
class OnExit {
public:
    explicit OnExit(std::function<void()> undo) : undo_(std::move(undo)) {}
    ~OnExit() { undo_(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    std::function<void()> undo_;
};

}  // namespace mirel::testing
