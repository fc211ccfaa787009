// Social app events on the desktop sink: start-up, activation, the deferred app link and events.
#include "services/social_event_manager.h"

#include <cctype>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/desktop/platform_info.h"
#include "state/date_text.h"

using namespace platform;

// Writes activation and custom events to a file sink and keeps the latest events in memory for the
// state answer. awake opens the sink and starts InitService, which checks a frame later that the
// sink is writable; InitCallback then logs the activation and starts the app link step. A link
// whose query mentions request_ids is turned into a custom event.
SocialEventManager* SocialEventManager::Inst = nullptr;

SocialEventManager::SocialEventManager() : SocialEventManager(ServicesConfig{}) {}

SocialEventManager::SocialEventManager(ServicesConfig config) : config_(std::move(config)) {}

SocialEventManager::~SocialEventManager() = default;

void SocialEventManager::awake() {
    logInfo("social: start-up");
    // The sink must exist before anything below runs: InitService and logActivation use sink_
    // without testing it.
    sink_ = std::make_unique<EventSink>(Paths::persistentDataPath() / config_.socialSink);
    if (serviceInitialized) {
        logActivation();
        return;
    }
    startCoroutine(InitService(), "InitService");
}

// The service starts in the background and reports on a later frame.
Sequence SocialEventManager::InitService() {
    co_await NextFrame();
    // A sink that cannot be written counts as a failed start, so neither the activation nor the
    // app link step follows.
    serviceInitialized = sink_->writable();
    InitCallback();
}

void SocialEventManager::InitCallback() {
    if (!serviceInitialized) {
        logError("social: the app-events service failed to initialise");
        return;
    }
    startCoroutine(FetchDeferredAppLink(), "FetchDeferredAppLink");
    logActivation();
}

Sequence SocialEventManager::FetchDeferredAppLink() {
    co_await NextFrame();
    DeepLinkCallback("");  // a desktop install is never reached through an app link
}

void SocialEventManager::logActivation() {
    ++activations;
    sink_->append(
        Json{{"type", "activate_app"}, {"time", FormatLocalDateTime(localDateTimeNow())}});
    logInfo("social: app activated");
}

void SocialEventManager::DeepLinkCallback(const std::string& result) {
    if (result.empty()) return;
    auto query = AppLinkQuery(result);
    if (!query) {
        logWarn("social: the deferred app link is not a valid address");
        return;
    }
    // This is a plain substring search over the query, so the text matches anywhere in it, in a
    // key or a value.
    if (query->find("request_ids") != std::string::npos) sendCustomEvent("isDeeped");
}

void SocialEventManager::OnHideApp(bool isGameShown) {
    // A time scale of 0 stops the engine's scaled time while the app is hidden, and 1 restores
    // normal speed.
    if (Engine* e = object().engine()) e->clock().setTimeScale(isGameShown ? 1.f : 0.f);
}

void SocialEventManager::sendCustomEvent(const std::string& eventName,
                                         const std::optional<SocialParams>& obj) {
    Json params = Json::object();
    if (obj)
        for (auto& [k, v] : *obj) params[k] = v;
    Json record = {{"type", "event"},
                   {"time", FormatLocalDateTime(localDateTimeNow())},
                   {"name", eventName},
                   {"valueToSum", nullptr}};
    // The written record has params only when the caller gave some, while the copy in sent always
    // has them, as an empty object if need be.
    if (obj) record["params"] = params;
    // An event sent before awake has no sink yet; it is still kept in sent and logged.
    if (sink_) sink_->append(record);
    sent.push_back({{"name", eventName}, {"params", params}});
    while (sent.size() > kSentKept) sent.pop_front();
    logInfo("social: event {}", eventName);
}

Json SocialEventManager::stateJson() const {
    Json events = Json::array();
    for (auto& e : sent) events.push_back(e);
    return {{"initialized", serviceInitialized},
            {"activations", activations},
            {"sink", sink_ ? sink_->path().string() : ""},
            {"events", events}};
}

// Checks the form of the address and returns its query without the "?". No value means a malformed
// address, while an empty text means a valid one without a query.
std::optional<std::string> AppLinkQuery(const std::string& url) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::nullopt;
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    if (colon + 1 >= url.size()) return std::nullopt;
    // Spaces, control characters and DEL are refused anywhere in the address.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    size_t q = url.find('?', colon);
    if (q == std::string::npos) return std::string();
    size_t hash = url.find('#', q);
    // For "x:y?a=1#b", q is 3 and hash is 7, so 7 - 3 - 1 = 3 characters are taken: "a=1".
    return url.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1);
}
