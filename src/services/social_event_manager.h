// SocialEventManager: the social network's app-events service: its start with the app
// activation, the deferred app link checked at start, and named events with text parameters.
// On the desktop the service is a JSON-lines sink in the persistent data folder; values arrive
// there as plain text. A desktop install has no deferred app link, so the service answers with
// an empty one.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/desktop/event_sink.h"
#include "services/services_config.h"

// Event parameters by name, in the order the caller gave them.
using SocialParams = std::vector<std::pair<std::string, std::string>>;

class SocialEventManager : public platform::Component {
public:
    static SocialEventManager* Inst;
    SocialEventManager();
    explicit SocialEventManager(ServicesConfig config);
    ~SocialEventManager() override;

    // Logs an app event with no value to sum and obj as its parameters (none: no parameters).
    void sendCustomEvent(const std::string& eventName,
                         const std::optional<SocialParams>& obj = std::nullopt);

    // The service's callbacks.
    void InitCallback();
    void OnHideApp(bool isGameShown);
    void DeepLinkCallback(const std::string& result);

    // --- the desktop service, for the state answer and tests ---
    bool serviceInitialized = false;
    int activations = 0;              // app-activation events logged
    std::deque<platform::Json> sent;  // the last events, oldest first
    static constexpr size_t kSentKept = 50;
    platform::Json stateJson() const;
    const platform::EventSink* sink() const { return sink_.get(); }

    void awake() override;
    std::string_view typeName() const override { return "SocialEventManager"; }

private:
    platform::Sequence InitService();
    platform::Sequence FetchDeferredAppLink();
    void logActivation();
    ServicesConfig config_;
    std::unique_ptr<platform::EventSink> sink_;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<SocialEventManager> inst_{this};
};

// The query part of an absolute address ("scheme:...?query#fragment"), or none when the text is
// not an absolute address. An address without '?' has an empty query.
std::optional<std::string> AppLinkQuery(const std::string& url);
