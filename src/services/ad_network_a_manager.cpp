// The first network's adapter.
#include "services/ad_network_a_manager.h"

#include <cstdint>
#include <utility>

#include "platform/core/config_reader.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "services/gdpr_script.h"

using namespace platform;

// Loads, shows and renews full-screen adverts and a banner through a simulated network. start()
// chooses the unit ids, so InitializeNetworkA() has to run after it: with an empty unit id
// loadSlot does nothing. Once the network reports success, loadSlot fills the slots and attaches
// handlers to each advert, which later reload the slot, log errors or set flags. A reward passes
// through two flags, one set when it is earned and one when the video closes, and lateUpdate turns
// the pair into the game's callback.
AdNetworkAManager* AdNetworkAManager::Inst = nullptr;

namespace {

// A value outside the enum matches no case and falls through to the last line, which gives Top.
BannerAnchor anchorFor(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return BannerAnchor::Top;
        case AdPosition::Bottom: return BannerAnchor::Bottom;
        case AdPosition::TopLeft: return BannerAnchor::TopLeft;
        case AdPosition::TopRight: return BannerAnchor::TopRight;
        case AdPosition::BottomLeft: return BannerAnchor::BottomLeft;
        case AdPosition::BottomRight: return BannerAnchor::BottomRight;
        case AdPosition::Center: return BannerAnchor::Center;
    }
    return BannerAnchor::Top;
}

// Tells three cases apart for stateJson: no advert held, an advert that can still be shown, and
// one still held that can no longer be shown.
const char* slotState(const std::shared_ptr<SimAd>& ad) {
    if (!ad) return "empty";
    return ad->canShowAd() ? "loaded" : "used";
}

}  // namespace

AdNetworkAManager::AdNetworkAManager(const Json& c) {
    ConfigReader r(c, "ads.json networkA");
    // Only the first entry spells out std::pair; it fixes the element type that the other brace
    // lists convert to. The pointers let one loop write straight into the ten members.
    for (auto [key, out] : {std::pair{"AN_openAppid", &AN_openAppid},
                            {"AN_bannerid", &AN_bannerid},
                            {"AN_interstialid", &AN_interstialid},
                            {"AN_interstialOnlyid", &AN_interstialOnlyid},
                            {"AN_rewadid", &AN_rewadid},
                            {"IOS_openAppid", &IOS_openAppid},
                            {"IOS_bannerid", &IOS_bannerid},
                            {"IOS_interstialid", &IOS_interstialid},
                            {"IOS_interstialOnlyid", &IOS_interstialOnlyid},
                            {"IOS_rewadid", &IOS_rewadid}})
        r.text(key, *out);
    // Read through a 64-bit copy limited to the int32 range, so the narrowing on success cannot
    // change the value.
    int64_t launches = app_launch_counter;
    if (r.integer("app_launch_counter", launches, INT32_MIN, INT32_MAX))
        app_launch_counter = int32_t(launches);
    Engine* engine = Engine::current();
    network_ = std::make_unique<SimAdNetwork>(
        *engine, AdSimSettings::fromJson(r.object("network"), "ads.json networkA.network"),
        "NetworkA");
}

AdNetworkAManager::~AdNetworkAManager() = default;

