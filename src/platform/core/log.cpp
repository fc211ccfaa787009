// Diagnostic log implementation: one mutex guards masking, the ring and the spdlog sinks, so the
// HTTP worker thread and the main thread can both log. The logger is private (not in spdlog's
// registry), so nothing else can reconfigure it or route it to stdout.
#include "platform/core/log.h"
#include "platform/core/percent_encoding.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace platform {
namespace {

spdlog::level::level_enum toSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warn:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

// Forms a secret can take inside a URL or a form body: upper- and lower-case hex escapes of
// every reserved byte, of every byte, and with '+' for spaces.
std::vector<std::string> encodedForms(const std::string& secret) {
    std::vector<std::string> forms;
    for (bool lower : {false, true})
        for (bool all : {false, true})
            for (bool plus : {false, true})
                forms.push_back(percentEncode(
                    secret, {.lowerHex = lower, .everyByte = all, .plusForSpace = plus}));
    return forms;
}

struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::sinks::stderr_color_sink_st> stderrSink;
    std::shared_ptr<spdlog::sinks::rotating_file_sink_st> fileSink;
    std::unique_ptr<spdlog::logger> logger;
    LogLevel stderrLevel = LogLevel::Info;
    std::deque<std::string> ring;
    std::size_t ringCapacity = 500;
    std::set<std::string> secrets;
    std::vector<std::string> patterns;  // every form of every secret, longest first

    LogState() {
        stderrSink = std::make_shared<spdlog::sinks::stderr_color_sink_st>();
        stderrSink->set_level(spdlog::level::info);
        // No timestamp on stderr: headless runs compare their output.
        stderrSink->set_pattern("[mirel] %v");
        logger = std::make_unique<spdlog::logger>("mirel", stderrSink);
        logger->set_level(spdlog::level::debug);
        logger->flush_on(spdlog::level::warn);
    }

    void rebuildPatterns() {
        std::set<std::string> all;
        for (const auto& s : secrets) {
            all.insert(s);
            for (auto& form : encodedForms(s)) all.insert(std::move(form));
        }
        patterns.assign(all.begin(), all.end());
        std::sort(patterns.begin(), patterns.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    }

    std::string mask(std::string_view text) const {
        std::string out(text);
        for (const auto& p : patterns) {
            std::size_t pos = 0;
            while ((pos = out.find(p, pos)) != std::string::npos) {
                out.replace(pos, p.size(), "***");
                pos += 3;
            }
        }
        return out;
    }
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void logMessage(LogLevel level, std::string_view message) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::string line = fmt::format("[{}] {}", logLevelName(level), s.mask(message));
    if (level >= LogLevel::Info) {
        s.ring.push_back(line);
        while (s.ring.size() > s.ringCapacity) s.ring.pop_front();
    }
    s.logger->log(toSpdlog(level), "{}", line);
}

void setLogLevel(LogLevel level) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.stderrLevel = level;
    s.stderrSink->set_level(toSpdlog(level));
}

LogLevel logLevel() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.stderrLevel;
}

bool setLogFile(const std::filesystem::path& path, std::size_t maxBytes) {
    LogState& s = state();
    std::shared_ptr<spdlog::sinks::rotating_file_sink_st> sink;
    std::string reason;
    try {
        // One file carries on across runs; when the next line would take it past maxBytes it
        // becomes the previous file (name.1.ext, replacing the one before) and a new one starts.
        sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(path.string(),
                                                                      std::max<std::size_t>(1, maxBytes), 1);
        sink->set_level(spdlog::level::debug);
        sink->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!sink) {
        logWarn("log: cannot open log file {}: {}", path.string(), reason);
        return false;
    }
    std::lock_guard lock(s.mutex);
    auto& sinks = s.logger->sinks();
    if (s.fileSink) sinks.erase(std::remove(sinks.begin(), sinks.end(), s.fileSink), sinks.end());
    s.fileSink = sink;
    sinks.push_back(sink);
    return true;
}

void closeLogFile() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.fileSink) return;
    auto& sinks = s.logger->sinks();
    s.fileSink->flush();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), s.fileSink), sinks.end());
    s.fileSink.reset();
}

std::vector<std::string> recentLogLines(std::size_t n) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::size_t count = std::min(n, s.ring.size());
    std::vector<std::string> lines;
    lines.reserve(count);
    // Masked again: a secret registered after a line was logged is hidden from readers too.
    for (auto it = s.ring.end() - static_cast<std::ptrdiff_t>(count); it != s.ring.end(); ++it) {
        lines.push_back(s.mask(*it));
    }
    return lines;
}

void setRecentLogCapacity(std::size_t lines) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.ringCapacity = lines;
    while (s.ring.size() > s.ringCapacity) s.ring.pop_front();
}

void clearRecentLogLines() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.ring.clear();
}

void registerSecret(std::string secret) {
    if (secret.empty()) return;
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.secrets.insert(std::move(secret)).second) s.rebuildPatterns();
}

void clearSecrets() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.secrets.clear();
    s.patterns.clear();
}

std::string maskSecrets(std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.mask(text);
}

}  // namespace platform
