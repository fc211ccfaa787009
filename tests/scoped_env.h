// ScopedEnv: sets one environment variable for the life of a test and puts back what was there
// (or its absence) when the test ends, whether it passed, failed or stopped at an assertion.
// For TZ it also re-reads the zone both times, so the C library's local time follows.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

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

}  // namespace mirel::testing
