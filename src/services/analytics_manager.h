// AnalyticsManager: starts the analytics service and its push messaging, and offers
// CustomeEvents, the one entry point through which screens log events; every event logged there
// is forwarded to the social events service too. On the desktop the analytics service is a
// JSON-lines sink in the persistent data folder (platform/event_sink.h): its dependency check
// succeeds when the sink can be written, and each event is one line whose parameter values are
// the fields' JSON texts. Push tokens never arrive on the desktop; OnTokenReceived is the path
// they would take.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/desktop/event_sink.h"
#include "services/services_config.h"

class AnalyticsManager : public platform::Component {
public:
    static AnalyticsManager* Inst;
    AnalyticsManager();
    explicit AnalyticsManager(ServicesConfig config);
    ~AnalyticsManager() override;

    bool analyticsInitialized = false;
    std::string pushAppId;

    // Logs ename with obj's fields (null = no fields); dropped while offline or before the
    // analytics service is ready.
    void CustomeEvents(const std::string& ename, const platform::Json& obj = platform::Json());
    void InitializeAnalytics();
    // Push messaging callbacks: a registration token (never logged) and a message.
    void OnTokenReceived(const std::string& sender, const std::string& token);
    void OnMessageReceived(const std::string& sender, const platform::Json& e);

    // --- the desktop services, for the state answer and tests ---
    std::string dependencyStatus;     // empty while the check runs, then "Available" or the failure
    bool pushSubscribed = false;      // OnTokenReceived / OnMessageReceived are subscribed
    int pushInitCount = 0;            // push-notification service initialisations (one per token)
    std::string pushInitAppId;        // the app id it was last initialised with
    std::deque<platform::Json> sent;  // the last events logged, oldest first
    static constexpr size_t kSentKept = 50;
    platform::Json stateJson() const;
    const platform::EventSink* sink() const { return sink_.get(); }

    void awake() override;
    std::string_view typeName() const override { return "AnalyticsManager"; }

private:
    platform::Sequence CheckAndFixDependencies();
    ServicesConfig config_;
    std::unique_ptr<platform::EventSink> sink_;
    std::string userId_;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<AnalyticsManager> inst_{this};
};
