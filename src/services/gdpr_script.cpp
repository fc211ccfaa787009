// The consent step, then the first network's initialisation.
#include "services/gdpr_script.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "services/ad_network_a_manager.h"

using namespace platform;

// Consent runs as a chain of callbacks: update the information, load the form, show it, and wait
// for its dismissal. A reported failure or an early end stores its `outcome` and goes straight to
// setGDPRInit, which records the step and starts the first network. TestDeviceIds is copied into
// the request in start, so it has to be filled before then.
std::vector<std::string> GDPRScript::TestDeviceIds;
GDPRScript* GDPRScript::Inst = nullptr;

GDPRScript::GDPRScript(ConsentSettings settings) : settings_(std::move(settings)) {}
GDPRScript::~GDPRScript() = default;

void GDPRScript::start() {
    Engine* engine = object().engine();
    if (!engine) return;
    consent = ConsentService::create(*engine, settings_);
    ConsentRequestParameters params;
    params.tagForUnderAgeOfConsent = false;
    params.debugGeographyEnabled = false;
    params.testDeviceHashedIds = TestDeviceIds;
    // An answer may come after this component is gone, so each callback carries this reference and
    // tests it before touching a member.
    Ref<GDPRScript> self(this);
    consent->requestConsentInfoUpdate(params, [self](std::optional<FormError> error) {
        if (!self) return;
        if (error) {
            logError("OnConsentInfoUpdated: " + error->message);
            self->outcome = "updateFailed";
            return self->setGDPRInit();
        }
        if (!self->consent->isConsentFormAvailable()) {
            self->outcome = "noForm";
            return self->setGDPRInit();
        }
        self->consent->loadForm([self](std::shared_ptr<ConsentForm> form, std::optional<FormError> loadError) {
            if (!self) return;
            if (loadError || !form) {
                logError("OnLoadConsentForm: " + (loadError ? loadError->message : std::string("no form")));
                self->outcome = "loadFailed";
                return self->setGDPRInit();
            }
            // A loaded form is not shown for its own sake: any status but Required ends the step
            // here.
            if (self->consent->consentStatus() != ConsentStatus::Required) {
                self->outcome = "notRequired";
                return self->setGDPRInit();
            }
            // Provisional: this stays in the state answer while the form is open, until the
            // dismissal callback replaces it.
            self->outcome = "formShown";
            form->show([self](std::optional<FormError> dismissError) {
                if (!self) return;
                if (dismissError) logError("OnDismissForm: " + dismissError->message);
                self->outcome = dismissError ? "dismissFailed" : "answered";
                self->setGDPRInit();
            });
        });
    });
}

void GDPRScript::setGDPRInit() {
    // The flag and the saved key are written before the network is initialised. The value 1 says
    // that the step ended, not what the user chose, since failures write it too.
    finished = true;
    prefs().setInt("gdpr_request", 1);
    prefs().save();
    if (AdNetworkAManager::Inst) AdNetworkAManager::Inst->InitializeNetworkA();
}

Json GDPRScript::stateJson() const {
    Json s = consent ? consent->stateJson() : Json::object();
    s["finished"] = finished;
    s["outcome"] = outcome;
    return s;
}
