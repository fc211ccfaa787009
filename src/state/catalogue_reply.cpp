// The catalogue reply as values: lenient integers, texts with their quotes and backslashes
// removed, the package name after a single "=", percentages brought within 0..100.
#include "state/catalogue_reply.h"

#include <algorithm>

#include "state/utilities.h"

using platform::Json;

namespace {

// A member's text as the catalogue reader takes it: strings as they are, anything else as its
// JSON text; surrounding double quotes removed.
std::string memberText(const Json& obj, const char* key) {
    if (!obj.contains(key)) return {};
    const Json& v = obj[key];
    std::string s = v.is_string() ? v.get<std::string>() : v.dump();
    size_t a = s.find_first_not_of('"');
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of('"');
    return s.substr(a, b - a + 1);
}

std::string withoutBackslashes(std::string s) {
    std::erase(s, '\\');
    return s;
}

// A percentage is compared with a roll of 0..99: anything outside 0..100 is cut to the nearest
// end, which keeps "never" and "always" and stores a sane number.
int32_t percentage(const Json& d, const char* key, int32_t def, std::vector<std::string>& notes) {
    int32_t v = checkINTParseAndGetValue(d, key, def);
    int32_t kept = std::clamp(v, 0, 100);
    if (kept != v)
        notes.push_back(std::string(key) + " " + std::to_string(v) + " is outside 0..100; " +
                        std::to_string(kept) + " is stored");
    return kept;
}

}  // namespace

std::optional<CatalogueReply> ReadCatalogueReply(const std::optional<Json>& data,
                                                 std::string* why) {
    auto ignore = [why](const char* reason) -> std::optional<CatalogueReply> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (!data || data->is_null()) return ignore("the reply is empty or not JSON");
    const Json& d = *data;
    if (!d.is_object() || !d.contains("error") || !d["error"].is_boolean() ||
        d["error"].get<bool>())
        return ignore("the reply does not say \"error\": false");
    CatalogueReply c;
    c.dxProb = percentage(d, "dxProb", 60, c.notes);
    c.winningProb = percentage(d, "winningProb", 50, c.notes);
    c.compulsoryProb = percentage(d, "compulsoryProb", 80, c.notes);
    c.FRONTEND_LOG = checkINTParseAndGetValue(d, "FRONTEND_LOG", 0);
    if (d.contains("data") && d["data"].is_array()) {
        size_t skipped = 0;
        for (const Json& e : d["data"]) {
            if (!e.is_object()) {
                ++skipped;
                continue;
            }
            MoreGames g;
            g.keyword = memberText(e, "keyword");
            g.Appname = memberText(e, "name");
            g.AppIconUrl = withoutBackslashes(memberText(e, "icon"));
            g.AppUrl = withoutBackslashes(memberText(e, "link"));
            size_t eq = g.AppUrl.find('=');
            if (eq != std::string::npos && g.AppUrl.find('=', eq + 1) == std::string::npos)
                g.bundleName = g.AppUrl.substr(eq + 1);
            c.games.push_back(std::move(g));
        }
        if (skipped)
            c.notes.push_back(std::to_string(skipped) +
                              " entries that are not objects are skipped");
    }
    return c;
}
