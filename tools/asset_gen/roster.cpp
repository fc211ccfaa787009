// Roster parsing and validation; see roster.h.
#include "asset_gen/roster.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "asset_gen/canvas.h"

namespace assetgen {

namespace {

// Takes a JSON integer as it stands, and a string only if from_chars consumes all of it. "12a", "
// 5" and digits too large for 64 bits therefore come back empty, as do null, true and 1.5.
std::optional<std::int64_t> parseChip(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (!v.is_string()) return std::nullopt;
    const std::string s = v.get<std::string>();
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars would accept a leading minus by itself, so the sign is refused here to hold
    // strings to plain digits.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || s[0] == '-' || s[0] == '+')
        return std::nullopt;
    return out;
}

}  // namespace

// All or nothing: the first bad entry ends the parse and the robots gathered so far are dropped.
// On success the result keeps the order of the array.
std::optional<std::vector<Robot>> parseRoster(const std::string& text, const std::string& source) {
    // No callback and no exceptions: bad text gives a discarded value, tested next, instead of a
    // throw.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        logError(source + ": not valid JSON");
        return std::nullopt;
    }
    // A table seats up to three robots.
    if (!doc.is_array() || doc.size() < 3) {
        logError(source + ": the roster must be a JSON array of at least three robots");
        return std::nullopt;
    }
    std::vector<Robot> robots;
    std::set<int> ids;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const auto& e = doc[i];
        const std::string where = source + ": entry " + std::to_string(i);
        // The tests run left to right, so "id" is read only once it is known to exist and be an
        // integer. It is compared as 64 bits because 2147483648 would no longer be recognisable
        // after narrowing to int.
        if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer() ||
            e["id"].get<std::int64_t>() <= 0 ||
            e["id"].get<std::int64_t>() > std::numeric_limits<int>::max()) {
            logError(where + ": \"id\" must be a positive integer");
            return std::nullopt;
        }
        Robot r;
        r.id = e["id"].get<int>();
        if (!ids.insert(r.id).second) {
            logError(where + ": duplicate id " + std::to_string(r.id));
            return std::nullopt;
        }
        if (!e.contains("un") || !e["un"].is_string() || e["un"].get<std::string>().empty()) {
            logError(where + ": \"un\" must be a non-empty string");
            return std::nullopt;
        }
        r.name = e["un"].get<std::string>();
        // A missing "chip" and a malformed one both end up empty here and share one message.
        const auto chip = e.contains("chip") ? parseChip(e["chip"]) : std::nullopt;
        if (!chip) {
            logError(where + ": \"chip\" must be an integer or a string of decimal digits");
            return std::nullopt;
        }
        r.chip = *chip;
        robots.push_back(std::move(r));
    }
    return robots;
}

// An empty file opens well but yields empty text, which parseRoster then reports as not valid
// JSON.
std::optional<std::vector<Robot>> loadRoster(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        logError(file.string() + ": cannot open the roster");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseRoster(text.str(), file.string());
}

}  // namespace assetgen
