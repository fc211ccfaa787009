// mirel-server's log, on standard error (for a service manager's journal, which keeps it within
// its own bounds) or in a file of its own that is turned over by size, keeping a few older
// files, so that a request log never grows without end. To a terminal it goes line by line, in
// colour; to a file or a pipe it goes in blocks: lines gather in memory and are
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
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace mirel::server {

class BufferedFdSink final : public spdlog::sinks::sink {
public:
    static constexpr std::size_t kBlock = 32 * 1024;
    static constexpr std::chrono::milliseconds kMaxAge{100};

    explicit BufferedFdSink(int fd);  // not owned
    // The file, appended to; once it holds maxBytes it becomes file.1 (file.1 becomes file.2,
    // and so on, the oldest of `keep` dropped) and a new file is begun. Empty when the file
    // cannot be opened (with the reason in *error).
    static std::unique_ptr<BufferedFdSink> rotating(const std::filesystem::path& file,
                                                    std::uintmax_t maxBytes, int keep,
                                                    std::string* error);
    ~BufferedFdSink() override;  // writes what is left

    void log(const spdlog::details::log_msg& msg) override;
    void flush() override;
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

private:
    // This thread's copy of the formatter (they keep state between lines).
    spdlog::formatter& localFormatter();

    bool openFile(std::string* error);  // (re)opens file_ for appending
    void turnOver();                    // with writing_ held

    int fd_;  // owned when file_ is set
    std::filesystem::path file_;
    std::uintmax_t maxBytes_ = 0, size_ = 0;  // size_: of file_ so far
    int keep_ = 0;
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
// The same into a file turned over by size (BufferedFdSink::rotating); false (the log left
// as it was) when the file cannot be opened.
bool useServerLogFile(const std::filesystem::path& file, std::uintmax_t maxBytes, int keep,
                      std::string* error);
// Starts the thread that writes out the lines of a quiet server within a second. It takes the
// signal mask of the thread that starts it.
void flushServerLogEverySecond();

}  // namespace mirel::server
