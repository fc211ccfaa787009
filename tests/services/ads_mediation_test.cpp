// Advert mediation on the virtual clock with seeded networks: launches and the app-open advert,
// the hide mode, network order and fall-back, rewarded video hand-over, bad ids and failures.
#include <gtest/gtest.h>

#include "ads_rig.h"

namespace {

using namespace ads_test;
using platform::prefs;

// Base of the plain tests and of both parameterised suites. The launch counter lives in the
// preferences, so clearing them makes the next rig a first launch.
class AdsMediation : public ::testing::Test {
protected:
    void SetUp() override {
        prefs().deleteAll();
        platform::clearRecentLogLines();
    }
};

// Two launches in one test: each rig is one run of the app, and the preferences carry the counter
// from 1 to 2 between them. The inner scope ends the first run before the second starts.
TEST_F(AdsMediation, FirstLaunchShowsNoAppOpenAdvertTheSecondShowsExactlyOne) {
    {
        Rig rig;
        rig.run(5);
        EXPECT_EQ(prefs().getInt("app_launch_counter"), 1);
        EXPECT_TRUE(rig.a->_isInitialized);
        EXPECT_EQ(prefs().getInt("gdpr_request"), 0 + 1);
        EXPECT_EQ(rig.a->_appOpenAd != nullptr, true);  // loaded for later, never shown
        EXPECT_FALSE(rig.a->isInvoking("onStartupAppOpen"));
        EXPECT_EQ(rig.advert(), nullptr);
    }
    Rig rig;
    // Initialisation ends at 0.2 + 0.5 = 0.7 s, so at 1.0 s polling is on but the advert, due at
    // about 1.7 s, is still loading. The next second takes the clock to 2.0 s, past that point.
    rig.run(1.0);  // consent 0.2 s, initialisation 0.5 s
    EXPECT_EQ(rig.a->app_launch_counter, 2);
    EXPECT_TRUE(rig.a->isInvoking("onStartupAppOpen")) << "polls from initialisation on";
    EXPECT_EQ(rig.advert(), nullptr) << "nothing before the advert has loaded";
    rig.run(1.0);  // the load takes 1 s
    ASSERT_NE(rig.advert(), nullptr);
    EXPECT_EQ(rig.advert()->params().format, platform::AdFormat::AppOpen);
    EXPECT_TRUE(rig.cover->activeSelf());
    EXPECT_FALSE(rig.a->isInvoking("onStartupAppOpen"));
    rig.run(2.1);
    rig.closeAdvert();
    EXPECT_FALSE(rig.cover->activeSelf());
    rig.run(30);  // the reloaded app-open advert is never shown in this run
    EXPECT_EQ(rig.advert(), nullptr);
    EXPECT_EQ(rig.shown(rig.a->network().counters(), "appOpen"), 1);
    // Two requests against one showing: the first load, and the reload after the advert was
    // closed.
    EXPECT_EQ(rig.requested(rig.a->network().counters(), "appOpen"), 2);
}

TEST_F(AdsMediation, HideModeLoadsAndShowsOnlyRewardedVideo) {
    // A counter above zero makes this a later launch, when an app-open advert would otherwise be
    // due; its absence is then the work of the hide mode.
    prefs().setInt("app_launch_counter", 4);
    Json cfg = baseConfig();
    cfg["adsHideMode"] = true;
    Rig rig(cfg);
    rig.run(4);
    EXPECT_FALSE(rig.ads->isAdsVisible());
    rig.ads->showInterstitialAd();
    rig.ads->showInterstitialOnlyAd();
    rig.ads->NETA_ShowBanner(AdPosition::TopRight);
    rig.run(3);
    EXPECT_EQ(rig.advert(), nullptr);
    // Zero requests is a stronger check than no advert on screen: the hidden formats must not even
    // be loaded, on either network.
    for (const auto* c : {&rig.a->network().counters(), &rig.b->network().counters()}) {
        EXPECT_EQ(rig.requested(*c, "interstitial"), 0);
        EXPECT_EQ(rig.requested(*c, "appOpen"), 0);
        EXPECT_EQ(rig.requested(*c, "banner"), 0);
    }
    int paid = 0;
    ASSERT_TRUE(rig.ads->isRewardAdAvailable());
    rig.ads->onRewardCompletCallback = [&] { ++paid; };
    rig.ads->showRewardAd();
    ASSERT_NE(rig.advert(), nullptr);
    rig.run(15.1);
    rig.closeAdvert();
    EXPECT_EQ(paid, 1);
}

// Which network shows, by priority and by which networks hold an advert.
struct OrderCase {
    // 0 tries the first network first and 1 the second, each falling back to the other. Other
    // values, such as 2 or -1, show nothing even when both networks hold an advert.
    int priority;
    bool aFills, bFills;
    const char* expected;  // "NetworkA", "NetworkB" or "" for none
};

// The fixture base is already a gtest Test, so the parameter comes in through WithParamInterface
// and the base SetUp still runs.
class AdsOrder : public AdsMediation, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(AdsOrder, InterstitialAndRewardedFollowThePriority) {
    const OrderCase& c = GetParam();
    // The same row must hold for both formats, each on a rig of its own so that nothing loaded or
    // shown in one pass reaches the other.
    for (bool rewarded : {false, true}) {
        prefs().deleteAll();  // a first launch each time: no app-open advert
        Json cfg = baseConfig();
        cfg[rewarded ? "rewardPriority" : "interstitialPriority"] = c.priority;
        // A fill rate of 100 or 0 leaves nothing to chance, so the row alone decides which network
        // holds an advert.
        cfg["networkA"]["network"]["fillRate"] = c.aFills ? 100 : 0;
        cfg["networkB"]["network"]["fillRate"] = c.bFills ? 100 : 0;
        Rig rig(cfg);
        rig.run(4);
        int paid = 0;
        rig.ads->onRewardCompletCallback = [&] { ++paid; };
        if (rewarded)
            rig.ads->showRewardAd();
        else
            rig.ads->showInterstitialAd();
        rig.run(0.1);
        auto* v = rig.advert();
        SCOPED_TRACE(rewarded ? "rewarded" : "interstitial");
        // No advert reads as an empty string, which matches the rows that expect none.
        EXPECT_EQ(v ? v->params().network : "", c.expected);
        if (v && rewarded) {
            // With the 0.1 s already run, the video has played 15.1 s when it is closed, long
            // enough to earn the reward.
            rig.run(15);
            rig.closeAdvert();
            EXPECT_EQ(paid, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AdsOrder,
                         ::testing::Values(OrderCase{0, true, true, "NetworkA"}, OrderCase{0, false, true, "NetworkB"},
                                           OrderCase{1, true, true, "NetworkB"}, OrderCase{1, true, false, "NetworkA"},
                                           OrderCase{0, false, false, ""}, OrderCase{2, true, true, ""},
                                           OrderCase{-1, true, true, ""}));

TEST_F(AdsMediation, NeitherNetworkReadyStartsLoadsOnBothAndPaysNothing) {
    Json cfg = baseConfig();
    cfg["networkA"]["network"]["fillRate"] = 0;
    cfg["networkB"]["network"]["fillRate"] = 0;
    Rig rig(cfg);
    rig.run(4);
    // Start-up has already asked for rewarded videos, so the counts are taken here and the checks
    // below look at the difference. Exactly one more request per network after 20 s also shows
    // that a failed load does not keep repeating itself.
    int aBefore = rig.requested(rig.a->network().counters(), "rewarded");
    int bBefore = rig.requested(rig.b->network().counters(), "rewarded");
    int paid = 0;
    rig.ads->onRewardCompletCallback = [&] { ++paid; };
    EXPECT_FALSE(rig.ads->isRewardAdAvailable());
    rig.ads->showRewardAd();
    rig.run(20);
    EXPECT_EQ(rig.advert(), nullptr);
    EXPECT_EQ(rig.requested(rig.a->network().counters(), "rewarded"), aBefore + 1);
    EXPECT_EQ(rig.requested(rig.b->network().counters(), "rewarded"), bBefore + 1);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(rig.ads->rewardCompletions, 0);
}

TEST_F(AdsMediation, VideoClosedEarlyPaysNothingAndReloads) {
    Rig rig;
    rig.run(4);
    int paid = 0;
    rig.ads->onRewardCompletCallback = [&] { ++paid; };
    rig.ads->showRewardAd();
    // Closed at 10 s, where the paying tests let the video run for 15.1 s.
    rig.run(10);
    rig.closeAdvert();
    rig.run(20);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(rig.ads->rewardCompletions, 0);
    // A flag left set here would pay for this unfinished video at the next close.
    EXPECT_FALSE(rig.a->rewardFinish);
    // One request from start-up and one for the reload after the close.
    EXPECT_EQ(rig.requested(rig.a->network().counters(), "rewarded"), 2);
    EXPECT_TRUE(rig.ads->isRewardAdAvailable()) << "the slot was reloaded";
}

TEST_F(AdsMediation, EachScreensReceiverIsPaidOnceAndALeftReceiverIsPaidAgain) {
    Rig rig;
    rig.run(4);
    int freeKeys = 0, profile = 0;
    // One complete viewing, from showing to reload. The pause at the end matters: the next call
    // needs a loaded video again.
    auto watch = [&] {
        rig.ads->showRewardAd();
        rig.run(15.1);
        rig.closeAdvert();
        rig.run(2);  // the reload
    };
    rig.ads->onRewardCompletCallback = [&] { ++freeKeys; };
    watch();
    rig.ads->onRewardCompletCallback = [&] { ++profile; };
    watch();
    EXPECT_EQ(freeKeys, 1);
    EXPECT_EQ(profile, 1);
    // A caller that does not replace the receiver: the last one is paid again.
    watch();
    EXPECT_EQ(profile, 2);
    // The result screen clears it: the video still counts, nobody is called.
    rig.ads->onRewardCompletCallback = nullptr;
    watch();
    EXPECT_EQ(profile, 2);
    // Four viewings were completed but the last had no receiver, so completions reach 4 while
    // receiver calls stop at 3: one for freeKeys and two for profile.
    EXPECT_EQ(rig.ads->rewardCompletions, 4);
    EXPECT_EQ(rig.ads->receiverCalls, 3);
}

// The reward and close events of a finished video, in each order the network may use.
class AdsRewardOrder : public AdsMediation, public ::testing::WithParamInterface<const char*> {};

// Payment needs both the reward and the close. Whichever comes first within the frame, the
// hand-over pays once; a reward that arrives a frame after the close is kept for the next close.
TEST_P(AdsRewardOrder, HandOverJoinsRewardAndClose) {
    const std::string order = GetParam();
    for (const char* net : {"networkA", "networkB"}) {
        SCOPED_TRACE(net);
        prefs().deleteAll();
        Json cfg = baseConfig();
        cfg["networkA"]["network"]["rewardEvent"] = order;
        cfg["networkB"]["network"]["rewardEvent"] = order;
        // The first network serves by default; raising the priority to 1 puts the second in its
        // place.
        if (std::string(net) == "networkB") cfg["rewardPriority"] = 1;
        Rig rig(cfg);
        rig.run(4);
        int paid = 0;
        rig.ads->onRewardCompletCallback = [&] { ++paid; };
        rig.ads->showRewardAd();
        rig.run(15.1);
        rig.closeAdvert();  // one frame: events, then the late-frame hand-over
        // Only the first network is expected to miss the hand-over with rewardNextFrame. The
        // second pays at the close in all three orders.
        bool late = order == "rewardNextFrame" && std::string(net) == "networkA";
        EXPECT_EQ(paid, late ? 0 : 1);
        rig.run(1);
        EXPECT_EQ(paid, late ? 0 : 1) << "a reward after the close waits for the next close";
        if (!late) continue;
        // The flag holds the late reward. The second video runs just 3 s and earns nothing itself,
        // so the single payment after its close belongs to the first video.
        EXPECT_TRUE(rig.a->rewardFinish);
        rig.run(2);
        rig.ads->showRewardAd();
        rig.run(3);
        rig.closeAdvert();  // closed early, yet the earlier reward is handed over now
        EXPECT_EQ(paid, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, AdsRewardOrder, ::testing::Values("rewardFirst", "closeFirst", "rewardNextFrame"));

// Three kinds of bad id. The malformed interstitial id and the second network's reward id are
// asked for and fail with a logged error, while the empty id causes no request. No rewarded video
// is left on either network, but the second can still serve an interstitial.
TEST_F(AdsMediation, UnitIdsOfTheWrongFormFailTheirLoadsAndTheOtherNetworkServes) {
    Json cfg = baseConfig();
    cfg["networkA"]["AN_interstialid"] = "ca-app-pub-123/456";
    cfg["networkA"]["AN_rewadid"] = "";
    cfg["networkB"]["_androidRewardAdUnitId"] = "reward android!";
    Rig rig(cfg);
    rig.run(4);
    EXPECT_TRUE(logged("interstitial ad failed to load an ad with error : Invalid unit id 'ca-app-pub-123/456'"));
    EXPECT_TRUE(logged("Error loading Ad Unit: reward android! - INVALID_ARGUMENT"));
    EXPECT_EQ(rig.requested(rig.a->network().counters(), "rewarded"), 0) << "an empty unit id is never asked for";
    EXPECT_FALSE(rig.ads->isRewardAdAvailable());
    rig.ads->showInterstitialAd();
    rig.run(0.1);
    ASSERT_NE(rig.advert(), nullptr);
    EXPECT_EQ(rig.advert()->params().network, "NetworkB");
    // This line shows that the first network was tried before the second took over.
    EXPECT_TRUE(logged("Interstitial ad is not ready yet."));
}

TEST_F(AdsMediation, FailedInitialisationLeavesTheFirstNetworkOffForTheRun) {
    // As a later launch this run would normally poll for an app-open advert, so the missing poll
    // below is due to the failed initialisation.
    prefs().setInt("app_launch_counter", 5);
    Json cfg = baseConfig();
    cfg["networkA"]["network"]["initFails"] = true;
    Rig rig(cfg);
    rig.run(4);
    EXPECT_FALSE(rig.a->_isInitialized);
    EXPECT_FALSE(rig.a->isInvoking("onStartupAppOpen"));
    rig.a->InitializeNetworkA();  // no retry
    rig.run(2);
    EXPECT_FALSE(rig.a->_isInitialized);
    EXPECT_EQ(rig.requested(rig.a->network().counters(), "interstitial"), 0);
    rig.ads->showInterstitialOnlyAd();
    rig.run(0.1);
    ASSERT_NE(rig.advert(), nullptr);
    EXPECT_EQ(rig.advert()->params().network, "NetworkB");
    rig.run(5.1);
    // The interstitial has to be closed before the rewarded video is shown, so that the next close
    // acts on the video.
    rig.closeAdvert();
    int paid = 0;
    rig.ads->onRewardCompletCallback = [&] { ++paid; };
    rig.run(2);
    rig.ads->showRewardAd();
    rig.run(15.1);
    rig.closeAdvert();
    EXPECT_EQ(paid, 1);
    // The paid video came from the second network: the first was not asked for one during the
    // whole run.
    EXPECT_EQ(rig.requested(rig.a->network().counters(), "rewarded"), 0);
}

TEST_F(AdsMediation, OfflineSkipsInterstitialsAndBannersButStillAsksForVideo) {
    Rig rig;
    rig.run(4);
    // Switched off only after four seconds online, so adverts are already loaded and the skipped
    // interstitial is not for want of one.
    platform::setNetworkOverride(false);
    rig.ads->showInterstitialAd();
    rig.ads->NETA_ShowBanner(AdPosition::TopRight);
    EXPECT_FALSE(logged("showInterstitialAd>>>>>"));
    rig.ads->showRewardAd();  // shows the video already loaded
    rig.run(0.1);
    EXPECT_NE(rig.advert(), nullptr);
    // The override is global and would leave later tests offline. The checks above are EXPECTs,
    // which do not end the test on failure, so this line is still reached.
    platform::setNetworkOverride(std::nullopt);
}

TEST_F(AdsMediation, BannerAtTheTopRightHidesAndIsDestroyed) {
    Rig rig;
    rig.run(4);
    rig.ads->NETA_ShowBanner(AdPosition::TopRight);
    rig.run(1.1);
    // The position is the banner's centre, so adding half the width gives its right edge. That
    // edge must stay left of 600 - 28 = 572, the left edge of the settings button.
    platform::Object* banner = rig.engine.findPath("AdBanner");
    ASSERT_NE(banner, nullptr);
    // Clear of the play screen's settings button in the top-right corner (600, 320, 56×56).
    EXPECT_LT(banner->localPosition().x + banner->size().x / 2, 600 - 28);
    // The first flag shows or hides, the second destroys. Hiding takes the object out of the scene
    // but lets a later call bring it back without a new show request; destroying also clears the
    // network's banner pointer.
    rig.ads->NETA_BannerVisibility(false, false);
    rig.run(0.1);
    EXPECT_EQ(rig.engine.findPath("AdBanner"), nullptr);
    rig.ads->NETA_BannerVisibility(true, false);
    rig.run(0.1);
    EXPECT_NE(rig.engine.findPath("AdBanner"), nullptr);
    rig.ads->NETA_BannerVisibility(false, true);
    rig.run(0.1);
    EXPECT_EQ(rig.engine.findPath("AdBanner"), nullptr);
    EXPECT_EQ(rig.a->_bannerAd, nullptr);
}

}  // namespace
