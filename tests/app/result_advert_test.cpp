// The result screen's advert for each drawn number, against the simulated networks: the rewarded
// video pays nobody (the receiver is cleared first) and counts down as a plain video; without a
// ready video, or with adverts hidden, the roll goes on to the interstitials.
#include <gtest/gtest.h>

#include "ads_helpers.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/log.h"
#include "screens/alert_ui.h"
#include "table/win_ui.h"

namespace {

using namespace platform;

TEST(ResultAdvert, EachDrawnNumberShowsItsAdvert) {
    mirel::testing::ScratchDir scratch("mirel-result-advert");
    auto app = mirel::testing::makeHeadlessApp(scratch.path, 11);
    ASSERT_TRUE(app);
    app->advance(3.3);
    ASSERT_TRUE(DashboardUI::Inst);
    ASSERT_TRUE(mirel::testing::waitForRewardedVideo(*app));

    // Defaults 50 / 60 / 80: r = 40 is the rewarded video, and a receiver left behind is not paid.
    int paid = 0;
    AdsManager::Inst->onRewardCompletCallback = [&] { ++paid; };
    EXPECT_EQ(WinUI::ResultAdvertRoll(40), "rewarded");
    EXPECT_FALSE(AdsManager::Inst->onRewardCompletCallback);
    app->advance(0.1);
    auto views = mirel::testing::openAdverts(*app);
    ASSERT_EQ(views.size(), 1u);
    // It pays nothing, so it promises nothing: a plain video countdown.
    EXPECT_FALSE(views[0]->params().paysReward);
    EXPECT_EQ(views[0]->countdown->text, "Video ends in 15 s");
    app->advance(14.95);
    EXPECT_EQ(views[0]->countdown->text.find("Reward"), std::string::npos);
    ASSERT_TRUE(mirel::testing::watchAndClose(*app, 0.5));
    EXPECT_EQ(paid, 0);

    struct Case {
        int r;
        const char* choice;
    };
    for (Case c : {Case{55, "interstitial"}, Case{60, "interstitial"}, Case{61, "interstitialOnly"},
                   Case{80, "interstitialOnly"}, Case{81, "none"}, Case{99, "none"}}) {
        EXPECT_EQ(WinUI::ResultAdvertRoll(c.r), c.choice) << c.r;
        for (auto* v : mirel::testing::openAdverts(*app)) v->close();
        app->advance(0.1);
    }

    // No video ready, or adverts hidden: the roll goes on to the interstitials' bands.
    mirel::testing::emptyRewardedSlots();
    EXPECT_EQ(WinUI::ResultAdvertRoll(10), "interstitial");
    EXPECT_TRUE(mirel::testing::openAdverts(*app).empty() ||
                mirel::testing::openAdverts(*app).back()->params().format ==
                    AdFormat::Interstitial);
    for (auto* v : mirel::testing::openAdverts(*app)) v->close();
    ASSERT_TRUE(mirel::testing::waitForRewardedVideo(*app));
    AdsManager::Inst->adsHideMode = true;
    EXPECT_EQ(WinUI::ResultAdvertRoll(10), "interstitial");
    EXPECT_TRUE(AdsManager::Inst->isRewardAdAvailable());  // the video was not used
}

TEST(ResultAdvert, AVideoWatchedForKeysStillPromisesTheReward) {
    mirel::testing::ScratchDir scratch("mirel-result-advert-paid");
    auto app = mirel::testing::makeHeadlessApp(scratch.path, 11);
    ASSERT_TRUE(app);
    app->advance(3.3);
    ASSERT_TRUE(mirel::testing::waitForRewardedVideo(*app));
    AdsManager::Inst->onRewardCompletCallback = [] {};
    AdsManager::Inst->showRewardAd();
    app->advance(0.1);
    auto views = mirel::testing::openAdverts(*app);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0]->params().paysReward);
    EXPECT_EQ(views[0]->countdown->text, "Reward in 15 s");
}

}  // namespace
