// The backend client: usage counters, the more-games catalogue and its remote tuning
// values, taps on catalogue entries, the feedback form, and the addresses of the rules and
// more-games pages. Every request is a timed sequence on the platform's HTTP client with the
// configured connect and total time-outs; nothing is retried, and a reply is applied whenever
// it arrives, whatever screen is current. Values placed into a query are percent-encoded, so a
// stored location (which comes from a server's reply) cannot change the address around it.
#include <cstdio>
#include <string_view>

#include "base/location.h"
#include "platform/core/log.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/prefs_store.h"
#include "platform/core/random.h"
#include "platform/core/web_request.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/overlay.h"
#include "state/backend_client.h"
#include "state/catalogue_reply.h"
#include "state/dialogs.h"

#include "platform/core/i18n.h"

using namespace platform;
// A stored or reported location outside the rule would be refused by the counter endpoint on
// every lookup: the rule is the endpoint's own.
using base::isLocationLabel;

namespace {

constexpr const char* kProductPath = "mirel-card-game";
constexpr const char* kOs = "Android";

std::string todayText() {
    LocalDateTime t = localDateTimeNow();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
}

// The where[...] query of the counter endpoint, every value percent-encoded.
std::string whereQuery(const std::string& D, const std::string& V, const std::string& os,
                       const std::string& L) {
    return "where[sdate]=" + percentEncode(D) + "&where[version]=" + percentEncode(V) +
           "&where[os]=" + percentEncode(os) + "&where[location]=" + percentEncode(L);
}

std::string failureText(const HttpResponse& r) {
    return r.transportOk ? "HTTP status " + std::to_string(r.status) : r.error;
}

// Marks a record abandoned when its sequence is destroyed before the reply arrives.
struct PendingRecord {
    uint64_t id;
    bool done = false;
    ~PendingRecord() {
        if (!done) backendRecorder().finish(id, false, 0, "abandoned");
    }
};

}  // namespace

BackendClient::BackendClient(Component& host) : host_(host) {
    // Nothing is addressed before the configuration is applied.
    config_._serverUrls.clear();
    config_.moreGameServerURL.clear();
    config_.moreGameClickServerURL.clear();
    config_.feedbackServerURL.clear();
    config_.moreGamePageUrlBase.clear();
    config_.gameRuleUrlBase.clear();
    config_.storeDeveloperPageUrl.clear();
    config_.game_keyword.clear();
}

void BackendClient::applyBackendConfig(const BackendConfig& c, std::string accessToken) {
    config_ = c;
    token_ = std::move(accessToken);
    registerSecret(token_);
}

int32_t BackendClient::getDeviceDet() const {
    return platformNumericCode();
}

Sequence BackendClient::backendSend(std::string kind, HttpRequest request, HttpResponse* out) {
    request.connectTimeoutSeconds = config_.connectTimeoutSeconds;
    request.totalTimeoutSeconds = config_.totalTimeoutSeconds;
    request.maxResponseBytes = MaxReplyBytes(kind, config_);
    PendingRecord rec{backendRecorder().begin(kind, request.method, request.url, request.body)};
    if (!HttpClient::Inst) {
        logWarn("backend: no HTTP client; {} request dropped", kind);
        rec.done = true;
        backendRecorder().finish(rec.id, false, 0, "no HTTP client");
        *out = HttpResponse{.error = "no HTTP client"};
        co_return;
    }
    *out = co_await WebRequest(*HttpClient::Inst, std::move(request));
    rec.done = true;
    backendRecorder().finish(rec.id, out->transportOk, out->status, out->error);
}

Sequence BackendClient::postJson(std::string kind, std::string url, Json body, HttpResponse* out,
                                 std::vector<std::pair<std::string, std::string>> headers) {
    HttpRequest req;
    req.method = "POST";
    req.url = std::move(url);
    req.body = body.dump();
    req.headers = {{"Content-Type", "application/json"}};
    for (auto& h : headers) req.headers.push_back(std::move(h));
    co_await backendSend(std::move(kind), std::move(req), out);
}

