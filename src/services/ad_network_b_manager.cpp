// The second network's adapter.
#include "services/ad_network_b_manager.h"

#include <cstdint>
#include <utility>

#include "platform/core/config_reader.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/desktop/platform_info.h"

using namespace platform;

// Runs a placement-based network with one interstitial and one rewarded video. start() picks the
// ids, defines the placements and initialises the network without waiting for another call. Each
// load clears a ready flag that OnAdLoaded sets again, and the Show methods go by that flag. The
// end of a show, completed or failed, starts the next load, while a completed rewarded video also
// sets two flags that lateUpdate turns into the game's callback.
AdNetworkBManager* AdNetworkBManager::Inst = nullptr;

AdNetworkBManager::AdNetworkBManager(const Json& c) {
    ConfigReader r(c, "ads.json networkB");
    for (auto [key, out] : {std::pair{"_androidGameId", &_androidGameId},
                            {"_iOSGameId", &_iOSGameId},
                            {"_androidInterstialAdUnitId", &_androidInterstialAdUnitId},
                            {"_androidRewardAdUnitId", &_androidRewardAdUnitId},
                            {"_iOSInterstialAdUnitId", &_iOSInterstialAdUnitId},
                            {"_iOSRewardAdUnitId", &_iOSRewardAdUnitId}})
        r.text(key, *out);
    // Kept for start(), because the placement names fall back on unit ids that are chosen only
    // there.
    placements_ = r.object("placements");
    network_ = std::make_unique<PlacementAdNetwork>(
        *Engine::current(),
        AdSimSettings::fromJson(r.object("network"), "ads.json networkB.network"), "NetworkB");
}

AdNetworkBManager::~AdNetworkBManager() = default;

void AdNetworkBManager::start() {
    // False when there is no AdsManager; passed on to initialize below.
    _testMode = AdsManager::Inst && AdsManager::Inst->adsTestMode;
    bool ios = platformCode() == "iOS";
    _gameId = ios ? _iOSGameId : _androidGameId;
    _interstialAdUnitId = ios ? _iOSInterstialAdUnitId : _androidInterstialAdUnitId;
    _rewardAdUnitId = ios ? _iOSRewardAdUnitId : _androidRewardAdUnitId;
    // The placements this game has on the network's side, as set up in its dashboard; a
    // configuration may name others, which the network then does not know.
    ConfigReader placements(placements_, "ads.json networkB.placements");
    // The id is taken by value: it begins as the unit id and may be replaced from the
    // configuration, but the member stays as it was. If "rewarded" is set to "x", the network
    // knows "x" while loads still ask for _rewardAdUnitId.
    auto define = [&](const char* key, std::string id, AdFormat f) {
        placements.text(key, id);
        network_->definePlacement(id, f);
    };
    define("interstitial", _interstialAdUnitId, AdFormat::Interstitial);
    define("rewarded", _rewardAdUnitId, AdFormat::Rewarded);

    // A fixed value, set before initialisation; stateJson reads it back from the network.
    network_->setMetaData("gdpr", "consent", "false");
    // Every callback tests this Ref first, as the component may be destroyed before the network
    // answers.
    Ref<AdNetworkBManager> self(this);
    network_->initialize(
        _gameId, _testMode,
        [self] {
            if (self) self->OnInitializationComplete();
        },
        [self](const std::string& e, const std::string& m) {
            if (self) self->OnInitializationFailed(e, m);
        });
}

// The first loads start here. The interstitial depends on adverts being visible; the rewarded
// video does not.
void AdNetworkBManager::OnInitializationComplete() {
    logInfo("NetworkB: initialisation complete");
    if (AdsManager::Inst && AdsManager::Inst->isAdsVisible()) LoadInterstitialAd();
    LoadRewardAd();
}

void AdNetworkBManager::OnInitializationFailed(const std::string& error, const std::string& message) {
    logError("NetworkB: initialisation failed: {} - {}", error, message);
}

// Shared by both advert kinds; the callbacks get the placement id back, and that id alone tells
// them which flag to change.
void AdNetworkBManager::load(const std::string& placementId) {
    Ref<AdNetworkBManager> self(this);
    network_->load(
        placementId,
        [self](const std::string& p) {
            if (self) self->OnAdLoaded(p);
        },
        [self](const std::string& p, const std::string& e, const std::string& m) {
            if (self) self->OnAdFailedToLoad(p, e, m);
        });
}

