// Backend configuration, the access token and the record of requests.
#include "state/backend_config.h"

#include <cctype>
#include <cstdlib>

#include "platform/core/config_reader.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

using namespace platform;

namespace {

// Turns backend.json into a BackendConfig, moves its addresses to another server, finds the access
// token and keeps a short record of requests. ReadAccessToken registers the token as a secret, and
// BackendRecorder masks registered secrets as it stores each text, so the token has to be read
// before the first request is recorded. Each request gets an id from begin, and finish uses that
// id to fill in the result. toJson then lists the records from oldest to newest.
std::string trim(const std::string& s) {
    const char* ws = " \t\r\n";
    size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(ws);
    return s.substr(a, b - a + 1);
}

}  // namespace

BackendConfig ParseBackendConfig(const Json& j) {
    BackendConfig c;
    ConfigReader r(j, "backend.json");
    int64_t server = int64_t(c._server);
    // The cast happens only once the number is accepted as 0 or 1, so a refused value leaves the
    // default server in place.
    if (r.integer("_server", server, 0, 1)) c._server = ChooseSERVER(server);
    if (r.has("_serverUrls")) {
        std::vector<std::string> urls;
        const Json& list = j["_serverUrls"];
        if (list.is_array())
            for (auto& u : list)
                if (u.is_string()) urls.push_back(u.get<std::string>());
        // The list is taken whole or not at all. With one text and one number, urls holds 1 entry
        // against 2 in the list, so the defaults stay; an empty list is refused too.
        if (list.is_array() && urls.size() == list.size() && !urls.empty())
            c._serverUrls = urls;
        else
            r.refuse("_serverUrls", "a list of texts", "the built-in addresses");
    }
    r.text("moreGameServerURL", c.moreGameServerURL);
    r.text("moreGameClickServerURL", c.moreGameClickServerURL);
    r.text("feedbackServerURL", c.feedbackServerURL);
    r.text("moreGamePageUrlBase", c.moreGamePageUrlBase);
    r.text("gameRuleUrlBase", c.gameRuleUrlBase);
    r.text("storeDeveloperPageUrl", c.storeDeveloperPageUrl);
    r.text("game_keyword", c.game_keyword);
    r.number("connectTimeoutSeconds", c.connectTimeoutSeconds, kMinTimeoutSeconds,
             kMaxTimeoutSeconds);
    r.number("totalTimeoutSeconds", c.totalTimeoutSeconds, kMinTimeoutSeconds, kMaxTimeoutSeconds);
    int64_t image = int64_t(c.imageMaxBytes);
    if (r.integer("imageMaxBytes", image, 1, int64_t(kMaxImageBytes)))
        c.imageMaxBytes = size_t(image);
    return c;
}

// A kind not named here gets the smallest cap, so a new request with larger replies needs its own
// line.
std::size_t MaxReplyBytes(const std::string& kind, const BackendConfig& c) {
    if (kind == "icon") return c.imageMaxBytes;
    if (kind == "catalogue") return kMaxCatalogueReplyBytes;
    return kMaxSmallReplyBytes;
}

std::string RebaseUrl(const std::string& url, const std::string& base) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos || base.empty()) return url;
    size_t pathStart = url.find('/', scheme + 3);
    std::string rest = pathStart == std::string::npos ? "" : url.substr(pathStart + 1);
    std::string b = base;
    if (b.back() != '/') b += '/';
    return b + rest;
}

void RebaseBackendConfig(BackendConfig& c, const std::string& base) {
    for (auto& u : c._serverUrls) u = RebaseUrl(u, base);
    // Pointers let the loop change the members themselves. storeDeveloperPageUrl is not in the
    // list and keeps its configured host.
    for (std::string* u : {&c.moreGameServerURL, &c.moreGameClickServerURL, &c.feedbackServerURL,
                           &c.moreGamePageUrlBase, &c.gameRuleUrlBase})
        *u = RebaseUrl(*u, base);
}

std::optional<std::filesystem::path> AccessTokenFile() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        return std::filesystem::path(x) / "mirel" / "token";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".config" / "mirel" / "token";
    return std::nullopt;
}

std::string ReadAccessToken() {
    std::string token;
    // Set but empty counts as not set, as it does for mirel-server.
    if (const char* env = std::getenv("MIREL_TOKEN"); env && *env) {
        token = trim(env);
    } else if (auto file = AccessTokenFile(); file && std::filesystem::exists(*file)) {
        if (auto text = readFile(*file, 4096)) {
            // Without a line break find gives npos, and substr then takes the whole text.
            std::string first = text->substr(0, text->find('\n'));
            token = trim(first);
        } else {
            logWarn("backend: cannot read the access token file {}", file->string());
        }
    }
    if (token.empty()) {
        logWarn(
            "backend: no access token (MIREL_TOKEN or the user's token file); the endpoints will "
            "refuse requests");
        return token;
    }
    // An empty token has already returned above, so an empty text is never registered as a secret.
    registerSecret(token);
    bool alnum = token.size() == 32;
    // The unsigned type matters: isalnum is undefined for negative char values.
    for (unsigned char ch : token) alnum = alnum && std::isalnum(ch);
    if (!alnum)
        logWarn("backend: the access token is not 32 letters and digits; sending it anyway");
    return token;
}

uint64_t BackendRecorder::begin(std::string kind, const std::string& method, const std::string& url,
                                const std::string& body) {
    BackendRequestRecord r;
    // Ids only grow, even across clear(), so a late finish cannot hit another request's record.
    r.id = nextId_++;
    r.kind = std::move(kind);
    r.method = method;
    r.url = maskSecrets(url);
    r.body = maskSecrets(body);
    records_.push_back(std::move(r));
    while (records_.size() > kCapacity) records_.pop_front();
    return records_.back().id;
}

void BackendRecorder::finish(uint64_t id, bool transportOk, long status, const std::string& error) {
    // If the record was already dropped or cleared, the loop finds nothing and the result is
    // discarded.
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
        if (it->id != id) continue;
        it->status = status;
        it->error = maskSecrets(error);
        // A transport failure outranks the status, and the exact error text "abandoned" selects
        // its own outcome. Otherwise 204 gives "ok" and 404 "http error".
        it->outcome = !transportOk ? (error == "abandoned" ? "abandoned" : "failed")
                      : (status >= 200 && status < 300) ? "ok"
                                                        : "http error";
        return;
    }
}

Json BackendRecorder::toJson() const {
    Json a = Json::array();
    for (auto& r : records_) {
        Json j = {{"kind", r.kind},
                  {"method", r.method},
                  {"url", r.url},
                  {"outcome", r.outcome},
                  {"status", r.status}};
        if (!r.body.empty()) j["body"] = r.body;
        if (!r.error.empty()) j["error"] = r.error;
        a.push_back(std::move(j));
    }
    return a;
}

BackendRecorder& backendRecorder() {
    static BackendRecorder r;
    return r;
}
