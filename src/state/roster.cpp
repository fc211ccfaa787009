// Robot roster loading: validates each element of the roster JSON array and builds its record.
// Relies on platform/json.h (non-throwing parse) and records.h.
#include "state/roster.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/core/json.h"

namespace {

// Fewer good elements than this make ParseRoster fail even when nothing else is wrong, as with an
// empty array.
constexpr std::size_t kMinRobots = 3;  // a table seats three robots

// Fractions are refused, even 1.0. Unsigned numbers are checked apart because they can exceed the
// signed range: 9223372036854775808 gives nothing instead of wrapping to a negative count.
std::optional<int64_t> integerNumber(const platform::Json& j) {
    if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<int64_t>();
    if (j.is_number_unsigned()) {
        const auto u = j.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return static_cast<int64_t>(u);
    }
    return std::nullopt;
}

// Chips: an integer number, or a string of decimal digits (an optional '-' first).
std::optional<int64_t> chipValue(const platform::Json& j) {
    if (!j.is_string()) return integerNumber(j);
    const auto& s = j.get_ref<const std::string&>();
    const std::string_view digits =
        !s.empty() && s.front() == '-' ? std::string_view(s).substr(1) : std::string_view(s);
    // Refuses an empty text, a lone "-", "+5" and " 5" before any conversion.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int64_t value = 0;
    // Converts from the full text, not from `digits`, so the sign counts: "-40" gives -40. A
    // number too large for 64 bits sets ec and is refused.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// The robot of one element, or the reason it cannot be loaded.
std::optional<PlayerInfo> robotOf(const platform::Json& e, std::string& reason) {
    if (!e.is_object()) {
        reason = "not an object";
        return std::nullopt;
    }
    PlayerInfo info;
    const auto id = e.contains("id") ? integerNumber(e["id"]) : std::nullopt;
    // The empty check comes first because the range checks read the value. Without the range
    // checks, the cast below could change a large id into another robot's.
    if (!id || *id < std::numeric_limits<int32_t>::min() ||
        *id > std::numeric_limits<int32_t>::max()) {
        reason = "\"id\" is not a 32-bit integer number";
        return std::nullopt;
    }
    info.userId = static_cast<int32_t>(*id);
    if (!e.contains("un") || !e["un"].is_string()) {
        reason = "\"un\" is not a string";
        return std::nullopt;
    }
    info.username = e["un"].get<std::string>();
    const auto chip = e.contains("chip") ? chipValue(e["chip"]) : std::nullopt;
    if (!chip) {
        reason = "\"chip\" is not a decimal integer";
        return std::nullopt;
    }
    info.chip = *chip;
    return info;
}

}  // namespace

// Goes through the whole array and collects every problem, so one bad element does not stop the
// rest. Good robots are appended to `out` even when the result is false: four good elements and a
// bad fifth add four robots and return false with a note on element 4. `out` is not cleared first.
bool ParseRoster(const std::string& text, std::vector<std::shared_ptr<PlayerInfo>>& out,
                 std::string* error) {
    std::string problems;
    auto note = [&problems](const std::string& what) {
        if (!problems.empty()) problems += "; ";
        problems += what;
    };
    const auto doc = platform::parseJson(text);
    if (!doc) {
        note("roster is not valid JSON");
    } else if (!doc->is_array()) {
        note("roster is not a JSON array");
    } else {
        // Counts this call's robots only, since `out` may already have held some.
        std::size_t loaded = 0;
        for (std::size_t i = 0; i < doc->size(); ++i) {
            std::string reason;
            if (auto robot = robotOf((*doc)[i], reason)) {
                out.push_back(std::make_shared<PlayerInfo>(std::move(*robot)));
                ++loaded;
            } else {
                note("element " + std::to_string(i) + ": " + reason);
            }
        }
        if (loaded < kMinRobots)
            note("only " + std::to_string(loaded) + " robots loaded, at least " +
                 std::to_string(kMinRobots) + " are needed");
    }
    if (problems.empty()) return true;
    // The caller may pass null for `error`; on success the string is left untouched.
    if (error) *error = problems;
    return false;
}
