// mirel-server's log on standard error. To a terminal it goes line by line, in colour; to a file
// or a pipe (a service manager's journal) it goes in blocks: lines gather in memory and are
// written together once 32 KiB have gathered, once the oldest of them is 100 ms old, once a
// second in any case, and at once on a warning or an error (after the lines before it, so the
// order holds). One line per request would otherwise cost a write() under the sink's lock per
// request. A crash can take the last moments of info lines with it, never a warning or an error.
// Relies on spdlog.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <cstddef>
#include <mutex>

namespace mirel::server {

class BufferedFdSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static constexpr std::size_t kBlock = 32 * 1024;
    static constexpr std::chrono::milliseconds kMaxAge{100};

    explicit BufferedFdSink(int fd) : fd_(fd) {}
    ~BufferedFdSink() override;  // writes what is left

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void writeOut();

    int fd_;  // not owned
    spdlog::memory_buf_t pending_;
    spdlog::log_clock::time_point oldest_{};  // of the lines in pending_
};

// Makes the default logger write to standard error as above, in the server's line format
// ("[2024-05-01 10:00:00.123] [info] ...").
void useServerLog();
// Starts the thread that writes out the lines of a quiet server within a second. It takes the
// signal mask of the thread that starts it.
void flushServerLogEverySecond();

}  // namespace mirel::server
