// The consent service and its in-app form.
#include "platform/desktop/consent.h"
#include "platform/core/i18n.h"

#include <algorithm>
#include <limits>

#include "platform/core/config_reader.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/core/tween.h"
#include "platform/media/popup_frame.h"
#include "platform/media/resources.h"
#include "platform/media/widgets.h"

namespace platform {

namespace {
// Plays the part of a consent service from configured settings and one stored preference, and
// draws the question itself. A successful update sets updated_ and status_; loadForm fails until
// that has happened, and otherwise hands out a form whose show() leads to showForm. Both buttons
// end in answerWith, which saves the answer, clears formShown_ and calls the waiting callback.
// Steps that take time go through after(), which drops the work when the service has gone.
const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);

}  // namespace

const char* consentStatusName(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::Unknown: return "unknown";
        case ConsentStatus::Required: return "required";
        case ConsentStatus::NotRequired: return "notRequired";
        case ConsentStatus::Obtained: return "obtained";
    }
    return "unknown";
}

ConsentSettings ConsentSettings::fromJson(const Json& j, ConsentSettings d) {
    ConfigReader r(j, "ads.json consent");
    constexpr double kAny = std::numeric_limits<double>::max();
    r.text("region", d.region);
    r.texts("regionsRequiringConsent", d.regionsRequiringConsent);
    r.boolean("formAvailable", d.formAvailable);
    // The range given is the widest a double has, and a negative number is then raised to zero: -2
    // becomes 0, which after() runs on the next frame.
    if (r.number("updateSeconds", d.updateSeconds, -kAny, kAny))
        d.updateSeconds = std::max(0.0, d.updateSeconds);
    if (r.number("loadSeconds", d.loadSeconds, -kAny, kAny))
        d.loadSeconds = std::max(0.0, d.loadSeconds);
    r.text("updateError", d.updateError);
    r.text("loadError", d.loadError);
    r.text("dismissError", d.dismissError);
    r.text("holdOnScreen", d.holdOnScreen);
    return d;
}

std::shared_ptr<ConsentService> ConsentService::create(Engine& engine, ConsentSettings settings) {
    return std::make_shared<ConsentService>(engine, std::move(settings));
}

// The service must be owned by a shared_ptr, as create() arranges: otherwise weak_from_this() is
// empty and fn would never run. The lock is tried when the timer fires, which is why callers here
// may capture a bare this.
void ConsentService::after(double seconds, std::function<void()> fn) {
    std::weak_ptr<ConsentService> self = weak_from_this();
    auto guarded = [self, fn = std::move(fn)] {
        if (self.lock()) fn();
    };
    if (seconds <= 0)
        engine_.scheduler().nextFrame(std::move(guarded));
    else
        engine_.scheduler().at(TimeBase::Real, engine_.clock().realtime() + seconds, std::move(guarded));
}

std::string ConsentService::answer() const { return prefs().getString(kAnswerKey, ""); }

// Only the store changes: a running service keeps its status_ until the next successful update.
void ConsentService::resetAnswer() {
    prefs().deleteKey(kAnswerKey);
    prefs().save();
}

// Obtained means that the question was answered, not that the user agreed. With the default list,
// region EEA gives Required while nothing is stored and Obtained after "declined"; a region
// outside the list gives NotRequired even if an answer is stored, unless debugGeography_ is on.
ConsentStatus ConsentService::statusNow() const {
    const auto& r = settings_.regionsRequiringConsent;
    bool required = debugGeography_ || std::find(r.begin(), r.end(), settings_.region) != r.end();
    if (!required) return ConsentStatus::NotRequired;
    return answer().empty() ? ConsentStatus::Required : ConsentStatus::Obtained;
}

void ConsentService::requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                              std::function<void(std::optional<FormError>)> done) {
    debugGeography_ = params.debugGeographyEnabled;
    testDevices_ = params.testDeviceHashedIds;
    after(settings_.updateSeconds, [this, done] {
        // A failed update leaves updated_ and status_ alone, so the result of an earlier success
        // still counts.
        if (!settings_.updateError.empty()) {
            if (done) done(FormError{settings_.updateError});
            return;
        }
        updated_ = true;
        status_ = statusNow();
        logInfo("consent: information updated for region {}: {}", settings_.region, consentStatusName(status_));
        if (done) done(std::nullopt);
    });
}

