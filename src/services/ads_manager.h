// AdsManager: the one entry point for adverts. Screens ask it for banners, interstitials and
// rewarded video; it decides whether adverts may be shown and which network to ask first, and
// falls back to the other. Rewards reach the caller's receiver through OnReward_CompleteCallback,
// handed over by the adapters in the late-frame step.
#pragma once

#include <functional>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

// Invoked once for each rewarded advert watched to the end.
using OnRewardedVideoCOMPLETE = std::function<void()>;

enum class AdsPriority : int32_t { NetworkA = 0, NetworkB = 1 };

// Banner anchors of the first network.
enum class AdPosition : int32_t { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

class AdNetworkAManager;
class AdNetworkBManager;

class AdsManager : public platform::Component {
public:
    static AdsManager* Inst;
    AdsManager();
    ~AdsManager() override;

    OnRewardedVideoCOMPLETE onRewardCompletCallback;
    platform::Ref<AdNetworkAManager> _neta_manager;
    platform::Ref<AdNetworkBManager> _netb_manager;
    bool adsTestMode = false;
    bool adsHideMode = false;
    // Any value other than the two named ones turns that format off.
    AdsPriority _interstitialPriority = AdsPriority::NetworkA;
    AdsPriority _rewardPriority = AdsPriority::NetworkA;

    // Reads adsTestMode, adsHideMode and the two priorities from config/ads.json's top level.
    void configure(const platform::Json& config);

    bool isAdsVisible() const;
    bool internetAvail() const;
    void NETA_ShowBanner(AdPosition _position);
    void NETA_BannerVisibility(bool isVisible, bool destroy);
    void showInterstitialAd();
    void showInterstitialOnlyAd();
    bool isRewardAdAvailable() const;
    void showRewardAd();
    // The reward hand-over of both adapters ends here.
    void OnReward_CompleteCallback();

    // What the driver's `state` shows under "ads".
    platform::Json stateJson() const;
    int rewardCompletions = 0;  // OnReward_CompleteCallback calls this run
    int receiverCalls = 0;      // of which found a receiver to call

    std::string_view typeName() const override { return "AdsManager"; }

private:
    void showInterstitialWith(bool only);
    // The last member (platform/inst_guard.h).
    platform::InstGuard<AdsManager> inst_{this};
};
