// Analytics: the dependency check, the user identity, push registration and events, with the
// desktop sink standing in for the service.
#include "services/analytics_manager.h"

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/desktop/platform_info.h"
#include "services/social_event_manager.h"
#include "state/date_text.h"
#include "state/gs.h"

using namespace platform;

// Start-up has two stages: awake creates the sink and starts the dependency check, and on a later
// frame a writable sink leads to InitializeAnalytics, which writes the setup record and opens the
// way for events. CustomeEvents drops what arrives before that or while offline. An event that
// passes goes to the sink, then into `sent` for stateJson, and last to the social service, which
// gets its values in a different text form.
AnalyticsManager* AnalyticsManager::Inst = nullptr;

AnalyticsManager::AnalyticsManager() : AnalyticsManager(ServicesConfig{}) {}

AnalyticsManager::AnalyticsManager(ServicesConfig config) : config_(std::move(config)) {
    // Read from config_, because the parameter has already been moved from.
    pushAppId = config_.pushAppId;
}

AnalyticsManager::~AnalyticsManager() = default;

void AnalyticsManager::awake() {
    logInfo("analytics: start-up begun");
    // The sink must exist before the check is started, since CheckAndFixDependencies uses it
    // without a null test.
    sink_ = std::make_unique<EventSink>(Paths::persistentDataPath() / config_.analyticsSink);
    // Push messaging registers its token as soon as the service is up; on the desktop no token
    // is ever issued.
    logInfo("analytics: push token registration requested on initialisation");
    startCoroutine(CheckAndFixDependencies(), "CheckAndFixDependencies");
}

// The service checks its dependencies in the background and answers on a later frame.
Sequence AnalyticsManager::CheckAndFixDependencies() {
    co_await NextFrame();
    dependencyStatus = sink_->writable() ? "Available" : "UnavailableOther";
    logInfo("analytics: dependency status {}", dependencyStatus);
    if (dependencyStatus != "Available") {
        logError("analytics: dependencies not available ({}); analytics is off for this run",
                 dependencyStatus);
        // Leaving here keeps analyticsInitialized false, so CustomeEvents goes on dropping events.
        co_return;
    }
    pushSubscribed = true;
    InitializeAnalytics();
}

void AnalyticsManager::InitializeAnalytics() {
    // Set before the setup record, which carries it; event records repeat the same id.
    userId_ = deviceId();
    sink_->append(Json{{"type", "setup"},
                       {"time", FormatLocalDateTime(localDateTimeNow())},
                       {"collectionEnabled", true},
                       {"userProperties", {{"sign_up_method", packageId()}}},
                       {"userId", userId_},
                       {"sessionTimeoutMinutes", 30}});
    // Set after the setup record is appended, so that record is in the sink before CustomeEvents
    // lets an event through.
    analyticsInitialized = true;
    logInfo("analytics: initialised");
}

void AnalyticsManager::OnTokenReceived(const std::string& sender, const std::string& token) {
    (void)token;  // a registration token identifies the device: it goes to no log
    logInfo("analytics: push registration token received from {}", sender.empty() ? "?" : sender);
    if (pushAppId.empty()) return;
    ++pushInitCount;
    // Keeps the id actually used, even if the public pushAppId is changed later.
    pushInitAppId = pushAppId;
    logInfo("analytics: push notifications initialised with app id {}", pushAppId);
}

void AnalyticsManager::OnMessageReceived(const std::string& sender, const Json&) {
    logInfo("analytics: push message received from {}", sender.empty() ? "?" : sender);
}

void AnalyticsManager::CustomeEvents(const std::string& ename, const Json& objIn) {
    // Null and non-object parameters both become an empty object, so the event itself is still
    // logged; only the second case warns.
    Json obj = objIn.is_object() ? objIn : Json::object();
    if (!objIn.is_null() && !objIn.is_object())
        logWarn("analytics: parameters of {} are not an object; none sent", ename);
    // Without a GS instance the manager counts as offline.
    bool online = GS::Inst && GS::Inst->internetAvail();
    if (!online || !analyticsInitialized) {
        logInfo("analytics: {} dropped ({})", ename,
                !online ? "offline" : "analytics not initialised");
        return;
    }
    // Values are stored as JSON text: the string gold keeps its quotation marks, the number 5
    // becomes the text 5, and a nested object becomes its serialised form. The replace handler
    // substitutes invalid UTF-8 instead of throwing.
    Json params = Json::object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        params[it.key()] = it.value().dump(-1, ' ', false, Json::error_handler_t::replace);
    Json record = {{"type", "event"},
                   {"time", FormatLocalDateTime(localDateTimeNow())},
                   {"userId", userId_},
                   {"name", ename}};
    if (!params.empty()) record["params"] = params;
    sink_->append(record);
    // Unlike the sink record, this entry has "params" even when empty. With kSentKept at 50, the
    // 51st event pushes out the oldest.
    sent.push_back({{"name", ename}, {"params", params}});
    while (sent.size() > kSentKept) sent.pop_front();
    logInfo("analytics: event {}", ename);

    if (!SocialEventManager::Inst) return;
    SocialParams map;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const Json& v = it.value();
        // Strings go over without JSON quotation marks, while numbers and booleans use their JSON
        // text, such as 5 or true. Nulls, arrays and nested objects are left out here, though the
        // sink record has them.
        if (v.is_string())
            map.emplace_back(it.key(), v.get<std::string>());
        else if (v.is_number() || v.is_boolean())
            map.emplace_back(it.key(), v.dump());
        else
            logWarn(
                "analytics: field {} of {} is neither text, number nor boolean; not sent to the "
                "social service",
                it.key(), ename);
    }
    SocialEventManager::Inst->sendCustomEvent(ename, map);
}

Json AnalyticsManager::stateJson() const {
    Json events = Json::array();
    for (auto& e : sent) events.push_back(e);
    // Can be asked before awake: the sink path is then reported as empty text.
    return {{"initialized", analyticsInitialized},
            {"dependencyStatus", dependencyStatus},
            {"push",
             {{"subscribed", pushSubscribed},
              {"initialisations", pushInitCount},
              {"appId", pushInitAppId}}},
            {"sink", sink_ ? sink_->path().string() : ""},
            {"events", events}};
}
