// Lenient reading of a configuration file's members, shared by every loader: a missing member
// keeps its default silently; a member of the wrong type or outside its range keeps its default
// and is reported by name in one log line ("config: backend.json: \"connectTimeoutSeconds\" is
// 1e+308, not a number from 0.001 to 3600; using 5"). Nothing here throws. Relies on json.h and
// log.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/json.h"

namespace platform {

class ConfigReader {
public:
    // `doc` must outlive the reader; `source` names the file in the log lines. A document that
    // is not an object reads as empty.
    ConfigReader(const Json& doc, std::string source);

    bool has(const char* key) const;  // present, whatever its type
    // Each returns true when `out` was replaced by the member's value.
    bool text(const char* key, std::string& out);
    bool boolean(const char* key, bool& out);
    bool integer(const char* key, int64_t& out, int64_t min = INT64_MIN, int64_t max = INT64_MAX);
    bool number(const char* key, double& out, double min, double max);
    // A list: `out` becomes its text items (others are skipped); anything else is refused.
    bool texts(const char* key, std::vector<std::string>& out);
    // A member that must be an object (or an array): the member, or an empty one (reported
    // when present with another type).
    const Json& object(const char* key) { return container(key, true); }
    const Json& array(const char* key) { return container(key, false); }
    // Reports a member whose value was read but refused for a reason of the loader's own.
    void refuse(const char* key, const std::string& expected, const std::string& kept);

    int problems() const { return problems_; }  // lines logged so far

private:
    const Json& container(const char* key, bool wantObject);
    const Json& doc_;
    std::string source_;
    int problems_ = 0;
};

}  // namespace platform
