// The server's log sink (see log_sink.h).
#include "server/log_sink.h"

#include <fcntl.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace mirel::server {

namespace {

// Numbers every formatter a sink is given, across all sinks, so that a thread's copy is known to
// be current by its number alone.
std::atomic<std::uint64_t> g_formatters{0};

// One per thread, shared by the sinks that thread logs to; this works because no two formatters
// get the same number. Numbers start at 1, so the initial 0 matches none and a thread's first line
// makes a copy.
struct LocalFormatter {
    std::uint64_t generation = 0;
    std::unique_ptr<spdlog::formatter> formatter;
    spdlog::memory_buf_t line;
};
thread_local LocalFormatter t_local;

}  // namespace

BufferedFdSink::BufferedFdSink(int fd)
    : fd_(fd),
      formatter_(std::make_unique<spdlog::pattern_formatter>()),
      generation_(++g_formatters) {}

std::unique_ptr<BufferedFdSink> BufferedFdSink::rotating(const std::filesystem::path& file,
                                                         std::uintmax_t maxBytes, int keep,
                                                         std::string* error) {
    auto sink = std::make_unique<BufferedFdSink>(-1);
    sink->file_ = file;
    sink->maxBytes_ = maxBytes;
    sink->keep_ = keep;
    if (!sink->openFile(error)) return nullptr;
    return sink;
}

bool BufferedFdSink::openFile(std::string* error) {
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd_ < 0) {
        if (error) *error = file_.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The file may already hold lines from an earlier run, so its present size counts towards
    // maxBytes_.
    size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
    return true;
}

void BufferedFdSink::turnOver() {
    ::close(fd_);
    fd_ = -1;
    std::error_code ec;
    auto older = [&](int i) {
        return std::filesystem::path(file_.string() + "." + std::to_string(i));
    };
    std::filesystem::remove(older(keep_), ec);
    // From the oldest down, so that no rename lands on a file still to be moved: with keep_ 3, .2
    // becomes .3, then .1 becomes .2. A missing file only sets ec, which is not read.
    for (int i = keep_ - 1; i >= 1; --i) std::filesystem::rename(older(i), older(i + 1), ec);
    if (keep_ > 0) {
        std::filesystem::rename(file_, older(1), ec);
    } else {
        std::filesystem::remove(file_, ec);
    }
    // Should the new file not open, lines are dropped until the next turn: never held without end.
    openFile(nullptr);
}

BufferedFdSink::~BufferedFdSink() {
    flush();
    if (!file_.empty() && fd_ >= 0) ::close(fd_);
}

spdlog::formatter& BufferedFdSink::localFormatter() {
    // The usual case takes no lock. A stale copy is replaced under mutex_, so this must not be
    // called with mutex_ held; log() formats its line before locking.
    if (t_local.generation != generation_.load(std::memory_order_acquire)) {
        std::lock_guard lock(mutex_);
        t_local.formatter = formatter_->clone();
        t_local.generation = generation_.load(std::memory_order_relaxed);
    }
    return *t_local.formatter;
}

void BufferedFdSink::log(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t& line = t_local.line;
    line.clear();
    localFormatter().format(msg, line);
    bool now = false;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) oldest_ = msg.time;
        pending_.append(line.data(), line.size());
        // Age is looked at only when a line arrives: after a first line at 0 ms, one at 99 ms
        // waits and one at 100 ms sends them all.
        now = msg.level >= spdlog::level::warn || pending_.size() >= kBlock ||
              msg.time - oldest_ >= kMaxAge;
    }
    // Only after mutex_ is released: flush() takes it again and would deadlock.
    if (now) flush();
}

void BufferedFdSink::flush() {
    // Taken before mutex_ and held to the end, so blocks are written in the order they were
    // swapped out. out_ is empty at this point, so the swap also empties pending_.
    std::lock_guard one(writing_);
    {
        std::lock_guard lock(mutex_);
        std::swap(out_, pending_);
    }
    const char* p = out_.data();
    std::size_t left = out_.size();
    while (left > 0 && fd_ >= 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // nowhere to write to: dropped rather than held without end
        p += n;
        left -= static_cast<std::size_t>(n);
        size_ += static_cast<std::uintmax_t>(n);
    }
    out_.clear();
    if (file_.empty()) return;
    if (fd_ < 0) {
        openFile(nullptr);  // it could not be opened at the last turn: again now
    } else if (size_ >= maxBytes_) {
        // Comes after the whole block, so a turn does not split a block, and a file can pass the
        // bound: with maxBytes_ 1,000,000, a file of 990,000 bytes takes a block of 20,000 and is
        // turned over at 1,010,000.
        turnOver();
    }
}

void BufferedFdSink::set_pattern(const std::string& pattern) {
    set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void BufferedFdSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
    std::lock_guard lock(mutex_);
    formatter_ = std::move(formatter);
    // The new number makes every thread's copy stale, so each clones the new formatter at its next
    // line. Lines already in pending_ keep the old format.
    generation_.store(++g_formatters, std::memory_order_release);
}

void useServerLog() {
    std::shared_ptr<spdlog::logger> logger;
    if (::isatty(STDERR_FILENO)) {
        logger = spdlog::stderr_color_mt("mirel-server");
    } else {
        logger = std::make_shared<spdlog::logger>("mirel-server",
                                                  std::make_shared<BufferedFdSink>(STDERR_FILENO));
        // stderr_color_mt registers its logger itself, so only this branch does it by hand; spdlog
        // throws when a name is registered twice.
        spdlog::register_logger(logger);
    }
    spdlog::set_default_logger(logger);
    spdlog::set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
}

bool useServerLogFile(const std::filesystem::path& file, std::uintmax_t maxBytes, int keep,
                      std::string* error) {
    std::shared_ptr<BufferedFdSink> sink = BufferedFdSink::rotating(file, maxBytes, keep, error);
    if (!sink) return false;
    auto logger = std::make_shared<spdlog::logger>("mirel-server-file", sink);
    // The name differs from the one in useServerLog(), so both can be registered in one process.
    spdlog::register_logger(logger);
    spdlog::set_default_logger(logger);
    spdlog::set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    return true;
}

void flushServerLogEverySecond() {
    // spdlog's timer flushes the registered loggers, which writes out a block that no further line
    // would push along.
    spdlog::flush_every(std::chrono::seconds(1));
}

}  // namespace mirel::server
