// AdsManager: the one entry point for adverts. Screens ask it for banners, interstitials and
// rewarded video; it decides whether adverts may be shown and which network to ask first.
#pragma once

#include <functional>

#include "platform/object.h"

// Invoked once for each rewarded advert watched to the end.
using OnRewardedVideoCOMPLETE = std::function<void()>;

enum class AdsPriority : int32_t { NetworkA = 0, NetworkB = 1 };

// Banner anchors of the first network.
enum class AdPosition : int32_t { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

class AdsManager : public platform::Component {
public:
    static AdsManager* Inst;
    AdsManager();
    ~AdsManager() override;

    OnRewardedVideoCOMPLETE onRewardCompletCallback;

    bool isAdsVisible() const;
    bool internetAvail() const;
    void NETA_ShowBanner(AdPosition _position);
    void NETA_BannerVisibility(bool isVisible, bool destroy);
    void showInterstitialAd();
    void showInterstitialOnlyAd();
    bool isRewardAdAvailable() const;
    void showRewardAd();

    std::string_view typeName() const override { return "AdsManager"; }
};
