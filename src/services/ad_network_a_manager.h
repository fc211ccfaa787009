// AdNetworkAManager: the adapter of the first advertising network. Owns the app-open advert, the
// banner, two independent interstitial slots (the interstitial and the interstitial-only advert)
// and the rewarded video; reloads each slot after it closes. The network initialises only when
// the consent step has finished (GDPRScript calls InitializeNetworkA). Relies on the platform's
// simulated network (platform/ad_network.h).
#pragma once

#include <memory>
#include <string>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/desktop/ad_network.h"
#include "services/ads_manager.h"

class AdNetworkAManager : public platform::Component {
public:
    static AdNetworkAManager* Inst;
    // `config`: the "networkA" block of config/ads.json (unit ids and the network's settings).
    explicit AdNetworkAManager(const platform::Json& config = platform::Json::object());
    ~AdNetworkAManager() override;

    platform::Ref<platform::Object> openAdDummy;  // cover while the app-open advert is on screen
    std::string AN_openAppid, AN_bannerid, AN_interstialid, AN_interstialOnlyid, AN_rewadid;
    std::string IOS_openAppid, IOS_bannerid, IOS_interstialid, IOS_interstialOnlyid, IOS_rewadid;
    std::shared_ptr<platform::SimAd> _appOpenAd, _bannerAd, _interstitialAd, _interstitialOnlyAd, _rewardedAd;
    std::string openappUnitId, bannerUnitId, interstialUnitId, interstialOnlyUnitId, rewardUnitId;
    bool _testMode = false;
    bool _isInitialized = false;
    int32_t app_launch_counter = 0;  // the configured starting value until first shown
    OnRewardedVideoCOMPLETE onRewardCompletCallback;
    bool rewardClose = false;
    bool rewardFinish = false;

    void start() override;       // first shown: launch counter, unit ids, network set-up
    void lateUpdate() override;  // the reward hand-over

    void InitializeNetworkA();
    void onStartupAppOpen();
    bool isAppOpenAdAvailable() const;
    void LoadAppOpenAd();
    void LoadInterstitialAd();
    void LoadInterstitialOnlyAd();
    void LoadRewardedAd();
    bool ShowInterstial();
    bool ShowInterstialOnly();
    bool ShowRewardBasedVideo(OnRewardedVideoCOMPLETE cb);
    bool isRewardedAdReady() const;
    void ShowBanner(AdPosition _position);
    void BannerVisibility(bool isVisible);
    void Destroybanner();

    platform::SimAdNetwork& network() { return *network_; }
    platform::Json stateJson() const;
    bool appOpenShown = false;  // this run
    std::string_view typeName() const override { return "AdNetworkAManager"; }

private:
    enum class Slot { AppOpen, Interstitial, InterstitialOnly, Rewarded };
    void loadSlot(Slot slot);
    std::shared_ptr<platform::SimAd>& slotAd(Slot slot);
    const std::string& slotUnit(Slot slot) const;
    platform::AdRequest buildRequest() const;

    std::unique_ptr<platform::SimAdNetwork> network_;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<AdNetworkAManager> inst_{this};
};
