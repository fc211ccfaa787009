// The desktop's advertising-consent service, shaped like a phone's consent SDK: it updates the
// consent information for the configured region, says whether a form is available and whether
// consent is required, loads the form and shows it. The form is drawn by the app in the overlay
// layer ("ConsentForm", buttons "accept" and "decline"); the answer is kept in the preference
// store under kAnswerKey and can be reset from the command line (`mirel consent reset`). Each
// step can be made to fail by configuration, so that every error path can be exercised. Timers
// run on the engine's real-time clock and answers arrive on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"

namespace platform {

class Engine;

struct ConsentSettings {
    std::string region = "EEA";  // where the user is, as the service would find out
    std::vector<std::string> regionsRequiringConsent{"EEA", "UK", "CH"};
    bool formAvailable = true;
    double updateSeconds = 0.3, loadSeconds = 0.2;
    // A screen the form does not cover: shown while that screen is up (the splash), the form
    // waits until it has given way, so that the player sees the game before being asked.
    std::string holdOnScreen;
    // Non-empty: that step fails with this message.
    std::string updateError, loadError, dismissError;

    static ConsentSettings fromJson(const Json& j, ConsentSettings defaults);
    static ConsentSettings fromJson(const Json& j) { return fromJson(j, ConsentSettings()); }
};

enum class ConsentStatus { Unknown, Required, NotRequired, Obtained };
const char* consentStatusName(ConsentStatus s);

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    bool debugGeographyEnabled = false;  // on: the region is taken as one that requires consent
    std::vector<std::string> testDeviceHashedIds;
};

struct FormError {
    std::string message;
};

class ConsentService;

class ConsentForm {
public:
    // Puts the form on screen; onDismissed runs once after the user answered.
    void show(std::function<void(std::optional<FormError>)> onDismissed);

private:
    friend class ConsentService;
    std::weak_ptr<ConsentService> service_;
};

class ConsentService : public std::enable_shared_from_this<ConsentService> {
public:
    static constexpr const char* kAnswerKey = "consent_answer";  // "accepted" or "declined"
    static std::shared_ptr<ConsentService> create(Engine& engine, ConsentSettings settings);

    void requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                  std::function<void(std::optional<FormError>)> done);
    bool isConsentFormAvailable() const { return updated_ && settings_.formAvailable; }
    ConsentStatus consentStatus() const { return status_; }
    void loadForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done);

    std::string answer() const;  // the stored answer, empty when none
    static void resetAnswer();   // forgets the stored answer (saved at once)
    bool formOpen() const;
    Json stateJson() const;

    ConsentService(Engine& engine, ConsentSettings settings) : engine_(engine), settings_(std::move(settings)) {}

private:
    friend class ConsentForm;
    void after(double seconds, std::function<void()> fn);
    void showForm(std::function<void(std::optional<FormError>)> onDismissed);
    void answerWith(const std::string& answer, std::function<void(std::optional<FormError>)> onDismissed);
    ConsentStatus statusNow() const;

    Engine& engine_;
    ConsentSettings settings_;
    bool updated_ = false, debugGeography_ = false, formShown_ = false, holdLogged_ = false;
    ConsentStatus status_ = ConsentStatus::Unknown;
    std::vector<std::string> testDevices_;
};

}  // namespace platform