Sequence BackendClient::submitTrackingQuery(std::vector<std::string> BodyParams) {
    if (size_t(config_._server) >= config_._serverUrls.size()) {
        logError("backend: no counter endpoint configured for server {}", int(config_._server));
        co_return;
    }
    const std::string base = config_._serverUrls[size_t(config_._server)] + kProductPath;
    std::string L = prefs().getString("location", "Others");
    if (!isLocationLabel(L)) {
        logWarn("backend: the stored location ({} bytes) is not usable; \"Others\" is used",
                L.size());
        L = "Others";
        prefs().setString("location", L);
        prefs().save();
    }
    const std::string os = kOs;
    const std::string V = appVersion();

    HttpRequest lookup;
    lookup.url = base + "/count?" + whereQuery(todayText(), V, os, L);
    lookup.headers = {{"X-Access-Token", token_}};
    HttpResponse r;
    co_await backendSend("count", std::move(lookup), &r);
    if (!r.success()) {
        logWarn("backend: counter lookup failed: {}", failureText(r));
        // A refused lookup may be the location's fault; without this it would be refused for good.
        if (r.transportOk && r.status == 400 && L != "Others") {
            logWarn(
                "backend: the counter lookup was refused; the location \"Others\" is used from now "
                "on");
            prefs().setString("location", "Others");
            prefs().save();
        }
        co_return;
    }
    std::string why = "not a JSON object";
    auto reply = parseJson(r.body, &why);
    if (!reply || !reply->is_object()) {
        logWarn("backend: counter lookup reply refused ({}); counters dropped", why);
        co_return;
    }
    int32_t count = checkINTParseAndGetValue(*reply, "count", 0);
    if (reply->contains("location") && (*reply)["location"].is_string()) {
        std::string loc = (*reply)["location"].get<std::string>();
        if (!isLocationLabel(loc)) {
            // Only its size is logged: the text itself may hold anything.
            logWarn(
                "backend: the counter endpoint gave an unusable location ({} bytes); \"{}\" is "
                "kept",
                loc.size(), L);
        } else if (loc != L) {
            L = loc;
            prefs().setString("location", L);
            prefs().save();
        }
    }

    const std::string D = todayText();
    Json body = Json::object();
    std::string url = base;
    if (count != 0) {
        url += "?type=patch&" + whereQuery(D, V, os, L);
    } else {
        body["version"] = V;
        body["os"] = os;
        body["location"] = L;
        body["sdate"] = D;
    }
    for (auto& name : BodyParams) body[name] = 1;
    HttpResponse done;
    // Named first: GCC 12 miscompiles a braced list of literals as a coroutine call's argument.
    std::vector<std::pair<std::string, std::string>> tokenHeader{{"X-Access-Token", token_}};
    co_await postJson("counter", std::move(url), std::move(body), &done, std::move(tokenHeader));
    if (!done.success()) logInfo("backend: counter request failed: {}", failureText(done));
}

void BackendClient::GetMoreGamesFromServer() {
    Json form = Json::object();
    form["keyword"] = config_.game_keyword;
    form["device_type"] = getDeviceDet();
    form["organization"] = "vk";
    form["token"] = token_;
    host_.startCoroutine(DataSendToServer("", std::move(form)), "DataSendToServer");
}

Sequence BackendClient::DataSendToServer(std::string /*action*/, Json form) {
    if (!isNetworkReachable()) {
        logInfo("backend: offline; the more-games catalogue is not requested");
        co_return;
    }
    HttpResponse r;
    co_await postJson("catalogue", config_.moreGameServerURL, std::move(form), &r);
    if (!r.success()) {
        logInfo("backend: catalogue request failed: {}", failureText(r));
        co_return;
    }
    std::string why;
    auto reply = parseJson(r.body, &why);
    if (!reply) {
        logInfo("backend: catalogue reply refused ({}); nothing changes", why);
        co_return;
    }
    MoreGameDataSplit(reply);
}

