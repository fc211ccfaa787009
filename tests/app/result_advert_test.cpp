// The result screen's advert for each drawn number, against the simulated networks: the rewarded
// video pays nobody (the receiver is cleared first) and is skipped when no video is ready.
#include <gtest/gtest.h>

#include "ads_helpers.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/log.h"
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
    ASSERT_EQ(mirel::testing::openAdverts(*app).size(), 1u);
    ASSERT_TRUE(mirel::testing::watchAndClose(*app, 15.5));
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

    // No video ready: the first band shows nothing rather than falling through.
    mirel::testing::emptyRewardedSlots();
    EXPECT_EQ(WinUI::ResultAdvertRoll(10), "none");
}

}  // namespace