void ConsentService::loadForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
    after(settings_.loadSeconds, [this, done] {
        // Availability is judged after the wait, not at the call. With the default times, a load
        // requested together with the first update looks at 0.2 s, before the update lands at 0.3
        // s, and fails.
        if (!settings_.loadError.empty() || !isConsentFormAvailable()) {
            std::string why = settings_.loadError.empty() ? "No consent form is available" : settings_.loadError;
            if (done) done(nullptr, FormError{why});
            return;
        }
        auto form = std::make_shared<ConsentForm>();
        form->service_ = weak_from_this();
        if (done) done(form, std::nullopt);
    });
}

void ConsentForm::show(std::function<void(std::optional<FormError>)> onDismissed) {
    if (auto s = service_.lock()) s->showForm(std::move(onDismissed));
}

bool ConsentService::formOpen() const {
    // Asks the overlay itself rather than formShown_, and passes over a form already marked
    // destroyed but still in the list.
    for (auto& ch : engine_.overlayRoot().children())
        if (ch->name() == "ConsentForm" && !ch->destroyed()) return true;
    return false;
}

void ConsentService::showForm(std::function<void(std::optional<FormError>)> onDismissed) {
    if (formShown_) return;
    if (!settings_.holdOnScreen.empty() && engine_.currentScreen() == settings_.holdOnScreen) {
        if (!holdLogged_) logInfo("consent: the form waits until {} has given way", settings_.holdOnScreen);
        holdLogged_ = true;
        // Looks again after 0.1 real seconds. formShown_ is still false meanwhile, so the retry
        // gets past the first check.
        after(0.1, [this, onDismissed] { showForm(onDismissed); });
        return;
    }
    formShown_ = true;
    Object& o = engine_.overlayRoot().createChild("ConsentForm");
    addModalBackdrop(o);
    tweenAlpha(o, 1, 0.2).setIgnoreTimeScale();
    Object& panel = addPopupPanel(o, "Panel", {780, 470});
    addTitleBar(panel, N_("Your Privacy Matters"), {.textSize = 32, .textWidth = 700});
    addText(
        panel, "Body",
        N_("Mirel is free because it shows adverts. With your consent, our advertising partners "
           "may use "
           "an identifier of this device and the adverts you see to show you adverts that suit you "
           "and to measure how they perform.\n\nWithout it you still see adverts, but they are not "
           "chosen for you. Nothing about the game changes either way."),
        {.size = 20, .color = kCharcoal, .wrapWidth = 680}, {0, 30}, {700, 260})
        .shrinkToFit = true;
    std::weak_ptr<ConsentService> self = weak_from_this();
    auto& accept =
        addButton(panel, "accept", "accept", resources().sprite("UI/button_primary"), {170, -170},
                  {300, 66}, N_("Consent"), {.size = 24, .bold = true, .color = kCharcoal}, 24);
    auto& decline = addButton(
        panel, "decline", "decline", resources().sprite("UI/button_secondary"), {-170, -170},
        {300, 66}, N_("Do Not Consent"), {.size = 24, .bold = true, .color = kCharcoal}, 24);
    Ref<Object> form(&o);
    auto answerWith = [self, form, onDismissed](const std::string& a) {
        // The form closes even if the service has gone; in that case no answer is stored.
        if (form) destroy(form.get());
        if (auto s = self.lock()) s->answerWith(a, onDismissed);
    };
    accept.onClick.push_back([answerWith] { answerWith("accepted"); });
    decline.onClick.push_back([answerWith] { answerWith("declined"); });
    panel.setLocalScale(0.9f);
    tweenScale(panel, {1, 1, 1}, 0.25).setEase(Ease::OutBack).setIgnoreTimeScale();
    logInfo("consent: form shown");
}

void ConsentService::answerWith(const std::string& a, std::function<void(std::optional<FormError>)> onDismissed) {
    prefs().setString(kAnswerKey, a);
    prefs().save();
    status_ = ConsentStatus::Obtained;
    formShown_ = false;
    logInfo("consent: the user answered {}", a);
    if (!onDismissed) return;
    // This error is reported after the answer has been kept, so it does not undo the choice.
    if (!settings_.dismissError.empty())
        onDismissed(FormError{settings_.dismissError});
    else
        onDismissed(std::nullopt);
}

// The answer and formOpen are read afresh, while the status is the last one set: before the first
// update it is "unknown" even with an answer stored.
Json ConsentService::stateJson() const {
    return {{"region", settings_.region},
            {"status", consentStatusName(status_)},
            {"answer", answer()},
            {"formOpen", formOpen()}};
}

}  // namespace platform
