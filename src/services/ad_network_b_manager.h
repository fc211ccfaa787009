// AdNetworkBManager: the adapter of the second advertising network (interstitial and rewarded
// video by placement). It initialises on its own at start-up, telling the network that no
// consent exists, and reloads a placement after each completed or failed show. Relies on the
// platform's simulated placement network (platform/ad_network.h).
#pragma once

#include <memory>
#include <string>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/desktop/ad_network.h"
#include "services/ads_manager.h"

class AdNetworkBManager : public platform::Component {
public:
    static AdNetworkBManager* Inst;
    // `config`: the "networkB" block of config/ads.json (game and placement ids, settings).
    explicit AdNetworkBManager(const platform::Json& config = platform::Json::object());
    ~AdNetworkBManager() override;

    std::string _androidGameId, _iOSGameId;
    std::string _androidInterstialAdUnitId = "inter_android", _androidRewardAdUnitId = "reward_android";
    std::string _iOSInterstialAdUnitId = "inter_ios", _iOSRewardAdUnitId = "reward_ios";
    std::string _gameId, _interstialAdUnitId, _rewardAdUnitId;
    OnRewardedVideoCOMPLETE onRewardCompletCallback;
    bool _testMode = false;
    bool is_interstitial_ready = false;
    bool is_reward_ready = false;
    bool rewardFinish = false;
    bool rewardClose = false;

    void start() override;       // first shown: ids, consent metadata, initialisation
    void lateUpdate() override;  // the reward hand-over

    void LoadInterstitialAd();
    void LoadRewardAd();
    bool ShowInterstial();
    bool ShowRewardBasedVideo(OnRewardedVideoCOMPLETE cb);

    // Network notices.
    void OnInitializationComplete();
    void OnInitializationFailed(const std::string& error, const std::string& message);
    void OnAdLoaded(const std::string& placementId);
    void OnAdFailedToLoad(const std::string& placementId, const std::string& error, const std::string& message);
    void OnShowComplete(const std::string& placementId, platform::PlacementAdNetwork::CompletionState state);
    void OnShowFailure(const std::string& placementId, const std::string& error, const std::string& message);

    platform::PlacementAdNetwork& network() { return *network_; }
    platform::Json stateJson() const;
    std::string_view typeName() const override { return "AdNetworkBManager"; }

private:
    void load(const std::string& placementId);
    std::unique_ptr<platform::PlacementAdNetwork> network_;
    platform::Json placements_;  // the configured placement ids, defined when first shown
    // The last member (platform/inst_guard.h).
    platform::InstGuard<AdNetworkBManager> inst_{this};
};
