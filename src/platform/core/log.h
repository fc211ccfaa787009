// Diagnostic log: levelled lines to stderr (never stdout, which carries the headless protocol),
// an optional file and an in-memory ring of recent lines. Every registered secret is masked
// before any sink sees a line. Thread-safe. Relies on spdlog (and its fmt) for sinks and
// formatting.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/fmt/fmt.h>

namespace platform {

enum class LogLevel { Debug, Info, Warn, Error };

void logMessage(LogLevel level, std::string_view message);  // masks secrets, then writes all sinks
inline void logDebug(std::string_view message) {
    logMessage(LogLevel::Debug, message);
}
inline void logInfo(std::string_view message) {
    logMessage(LogLevel::Info, message);
}
inline void logWarn(std::string_view message) {
    logMessage(LogLevel::Warn, message);
}
inline void logError(std::string_view message) {
    logMessage(LogLevel::Error, message);
}

// Formatting forms: logWarn("prefs: cannot open {}: {}", path, reason).
template <class... A>
requires(sizeof...(A) > 0) void logDebug(fmt::format_string<A...> f, A&&... args) {
    logMessage(LogLevel::Debug, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
requires(sizeof...(A) > 0) void logInfo(fmt::format_string<A...> f, A&&... args) {
    logMessage(LogLevel::Info, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
requires(sizeof...(A) > 0) void logWarn(fmt::format_string<A...> f, A&&... args) {
    logMessage(LogLevel::Warn, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
requires(sizeof...(A) > 0) void logError(fmt::format_string<A...> f, A&&... args) {
    logMessage(LogLevel::Error, fmt::format(f, std::forward<A>(args)...));
}

void setLogLevel(LogLevel level);  // threshold of the stderr sink (default info)
LogLevel logLevel();               // current stderr threshold
// Appends every level to path, masked like the other sinks; false (logged) if unopenable. The
// file stays within maxBytes: past it, it is renamed to the one previous file kept (mirel.log
// becomes mirel.1.log) and a new one begins.
constexpr std::size_t kLogFileMaxBytes = 1u << 20;
bool setLogFile(const std::filesystem::path& path, std::size_t maxBytes = kLogFileMaxBytes);
void closeLogFile();  // stops writing the file sink

// Ring buffer of masked lines "[level] message", info and above, oldest first.
std::vector<std::string> recentLogLines(std::size_t n);  // the last n (fewer if not logged yet)
void setRecentLogCapacity(std::size_t lines);            // default 500; drops the oldest beyond it
void clearRecentLogLines();

// Secrets (tokens, player secrets) are replaced by "***" in every line, including their
// percent-encoded forms. Empty secrets are ignored.
void registerSecret(std::string secret);
void clearSecrets();                             // forgets every secret (sign-out, tests)
std::string maskSecrets(std::string_view text);  // the log's masking, for other records

const char* logLevelName(LogLevel level);  // "debug", "info", "warn", "error"

}  // namespace platform