void AdNetworkAManager::start() {
    // Has to be known before the unit ids are picked below. Without an AdsManager it is false, and
    // the configured ids are used.
    _testMode = AdsManager::Inst && AdsManager::Inst->adsTestMode;
    // The stored count wins over the configured one. With nothing stored and 0 configured, the
    // first run gets 0 + 1 = 1 and the second 1 + 1 = 2; InitializeNetworkA compares this number
    // with 1.
    app_launch_counter = prefs().getInt("app_launch_counter", app_launch_counter) + 1;
    prefs().setInt("app_launch_counter", app_launch_counter);
    prefs().save();

    bool ios = platformCode() == "iOS";
    openappUnitId = ios ? IOS_openAppid : AN_openAppid;
    bannerUnitId = ios ? IOS_bannerid : AN_bannerid;
    interstialUnitId = ios ? IOS_interstialid : AN_interstialid;
    interstialOnlyUnitId = ios ? IOS_interstialOnlyid : AN_interstialOnlyid;
    rewardUnitId = ios ? IOS_rewadid : AN_rewadid;
    // Test mode replaces all five ids, even ones left empty in the configuration. Both
    // interstitial slots then use the same unit but still hold separate adverts.
    if (_testMode) {
        openappUnitId = SimAdNetwork::testUnitId(AdFormat::AppOpen);
        bannerUnitId = SimAdNetwork::testUnitId(AdFormat::Banner);
        interstialUnitId = SimAdNetwork::testUnitId(AdFormat::Interstitial);
        interstialOnlyUnitId = SimAdNetwork::testUnitId(AdFormat::Interstitial);
        rewardUnitId = SimAdNetwork::testUnitId(AdFormat::Rewarded);
    }
    network_->setPauseAppDuringFullScreen(ios);
    // The handlers below write plain members such as rewardFinish without a lock, so their events
    // must arrive on the main thread.
    network_->setRaiseEventsOnMainThread(true);
    network_->setTestDeviceIds(GDPRScript::TestDeviceIds);
    logInfo("NetworkA: launch {}, {} unit ids", app_launch_counter, _testMode ? "test" : "live");
}

// The result arrives through a callback. On failure _isInitialized stays false, which keeps
// loadSlot, ShowBanner and the rewarded video from doing anything.
void AdNetworkAManager::InitializeNetworkA() {
    if (_isInitialized) return;
    // The callbacks hold a Ref instead of a bare pointer and test it first, because the component
    // may be gone by the time the network answers.
    Ref<AdNetworkAManager> self(this);
    network_->initialize([self](std::optional<std::vector<SimAdNetwork::AdapterStatus>> status) {
        if (!self) return;
        if (!status) {
            logError("NetworkA: initialisation failed; the network stays off for this run");
            return;
        }
        for (auto& a : *status) logInfo("Adapter {} is {}", a.name, a.state);
        // Must come before the loads below, since loadSlot returns early while this is false.
        self->_isInitialized = true;
        if (AdsManager::Inst && AdsManager::Inst->isAdsVisible()) {
            self->LoadAppOpenAd();
            self->LoadInterstitialAd();
            self->LoadInterstitialOnlyAd();
            // Skips the start-up advert on launch 1; from launch 2 on it polls until the app-open
            // advert is ready. The name given here must match the one used by cancelInvoke and
            // isInvoking.
            if (self->app_launch_counter > 1)
                self->invokeRepeating("onStartupAppOpen", 0, 0.2, [self] {
                    if (self) self->onStartupAppOpen();
                });
        }
        // Outside the visibility test: rewarded videos are loaded even when other adverts are
        // turned off.
        self->LoadRewardedAd();
    });
}

// Asks isAdsVisible again at show time, because adverts may have been turned off since this one
// was loaded.
bool AdNetworkAManager::isAppOpenAdAvailable() const {
    return _isInitialized && AdsManager::Inst && AdsManager::Inst->isAdsVisible() && _appOpenAd && _appOpenAd->canShowAd();
}

// Runs repeatedly until an advert is available, then stops its own polling, so the start-up advert
// is shown once. The cover goes up before show() and is taken down by the closed or failed handler
// set in loadSlot.
void AdNetworkAManager::onStartupAppOpen() {
    if (!isAppOpenAdAvailable()) return;
    if (openAdDummy) openAdDummy->setActive(true);
    cancelInvoke("onStartupAppOpen");
    appOpenShown = true;
    _appOpenAd->show();
}

// Returns a reference so that loadSlot can empty and refill the member itself. A new Slot value
// needs a case here and in slotUnit, or it would share the rewarded slot.
std::shared_ptr<SimAd>& AdNetworkAManager::slotAd(Slot s) {
    switch (s) {
        case Slot::AppOpen: return _appOpenAd;
        case Slot::Interstitial: return _interstitialAd;
        case Slot::InterstitialOnly: return _interstitialOnlyAd;
        case Slot::Rewarded: return _rewardedAd;
    }
    return _rewardedAd;
}

