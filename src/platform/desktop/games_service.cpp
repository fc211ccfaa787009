// Games service requests and replies, as the server's contract gives them.
#include "platform/desktop/games_service.h"
#include "platform/core/i18n.h"

#include <cctype>

#include "platform/core/json.h"
#include "platform/core/percent_encoding.h"

namespace platform {

namespace {

// Builds the requests of the games service and turns its replies into plain values, with no state
// beyond the base address and the time-outs. Each request starts in make(), which sets the
// address, time-outs and reply limit, and the callers add body or headers. Each parser first
// passes the reply through successBody(), so transport, status and malformed-body failures are
// worded in one place, then checks the fields it needs. A parser returns nothing on failure and
// writes *error only then.
constexpr size_t kMaxReplyBytes = 1 << 20;

// The longest message of the service's own that is shown to the player, in characters.
constexpr size_t kMaxMessageChars = 160;

// The failure text of a reply that is not a success, as the player reads it. The transport's
// own words (a time-out after so many milliseconds, a refused connection) are the HTTP
// client's log line, not the player's; the service's message is shown, within bounds.
std::string failureText(const HttpResponse& r) {
    if (!r.transportOk)
        return tr("The games service cannot be reached. Check your connection and try again.");
    if (auto j = parseJson(r.body);
        j && j->is_object() && j->contains("message") && (*j)["message"].is_string()) {
        std::string m = (*j)["message"].get<std::string>();
        // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so the
        // loop stops on the first byte of character 161 and the cut never splits a character. With
        // 200 two-byte letters, i stops at 320 and 160 letters stay.
        size_t chars = 0, i = 0;
        for (; i < m.size(); ++i)
            if ((static_cast<unsigned char>(m[i]) & 0xc0) != 0x80 && ++chars > kMaxMessageChars)
                break;
        if (i < m.size()) m = m.substr(0, i) + "\u2026";
        // An empty message falls through to the status text, so the player never gets a blank
        // error.
        if (!m.empty()) return m;
    }
    return fill(tr("The games service answered with status {status}."),
                {{"status", std::to_string(r.status)}});
}

std::optional<Json> successBody(const HttpResponse& r, std::string* error) {
    if (!r.success()) {
        if (error) *error = failureText(r);
        return std::nullopt;
    }
    auto j = parseJson(r.body);
    // A valid JSON array or number is refused too, so callers can look up keys without checking
    // the type again.
    if (!j || !j->is_object()) {
        if (error) *error = tr("The games service sent a reply that cannot be read.");
        return std::nullopt;
    }
    return j;
}

// The contains() test must come first: operator[] on a const Json has no defined result for a
// missing key.
bool isString(const Json& j, const char* key) {
    return j.contains(key) && j[key].is_string();
}
bool isInteger(const Json& j, const char* key) {
    return j.contains(key) && j[key].is_number_integer();
}

}  // namespace

GamesService::GamesService(std::string base) : base_(std::move(base)) {
    // Paths are appended without a leading slash, so the base must end in one. The empty() test
    // also guards back(), which needs a non-empty string.
    if (base_.empty() || base_.back() != '/') base_ += '/';
}

HttpRequest GamesService::make(const std::string& method, const std::string& path) const {
    HttpRequest r;
    r.method = method;
    r.url = base_ + path;
    r.connectTimeoutSeconds = connectTimeoutSeconds;
    r.totalTimeoutSeconds = totalTimeoutSeconds;
    r.maxResponseBytes = kMaxReplyBytes;
    if (method != "GET") r.headers.push_back({"Content-Type", "application/json"});
    return r;
}

HttpRequest GamesService::signInRequest(const std::string& deviceId, const std::string& name,
                                        const std::optional<GamesPlayer>& known) const {
    HttpRequest r = make("POST", "games/signin");
    Json body = {{"deviceId", deviceId}, {"name", name}};
    // Id and secret go together or not at all; with either one empty the request is that of a new
    // player.
    if (known && !known->playerId.empty() && !known->secret.empty()) {
        body["playerId"] = known->playerId;
        body["secret"] = known->secret;
    }
    // The replace handler puts U+FFFD in place of invalid UTF-8, for instance in a typed name; the
    // default handler would throw.
    r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return r;
}

HttpRequest GamesService::scoreRequest(const GamesPlayer& player, int64_t score) const {
    HttpRequest r = make("POST", "games/score");
    r.headers.push_back({"X-Player-Secret", player.secret});
    r.body = Json{{"playerId", player.playerId}, {"score", score}}.dump();
    return r;
}

HttpRequest GamesService::topRequest(const std::string& playerId, int limit) const {
    // Keeps the limit within 1 to 100: 0 asks for 1 and 500 asks for 100.
    if (limit < 1) limit = 1;
    if (limit > 100) limit = 100;
    return make(
        "GET", "games/top?playerId=" + percentEncode(playerId) + "&limit=" + std::to_string(limit));
}

std::optional<GamesPlayer> GamesService::parseSignIn(const HttpResponse& r, std::string* error,
                                                     bool* unknownPlayer) {
    // Cleared before the first return, so a failed reply cannot leave an old true behind.
    if (unknownPlayer) *unknownPlayer = false;
    auto j = successBody(r, error);
    if (!j) return std::nullopt;
    if (!isString(*j, "playerId") || !isString(*j, "secret") ||
        (*j)["playerId"].get<std::string>().empty() || (*j)["secret"].get<std::string>().empty()) {
        if (error) *error = tr("The games service did not issue a player.");
        return std::nullopt;
    }
    GamesPlayer p;
    p.playerId = (*j)["playerId"].get<std::string>();
    p.secret = (*j)["secret"].get<std::string>();
    p.name = isString(*j, "name") ? (*j)["name"].get<std::string>() : std::string();
    // Only an explicit false in "returning" sets the flag; a missing or non-boolean field leaves
    // it false.
    if (unknownPlayer)
        *unknownPlayer = j->contains("returning") && (*j)["returning"].is_boolean() &&
                         !(*j)["returning"].get<bool>();
    return p;
}

std::optional<int64_t> GamesService::parseScore(const HttpResponse& r, std::string* error) {
    auto j = successBody(r, error);
    if (!j) return std::nullopt;
    // A fraction does not count as an integer, so 12.0 is refused as well as "12".
    if (!isInteger(*j, "best")) {
        if (error) *error = tr("The games service did not confirm the score.");
        return std::nullopt;
    }
    return (*j)["best"].get<int64_t>();
}

std::optional<GamesTop> GamesService::parseTop(const HttpResponse& r, std::string* error) {
    auto j = successBody(r, error);
    if (!j) return std::nullopt;
    if (!j->contains("top") || !(*j)["top"].is_array()) {
        if (error) *error = tr("The games service sent no leaderboard.");
        return std::nullopt;
    }
    GamesTop out;
    for (const Json& e : (*j)["top"]) {
        // A malformed entry is skipped instead of failing the whole list, so the result can be
        // shorter than the reply, or empty. The order stays the server's.
        if (!e.is_object() || !isInteger(e, "rank") || !isInteger(e, "score")) continue;
        GamesTopEntry t;
        t.rank = e["rank"].get<int64_t>();
        t.score = e["score"].get<int64_t>();
        t.playerId = isString(e, "playerId") ? e["playerId"].get<std::string>() : "";
        t.name = isString(e, "name") ? e["name"].get<std::string>() : "";
        out.top.push_back(std::move(t));
    }
    // A missing, null or incomplete "me" is not an error; out.me just stays empty.
    if (j->contains("me") && (*j)["me"].is_object() && isInteger((*j)["me"], "rank") &&
        isInteger((*j)["me"], "score")) {
        GamesTopEntry me;
        me.rank = (*j)["me"]["rank"].get<int64_t>();
        me.score = (*j)["me"]["score"].get<int64_t>();
        out.me = me;
    }
    return out;
}

}  // namespace platform
