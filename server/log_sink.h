// mirel-server's log on standard error. To a terminal it goes line by line, in colour; to a file
// or a pipe (a service manager's journal) it goes in blocks: lines gather in memory and are
// written together once 32 KiB have gathered, once the oldest of them is 100 ms old, once a
// second in any case, and at once on a warning or an error (after the lines before it, so the
// order holds). One line per request would otherwise cost a write() under a lock per request.
// Each thread formats its lines itself; the lock is held only to add them to the block, and the
// block is written outside it. A crash can take the last moments of info lines with it, never a
// warning or an error. Relies on spdlog.
#pragma once

#include <spdlog/sinks/sink.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace mirel::server {

class BufferedFdSink final : public spdlog::sinks::sink {
public:
    static constexpr std::size_t kBlock = 32 * 1024;
    static constexpr std::chrono::milliseconds kMaxAge{100};

    explicit BufferedFdSink(int fd);
    ~BufferedFdSink() override;  // writes what is left

    void log(const spdlog::details::log_msg& msg) override;
    void flush() override;
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

private:
    // This thread's copy of the formatter (they keep state between lines).
    spdlog::formatter& localFormatter();

    int fd_;            // not owned
    std::mutex mutex_;  // guards pending_, oldest_ and formatter_
    std::string pending_;
    spdlog::log_clock::time_point oldest_{};  // of the lines in pending_
    std::unique_ptr<spdlog::formatter> formatter_;
    std::atomic<std::uint64_t> generation_;  // of formatter_
    std::mutex writing_;  // one block written at a time, in the order they were taken
    std::string out_;     // guarded by writing_
};

// Makes the default logger write to standard error as above, in the server's line format
// ("[2024-05-01 10:00:00.123] [info] ...").
void useServerLog();
// Starts the thread that writes out the lines of a quiet server within a second. It takes the
// signal mask of the thread that starts it.
void flushServerLogEverySecond();

}  // namespace mirel::server