const std::string& AdNetworkAManager::slotUnit(Slot s) const {
    switch (s) {
        case Slot::AppOpen: return openappUnitId;
        case Slot::Interstitial: return interstialUnitId;
        case Slot::InterstitialOnly: return interstialOnlyUnitId;
        case Slot::Rewarded: return rewardUnitId;
    }
    return rewardUnitId;
}

// Live requests go out empty; the keyword and the extra are added in test mode only.
AdRequest AdNetworkAManager::buildRequest() const {
    AdRequest r;
    if (_testMode) {
        r.keywords.push_back(SimAdNetwork::kSampleKeyword);
        r.extras["color_bg"] = "9B30FF";
    }
    return r;
}

void AdNetworkAManager::LoadAppOpenAd() { loadSlot(Slot::AppOpen); }
void AdNetworkAManager::LoadInterstitialAd() { loadSlot(Slot::Interstitial); }
void AdNetworkAManager::LoadInterstitialOnlyAd() { loadSlot(Slot::InterstitialOnly); }
void AdNetworkAManager::LoadRewardedAd() { loadSlot(Slot::Rewarded); }

// Empties the slot first and fills it only when the load succeeds, so a slot is empty while its
// load is under way. After a failure it stays empty; for the interstitials and the rewarded video,
// the next Show call asks again.
void AdNetworkAManager::loadSlot(Slot slot) {
    const std::string& unit = slotUnit(slot);
    if (unit.empty() || !_isInitialized) return;
    std::shared_ptr<SimAd>& held = slotAd(slot);
    if (held) held->destroy();
    held.reset();
    AdFormat format = slot == Slot::AppOpen    ? AdFormat::AppOpen
                      : slot == Slot::Rewarded ? AdFormat::Rewarded
                                               : AdFormat::Interstitial;
    Ref<AdNetworkAManager> self(this);
    network_->load(format, unit, buildRequest(), [self, slot](std::shared_ptr<SimAd> ad, const std::string& error) {
        if (!self) return;
        if (!ad) {
            switch (slot) {
                case Slot::AppOpen: logError("app open ad failed to load an ad with error : " + error); break;
                case Slot::Interstitial:
                case Slot::InterstitialOnly:
                    logError("interstitial ad failed to load an ad with error : " + error);
                    break;
                case Slot::Rewarded: logError("Rewarded ad failed to load an ad with error : " + error); break;
            }
            return;
        }
        // The slot is looked up afresh from its enum value, as the callback may run long after
        // loadSlot has returned.
        self->slotAd(slot) = ad;
        switch (slot) {
            case Slot::AppOpen:
                ad->onAdFullScreenContentClosed = [self] {
                    if (!self) return;
                    if (self->openAdDummy) self->openAdDummy->setActive(false);
                    self->LoadAppOpenAd();
                };
                // A failed show takes the cover down too; otherwise it would stay over the game.
                ad->onAdFullScreenContentFailed = [self](const std::string& m) {
                    if (!self) return;
                    if (self->openAdDummy) self->openAdDummy->setActive(false);
                    logError("app open ad failed to open full screen content with error : " + m);
                };
                break;
            case Slot::Interstitial:
            case Slot::InterstitialOnly:
                ad->onAdFullScreenContentClosed = [self, slot] {
                    if (self) self->loadSlot(slot);
                };
                ad->onAdFullScreenContentFailed = [](const std::string& m) {
                    logError("interstitial ad failed to open full screen content with error : " + m);
                };
                break;
            case Slot::Rewarded:
                ad->onAdFullScreenContentClosed = [self] {
                    if (!self) return;
                    // Only records the close; lateUpdate decides whether a reward is due.
                    self->rewardClose = true;
                    self->LoadRewardedAd();
                };
                ad->onAdFullScreenContentFailed = [](const std::string& m) {
                    logError("Rewarded ad failed to open full screen content with error : " + m);
                };
                break;
        }
    });
}

