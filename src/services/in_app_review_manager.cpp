// The review prompt: a request prepared when the manager is first shown, used by the first
// dialog; later dialogs prepare again (forced), and every failure ends on the store page.
#include "services/in_app_review_manager.h"

#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "state/date_text.h"
#include "state/gs.h"

using namespace platform;

// RATE_GAME tries the review dialog the first time and goes to the store page once the "rate"
// preference exists. The dialog needs a prepared ReviewInfo: start requests one early through
// InitReview(false), and LaunchReview forces a new preparation if none is at hand. InitReview also
// creates the service, so it has to come before a dialog is launched.
InAppReviewManager* InAppReviewManager::Inst = nullptr;

Sequence NoReviewService::RequestReviewFlow(ReviewAnswer& out) {
    co_await NextFrame();
    // The leading true is the error flag, so callers take their failure branch.
    out = {true, "NoReviewService", std::nullopt};
}

Sequence NoReviewService::LaunchReviewFlow(const ReviewInfo&, ReviewAnswer& out) {
    co_await NextFrame();
    out = {true, "NoReviewService", std::nullopt};
}

InAppReviewManager::InAppReviewManager(ServiceFactory makeService)
    : makeService_(std::move(makeService)) {}

InAppReviewManager::~InAppReviewManager() {
    // Sequences wait inside the service: they go before it does.
    stopAllCoroutines();
}

void InAppReviewManager::start() {
    _prepSequence = startCoroutine(InitReview(false), "InitReview");
}

Sequence InAppReviewManager::InitReview(bool force) {
    if (!_reviewManager)
        _reviewManager = makeService_ ? makeService_() : std::make_unique<NoReviewService>();
    ReviewAnswer answer;
    co_await _reviewManager->RequestReviewFlow(answer);
    if (answer.error) {
        logInfo("$$$ 0 APP REVIEW >>{}", force ? "true" : "false");
        record("prepare failed");
        // Only a forced run has a user waiting for a dialog; a failed early preparation is just
        // recorded and opens no page.
        if (force) DirectlyOpen();
    } else {
        logInfo("$$$ 1 RequestReviewFlow APP REVIEW >>{}", answer.code);
        record("prepared");
        // A success that brings no request still stores an empty ReviewInfo, because LaunchReview
        // takes a missing value as a failed preparation and ends.
        _playReviewInfo = answer.info ? answer.info : ReviewInfo{};
    }
}

void InAppReviewManager::RATE_GAME() {
    // The test has to precede the write below, or the first call would already go to the store
    // page. Only the key's presence counts, not its value.
    if (prefs().hasKey("rate"))
        DirectlyOpen();
    else
        RateAndReview();
    prefs().setInt("rate", 1);
    prefs().setString("rateDate", FormatLocalDateTime(localDateTimeNow()));
    prefs().save();
}

void InAppReviewManager::RateAndReview() {
    startCoroutine(LaunchReview(), "LaunchReview");
}

Sequence InAppReviewManager::LaunchReview() {
    if (!_playReviewInfo) {
        // Ends an early preparation that is still running, so that it cannot write _playReviewInfo
        // alongside the forced one.
        _prepSequence.stop();
        co_await InitReview(true);
        if (!_playReviewInfo) co_return;  // the forced preparation has opened the store page
    }
    // A copy, so the reference given to the service stays valid if the member is reset during the
    // wait.
    ReviewInfo info = *_playReviewInfo;
    ReviewAnswer answer;
    co_await _reviewManager->LaunchReviewFlow(info, answer);
    // Cleared after success and failure alike: the next launch must prepare again.
    _playReviewInfo.reset();
    if (answer.error) {
        logInfo("### 1 APP REVIEW >>");
        record("dialog failed");
        DirectlyOpen();
    } else {
        logInfo("### 1 LaunchReviewFlow  APP REVIEW >>{}", answer.code);
        record("dialog shown");
    }
}

void InAppReviewManager::DirectlyOpen() {
    record("store page");
    if (GS::Inst) GS::Inst->DirectRateApp();
}

void InAppReviewManager::record(std::string outcome) {
    // Bounded at 20 entries; the 21st drops the oldest.
    outcomes.push_back(std::move(outcome));
    while (outcomes.size() > 20) outcomes.pop_front();
}

Json InAppReviewManager::stateJson() const {
    Json o = Json::array();
    for (auto& s : outcomes) o.push_back(s);
    return {{"prepared", _playReviewInfo.has_value()},
            {"preparing", _prepSequence.running()},
            {"outcomes", o}};
}
