// The shared configuration reader; every refusal is one warning naming the file and member.
#include "platform/core/config_reader.h"

#include "platform/core/log.h"

namespace platform {

namespace {

// Built on the first call and kept until the program ends, so references to it can be stored in
// doc_ or returned by container() without a copy.
const Json& emptyObject() {
    static const Json e = Json::object();
    return e;
}
const Json& emptyArray() {
    static const Json e = Json::array();
    return e;
}

// A value as the log shows it: short, one line.
std::string shown(const Json& v) {
    // The replace handler puts a substitute character for invalid UTF-8, where the library's
    // default would throw.
    std::string s = v.is_string() ? "\"" + v.get<std::string>() + "\""
                                  : v.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Cut to 37 bytes plus three dots, which makes exactly 40.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

}  // namespace

ConfigReader::ConfigReader(const Json& doc, std::string source)
    : doc_(doc.is_object() ? doc : emptyObject()), source_(std::move(source)) {}

bool ConfigReader::has(const char* key) const {
    return doc_.contains(key);
}

// Only counts and logs. `kept` is wording for the line, so the caller itself must leave its value
// untouched. A missing member is shown as an empty object.
void ConfigReader::refuse(const char* key, const std::string& expected, const std::string& kept) {
    ++problems_;
    const Json& v = doc_.contains(key) ? doc_[key] : emptyObject();
    logWarn("config: {}: \"{}\" is {}, not {}; using {}", source_, key, shown(v), expected, kept);
}

bool ConfigReader::text(const char* key, std::string& out) {
    if (!has(key)) return false;
    const Json& v = doc_[key];
    if (!v.is_string()) {
        refuse(key, "a text", "\"" + out + "\"");
        return false;
    }
    out = v.get<std::string>();
    return true;
}

// Only JSON true and false are taken; 0, 1 or "true" is refused and leaves `out` as it was.
bool ConfigReader::boolean(const char* key, bool& out) {
    if (!has(key)) return false;
    const Json& v = doc_[key];
    if (!v.is_boolean()) {
        refuse(key, "true or false", out ? "true" : "false");
        return false;
    }
    out = v.get<bool>();
    return true;
}

bool ConfigReader::integer(const char* key, int64_t& out, int64_t min, int64_t max) {
    if (!has(key)) return false;
    const Json& v = doc_[key];
    bool fits = false;
    int64_t n = 0;
    // Asked first, because the library counts unsigned numbers as integers too.
    // 9223372036854775808 is one above INT64_MAX and would turn negative if read as signed; here
    // `fits` stays false and it is refused.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        fits = u <= uint64_t(INT64_MAX);
        n = fits ? int64_t(u) : 0;
    } else if (v.is_number_integer()) {
        fits = true;
        n = v.get<int64_t>();
    }
    // A number written with a fraction, even 5.0, matched neither branch above, so `fits` is still
    // false and it is refused as well.
    if (!fits || n < min || n > max) {
        std::string range =
            min == INT64_MIN && max == INT64_MAX
                ? "a whole number"
                : "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
        refuse(key, range, std::to_string(out));
        return false;
    }
    out = n;
    return true;
}

bool ConfigReader::number(const char* key, double& out, double min, double max) {
    if (!has(key)) return false;
    const Json& v = doc_[key];
    // Whole numbers are accepted too: 5 is read as 5.0. The range test is written as a negated
    // "inside", so a NaN, for which every comparison is false, would be refused.
    double d = v.is_number() ? v.get<double>() : 0;
    if (!v.is_number() || !(d >= min && d <= max)) {
        refuse(key, fmt::format("a number from {} to {}", min, max), fmt::format("{}", out));
        return false;
    }
    out = d;
    return true;
}

bool ConfigReader::texts(const char* key, std::vector<std::string>& out) {
    if (!has(key)) return false;
    const Json& v = doc_[key];
    if (!v.is_array()) {
        refuse(key, "a list", "the default");
        return false;
    }
    // Cleared only once the member is known to be a list, so a refusal keeps the default. An empty
    // list does replace it, and ["a", 3, "b"] gives "a" and "b" with no line logged for the 3.
    out.clear();
    for (const Json& item : v)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return true;
}

// The result refers into the document or to a shared empty value, never to a copy, so it must not
// be used after the document is gone. A missing member gives the empty value without a report.
const Json& ConfigReader::container(const char* key, bool wantObject) {
    const Json& empty = wantObject ? emptyObject() : emptyArray();
    if (!has(key)) return empty;
    const Json& v = doc_[key];
    if (wantObject ? !v.is_object() : !v.is_array()) {
        refuse(key, wantObject ? "an object" : "a list", "none");
        return empty;
    }
    return v;
}

}  // namespace platform