// False means nothing was shown; when the slot was not ready, a new load has been requested for a
// later call.
bool AdNetworkAManager::ShowInterstial() {
    if (!_isInitialized) return false;
    if (_interstitialAd && _interstitialAd->canShowAd()) {
        logInfo("Showing interstitial ad.");
        _interstitialAd->show();
        return true;
    }
    logInfo("Interstitial ad is not ready yet.");
    LoadInterstitialAd();
    return false;
}

// Needs no initialised test of its own: the slot is filled only by a completed load, and loadSlot
// makes that test itself.
bool AdNetworkAManager::ShowInterstialOnly() {
    if (_interstitialOnlyAd && _interstitialOnlyAd->canShowAd()) {
        logInfo("Showing interstitial ad.");
        _interstitialOnlyAd->show();
        return true;
    }
    logInfo("Interstitial ad is not ready yet.");
    LoadInterstitialOnlyAd();
    return false;
}

bool AdNetworkAManager::isRewardedAdReady() const { return _rewardedAd && _rewardedAd->canShowAd(); }

// True means the video was started, not that the reward was earned. The callback is stored only
// after the readiness test, so a refused call leaves the earlier one in place.
bool AdNetworkAManager::ShowRewardBasedVideo(OnRewardedVideoCOMPLETE cb) {
    if (!_isInitialized) return false;
    if (!isRewardedAdReady()) {
        LoadRewardedAd();
        return false;
    }
    onRewardCompletCallback = std::move(cb);
    Ref<AdNetworkAManager> self(this);
    _rewardedAd->show([self](const std::string& type, int amount) {
        logInfo("NetworkA: reward earned: {} {}", amount, type);
        if (self) self->rewardFinish = true;
    });
    return true;
}

// Pays when a close and an earned reward are both recorded. Closed after earning: true and true,
// so the callback runs. Closed early: true and false, so nothing is paid and the close is
// forgotten. rewardFinish is cleared first, so one video cannot pay twice.
void AdNetworkAManager::lateUpdate() {
    if (rewardClose && rewardFinish) {
        rewardFinish = false;
        if (onRewardCompletCallback) onRewardCompletCallback();
    }
    rewardClose = false;
}

// Replaces any banner already there. When the unit id is empty or the network is off, it returns
// before Destroybanner, so an existing banner stays.
void AdNetworkAManager::ShowBanner(AdPosition _position) {
    if (bannerUnitId.empty() || !_isInitialized) return;
    Destroybanner();
    _bannerAd = network_->createBanner(bannerUnitId, anchorFor(_position), buildRequest());
    _bannerAd->onBannerAdLoaded = [] { logInfo("NetworkA: banner loaded"); };
    _bannerAd->onBannerAdLoadFailed = [](const std::string& m) { logError("banner ad failed to load an ad with error : " + m); };
}

void AdNetworkAManager::BannerVisibility(bool isVisible) {
    if (_bannerAd) _bannerAd->setBannerVisible(isVisible);
}

// Harmless when there is no banner, which lets ShowBanner call it unconditionally.
void AdNetworkAManager::Destroybanner() {
    if (_bannerAd) _bannerAd->destroy();
    _bannerAd.reset();
}

// Starts from the network's own state and adds to it; a key used by both would take the value set
// here.
Json AdNetworkAManager::stateJson() const {
    Json s = network_->stateJson();
    s["_isInitialized"] = _isInitialized;
    s["_testMode"] = _testMode;
    s["app_launch_counter"] = app_launch_counter;
    s["slots"] = {{"appOpen", slotState(_appOpenAd)},
                  {"interstitial", slotState(_interstitialAd)},
                  {"interstitialOnly", slotState(_interstitialOnlyAd)},
                  {"rewarded", slotState(_rewardedAd)}};
    s["banner"] = {{"exists", bool(_bannerAd)}, {"visible", _bannerAd && _bannerAd->bannerVisible()}};
    s["appOpenPolling"] = isInvoking("onStartupAppOpen");
    s["appOpenShown"] = appOpenShown;
    s["rewardClose"] = rewardClose;
    s["rewardFinish"] = rewardFinish;
    return s;
}
