// The server's log sink (see log_sink.h).
#include "server/log_sink.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace mirel::server {

BufferedFdSink::~BufferedFdSink() {
    std::lock_guard lock(mutex_);
    writeOut();
}

void BufferedFdSink::sink_it_(const spdlog::details::log_msg& msg) {
    if (pending_.size() == 0) oldest_ = msg.time;
    formatter_->format(msg, pending_);
    if (msg.level >= spdlog::level::warn || pending_.size() >= kBlock ||
        msg.time - oldest_ >= kMaxAge)
        writeOut();
}

void BufferedFdSink::flush_() {
    writeOut();
}

void BufferedFdSink::writeOut() {
    const char* p = pending_.data();
    std::size_t left = pending_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // nowhere to write to: dropped rather than held without end
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    pending_.clear();
}

void useServerLog() {
    std::shared_ptr<spdlog::logger> logger;
    if (::isatty(STDERR_FILENO)) {
        logger = spdlog::stderr_color_mt("mirel-server");
    } else {
        logger = std::make_shared<spdlog::logger>("mirel-server",
                                                  std::make_shared<BufferedFdSink>(STDERR_FILENO));
        spdlog::register_logger(logger);
    }
    spdlog::set_default_logger(logger);
    spdlog::set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
}

void flushServerLogEverySecond() {
    spdlog::flush_every(std::chrono::seconds(1));
}

}  // namespace mirel::server