void BackendClient::MoreGameDataSplit(const std::optional<Json>& data) {
    std::string why;
    std::optional<CatalogueReply> c = ReadCatalogueReply(data, &why);
    if (!c) {
        logInfo("backend: catalogue reply ignored: {}", why);
        return;
    }
    for (const std::string& note : c->notes) logWarn("backend: catalogue reply: {}", note);
    prefs().setInt("dxProb", c->dxProb);
    prefs().setInt("winningProb", c->winningProb);
    prefs().setInt("compulsoryProb", c->compulsoryProb);
    prefs().save();
    if (c->FRONTEND_LOG == 1) showReporterObj();
    moreGames_ = std::move(c->games);
    logInfo("backend: catalogue of {} games; percentages {}/{}/{}", moreGames_.size(), c->dxProb,
            c->winningProb, c->compulsoryProb);
}

void BackendClient::showReporterObj() {
    if (Overlay::Inst && !Overlay::Inst->logViewerOpen()) Overlay::Inst->toggleLogViewer();
}

void BackendClient::MoreGameClick(const MoreGames& moreGames) {
    Json form = Json::object();
    form["keyword"] = moreGames.keyword;
    form["gameName"] = config_.game_keyword;
    form["device_type"] = getDeviceDet();
    form["organization"] = "vk";
    form["token"] = token_;
    host_.startCoroutine(DataSendToServerMore("", std::move(form)), "DataSendToServerMore");
}

Sequence BackendClient::DataSendToServerMore(std::string /*action*/, Json form) {
    if (!isNetworkReachable()) co_return;
    HttpResponse r;
    co_await postJson("tap", config_.moreGameClickServerURL, std::move(form), &r);
    if (!r.success()) logInfo("backend: tap record failed: {}", failureText(r));
}

void BackendClient::onFeedbackFormSubmission(Json form) {
    form["token"] = token_;
    form["game_name"] = config_.game_keyword;
    host_.startCoroutine(DataFeedbackSendToServer("", std::move(form)), "DataFeedbackSendToServer");
}

Sequence BackendClient::DataFeedbackSendToServer(std::string /*action*/, Json form) {
    HttpResponse r;
    co_await postJson("feedback", config_.feedbackServerURL, std::move(form), &r);
    if (!r.success()) logInfo("backend: feedback request failed: {}", failureText(r));
    // Shown whatever the outcome.
    showInfoDialog(platform::tr("Alert"),
                   platform::tr("Your valuable feedback successfully submitted, Thank you"),
                   platform::tr("Close"), {});
}

Json BackendClient::backendStateJson() const {
    Json catalogue = Json::array();
    for (auto& m : moreGames_)
        catalogue.push_back({{"Appname", m.Appname},
                             {"keyword", m.keyword},
                             {"AppIconUrl", m.AppIconUrl},
                             {"AppUrl", m.AppUrl},
                             {"bundleName", m.bundleName}});
    return {{"requests", backendRecorder().toJson()},
            {"_moreGames", catalogue},
            {"dxProb", dxProb()},
            {"winningProb", winningProb()},
            {"compulsoryProb", compulsoryProb()},
            {"location", prefs().getString("location", "Others")},
            {"token", token_.empty() ? "" : "***"}};
}

std::string BackendClient::getGameRuleUrl() const {
    return pageUrlInLanguage(config_.gameRuleUrlBase + percentEncode(config_.game_keyword) +
                             "?det=" + std::to_string(getDeviceDet()));
}

std::string BackendClient::pageUrlInLanguage(const std::string& url) {
    // English is the pages' own language: its addresses stay as they always were.
    const std::string_view code = platform::language().code;
    if (code == "en") return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "lang=" + std::string(code);
}

std::string BackendClient::getMoreGamePageUrl() const {
    return config_.moreGamePageUrlBase + "?keyword=" + percentEncode(config_.game_keyword) +
           "&device_type=" + std::to_string(getDeviceDet()) +
           "&organization=vk&token=" + percentEncode(token_);
}

int32_t BackendClient::dxProb() const {
    return prefs().getInt("dxProb", 60);
}
int32_t BackendClient::winningProb() const {
    return prefs().getInt("winningProb", 50);
}
int32_t BackendClient::compulsoryProb() const {
    return prefs().getInt("compulsoryProb", 80);
}
