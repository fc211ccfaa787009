// Interface placeholder: the mediation itself is being written on its own branch.
#include "services/ads_manager.h"

#include "platform/log.h"
#include "platform/platform_info.h"

AdsManager* AdsManager::Inst = nullptr;

AdsManager::AdsManager() { Inst = this; }
AdsManager::~AdsManager() {
    if (Inst == this) Inst = nullptr;
}
bool AdsManager::isAdsVisible() const { return true; }
bool AdsManager::internetAvail() const { return platform::isNetworkReachable(); }
void AdsManager::NETA_ShowBanner(AdPosition) { platform::logInfo("ads: banner (pending)"); }
void AdsManager::NETA_BannerVisibility(bool, bool) {}
void AdsManager::showInterstitialAd() { platform::logInfo("ads: interstitial (pending)"); }
void AdsManager::showInterstitialOnlyAd() { platform::logInfo("ads: interstitial-only (pending)"); }
bool AdsManager::isRewardAdAvailable() const { return false; }
void AdsManager::showRewardAd() { platform::logInfo("ads: rewarded (pending)"); }
