// Advert mediation between the two networks.
#include "services/ads_manager.h"

#include <cstdint>

#include "platform/core/config_reader.h"
#include "platform/core/log.h"
#include "platform/desktop/platform_info.h"
#include "services/ad_network_a_manager.h"
#include "services/ad_network_b_manager.h"
#include "state/gs.h"

using namespace platform;

// Banners and interstitials pass one gate first: adverts must not be hidden and a network must be
// reachable. Interstitials and rewarded video are then offered to the adapters in the order their
// configured priority gives, and an adapter's boolean answer decides whether the other is asked. A
// reward comes back later through the callback showRewardAd hands over, which ends in
// OnReward_CompleteCallback. The adapter references may be empty, so they are tested before use.
AdsManager* AdsManager::Inst = nullptr;

namespace {

// The network the priority names first, the other when it did not show; any other value of the
// priority turns the format off.
template <class AskA, class AskB>
void askInOrder(AdsPriority priority, AskA askA, AskB askB) {
    // The second adapter is asked only after the first answers false. With NetworkB, askB runs
    // first, and a true from it means askA never runs.
    switch (priority) {
        case AdsPriority::NetworkA:
            if (!askA()) askB();
            break;
        case AdsPriority::NetworkB:
            if (!askB()) askA();
            break;
        default: break;
    }
}

}  // namespace

AdsManager::AdsManager() = default;
AdsManager::~AdsManager() = default;

void AdsManager::configure(const Json& c) {
    ConfigReader r(c, "ads.json");
    auto priority = [&](const char* key, AdsPriority& out) {
        // The priority changes only when the reader returns true. The whole int32 range is let
        // through on purpose of the format switch: a configured 7 is stored as it is and later
        // reaches the default branch of askInOrder, so nothing is shown.
        int64_t v = int32_t(out);
        if (r.integer(key, v, INT32_MIN, INT32_MAX)) out = AdsPriority(int32_t(v));
    };
    r.boolean("adsTestMode", adsTestMode);
    r.boolean("adsHideMode", adsHideMode);
    priority("interstitialPriority", _interstitialPriority);
    priority("rewardPriority", _rewardPriority);
}

bool AdsManager::isAdsVisible() const { return !adsHideMode; }
bool AdsManager::internetAvail() const { return isNetworkReachable(); }

void AdsManager::NETA_ShowBanner(AdPosition _position) {
    if (isAdsVisible() && internetAvail() && _neta_manager) _neta_manager->ShowBanner(_position);
}

void AdsManager::NETA_BannerVisibility(bool isVisible, bool destroy) {
    // Neither the hide mode nor the network is asked here, so a banner already on screen can still
    // be taken down.
    if (!_neta_manager) return;
    _neta_manager->BannerVisibility(isVisible);
    if (destroy) _neta_manager->Destroybanner();
}

void AdsManager::showInterstitialAd() { showInterstitialWith(false); }
void AdsManager::showInterstitialOnlyAd() { showInterstitialWith(true); }

void AdsManager::showInterstitialWith(bool only) {
    if (!isAdsVisible() || !internetAvail()) return;
    logInfo("showInterstitialAd>>>>>");
    auto askA = [&] {
        if (!_neta_manager) return false;
        // Network A has a separate call for the "only" variant; network B is asked the same way
        // for both.
        return only ? _neta_manager->ShowInterstialOnly() : _neta_manager->ShowInterstial();
    };
    auto askB = [&] { return _netb_manager && _netb_manager->ShowInterstial(); };
    askInOrder(_interstitialPriority, askA, askB);
}

bool AdsManager::isRewardAdAvailable() const {
    // Network A must be initialised as well as ready; otherwise network B's flag decides.
    if (_neta_manager && _neta_manager->_isInitialized && _neta_manager->isRewardedAdReady()) return true;
    return _netb_manager && _netb_manager->is_reward_ready;
}

void AdsManager::showRewardAd() {
    // A fresh receiver per attempt, bound weakly: a hand-over after this object is gone does nothing.
    Ref<AdsManager> self(this);
    auto bound = [self] {
        if (self) self->OnReward_CompleteCallback();
    };
    // Capturing `bound` by reference is enough, because askInOrder runs these lambdas before it
    // returns.
    auto askA = [&] { return _neta_manager && _neta_manager->ShowRewardBasedVideo(bound); };
    auto askB = [&] { return _netb_manager && _netb_manager->ShowRewardBasedVideo(bound); };
    askInOrder(_rewardPriority, askA, askB);
}

void AdsManager::OnReward_CompleteCallback() {
    // Counted before the receiver is looked for, so 3 completions with 2 receiver calls mean one
    // reward found no receiver.
    ++rewardCompletions;
    if (onRewardCompletCallback) {
        ++receiverCalls;
        // A copy: the receiver may replace itself while it runs.
        OnRewardedVideoCOMPLETE receiver = onRewardCompletCallback;
        receiver();
    }
    if (GS::Inst) startCoroutine(GS::Inst->submitTrackingQuery({"no_of_time_rewarded_ad_click"}), "submitTrackingQuery");
}

Json AdsManager::stateJson() const {
    Json s = {{"adsTestMode", adsTestMode},
              {"adsHideMode", adsHideMode},
              {"_interstitialPriority", int32_t(_interstitialPriority)},
              {"_rewardPriority", int32_t(_rewardPriority)},
              {"isRewardAdAvailable", isRewardAdAvailable()},
              {"rewardCompletions", rewardCompletions},
              {"receiverCalls", receiverCalls},
              {"receiverSet", bool(onRewardCompletCallback)}};
    // An adapter that is not set leaves its key out altogether.
    if (_neta_manager) s["networkA"] = _neta_manager->stateJson();
    if (_netb_manager) s["networkB"] = _netb_manager->stateJson();
    return s;
}