void AdNetworkBManager::LoadInterstitialAd() {
    // Cleared before the load, not after: a callback that ran inside load() would otherwise have
    // its ready flag wiped.
    is_interstitial_ready = false;
    load(_interstialAdUnitId);
}

void AdNetworkBManager::LoadRewardAd() {
    is_reward_ready = false;
    load(_rewardAdUnitId);
}

// Two separate tests, not a choice: if both kinds were configured with the same id, one load would
// mark both ready.
void AdNetworkBManager::OnAdLoaded(const std::string& placementId) {
    if (placementId == _interstialAdUnitId) is_interstitial_ready = true;
    if (placementId == _rewardAdUnitId) is_reward_ready = true;
}

// The ready flag stays false from the start of the load, so the next Show call tries again.
void AdNetworkBManager::OnAdFailedToLoad(const std::string& placementId, const std::string& error,
                                         const std::string& message) {
    logError("Error loading Ad Unit: {} - {} - {}", placementId, error, message);
}

bool AdNetworkBManager::ShowInterstial() {
    if (!is_interstitial_ready) {
        LoadInterstitialAd();
        return is_interstitial_ready;
    }
    Ref<AdNetworkBManager> self(this);
    network_->show(
        _interstialAdUnitId,
        [self](const std::string& p, PlacementAdNetwork::CompletionState s) {
            if (self) self->OnShowComplete(p, s);
        },
        [self](const std::string& p, const std::string& e, const std::string& m) {
            if (self) self->OnShowFailure(p, e, m);
        });
    return is_interstitial_ready;
}

bool AdNetworkBManager::ShowRewardBasedVideo(OnRewardedVideoCOMPLETE cb) {
    if (!is_reward_ready) {
        LoadRewardAd();
        return is_reward_ready;
    }
    // Stored only once a video is ready, so a refused call does not replace the earlier callback.
    onRewardCompletCallback = std::move(cb);
    Ref<AdNetworkBManager> self(this);
    network_->show(
        _rewardAdUnitId,
        [self](const std::string& p, PlacementAdNetwork::CompletionState s) {
            if (self) self->OnShowComplete(p, s);
        },
        [self](const std::string& p, const std::string& e, const std::string& m) {
            if (self) self->OnShowFailure(p, e, m);
        });
    return is_reward_ready;
}

// One event supplies both flags. A rewarded video that completed gives true and true, and
// lateUpdate pays; one that ended in another state gives true and false, and nothing is paid.
// Either way the placement just used is loaded again.
void AdNetworkBManager::OnShowComplete(const std::string& placementId, PlacementAdNetwork::CompletionState state) {
    rewardClose = placementId == _rewardAdUnitId;
    rewardFinish = placementId == _rewardAdUnitId && state == PlacementAdNetwork::CompletionState::Completed;
    if (placementId == _rewardAdUnitId)
        LoadRewardAd();
    else if (placementId == _interstialAdUnitId)
        LoadInterstitialAd();
}

// Leaves the reward flags alone, so a failed show does not itself earn anything, and loads a fresh
// advert for the same placement.
void AdNetworkBManager::OnShowFailure(const std::string& placementId, const std::string& error,
                                      const std::string& message) {
    logError("NetworkB: show failed for {}: {} - {}", placementId, error, message);
    if (placementId == _rewardAdUnitId)
        LoadRewardAd();
    else if (placementId == _interstialAdUnitId)
        LoadInterstitialAd();
}

// Hands over the reward outside the network's callback. rewardFinish is cleared before the call so
// that one completed video pays once; a close without a completed video is dropped at the end.
void AdNetworkBManager::lateUpdate() {
    if (rewardClose && rewardFinish) {
        rewardFinish = false;
        if (onRewardCompletCallback) onRewardCompletCallback();
    }
    rewardClose = false;
}

Json AdNetworkBManager::stateJson() const {
    Json s = network_->stateJson();
    s["_gameId"] = _gameId;
    s["_testMode"] = _testMode;
    s["is_interstitial_ready"] = is_interstitial_ready;
    s["is_reward_ready"] = is_reward_ready;
    // Taken from the network rather than from a member, so it shows what was actually registered
    // there.
    s["consentMetaData"] = network_->metaData("gdpr", "consent");
    return s;
}
