// Adverts in the whole headless app: the services under the persistent root, the second
// launch's app-open advert over the lobby in `state`, closed through the driver's `press close`.
#include <gtest/gtest.h>

#include "app/script_driver.h"
#include "app_fixture.h"
#include "platform/core/prefs_store.h"

namespace {

using mirel::ScriptDriver;
using mirel::testing::makeHeadlessApp;
using mirel::testing::ScratchDir;

// Runs the app twice on one data folder, because the second launch is recognised by what the first
// one stored. The first run must open no advert; in the second the test finds the advert in the
// state, checks that it keeps the lobby's button from being pressed, and closes it by script.
TEST(AdsInTheApp, SecondLaunchShowsTheAppOpenAdvertOverTheLobbyAndCloseTakesItAway) {
    ScratchDir dir("mirel-ads-app");
    {
        // A scope of its own, so that the first app is destroyed before the second opens the same
        // folder.
        auto app = makeHeadlessApp(dir.path, 5);
        ASSERT_NE(app, nullptr);
        app->advance(6);
        platform::Json ads = app->stateJson()["ads"];
        EXPECT_EQ(ads["networkA"]["app_launch_counter"], 1);
        EXPECT_EQ(ads["consent"]["outcome"], "notRequired") << "headless runs need no consent by default";
        EXPECT_TRUE(ads["open"].empty());
        app->quit();
    }
    auto app = makeHeadlessApp(dir.path, 5);
    ASSERT_NE(app, nullptr);
    ScriptDriver d(*app, false);
    ASSERT_TRUE(d.execute("wait 6"));
    platform::Json s = app->stateJson();
    EXPECT_EQ(s["screen"], "Dashboard");
    ASSERT_EQ(s["ads"]["open"].size(), 1u) << s["ads"].dump();
    EXPECT_EQ(s["ads"]["open"][0]["format"], "appOpen");
    EXPECT_EQ(s["ads"]["open"][0]["path"], "Advert");
    EXPECT_TRUE(app->engine().findPath("AdNetworkAManager/OpenAdCover")->activeSelf());
    EXPECT_FALSE(d.execute("press play2")) << "the advert covers the lobby";
    ScriptDriver d2(*app, false);
    ASSERT_TRUE(d2.execute("press close"));
    ASSERT_TRUE(d2.execute("wait 0.5"));
    s = app->stateJson();
    EXPECT_TRUE(s["ads"]["open"].empty());
    EXPECT_FALSE(app->engine().findPath("AdNetworkAManager/OpenAdCover")->activeSelf());
    // The wait gives a second advert time to appear; the counter below also rules out one that
    // opened and closed in between.
    ASSERT_TRUE(d2.execute("wait 30"));
    EXPECT_TRUE(app->stateJson()["ads"]["open"].empty()) << "one app-open advert per run";
    EXPECT_EQ(app->stateJson()["ads"]["networkA"]["counters"]["shown"]["appOpen"], 1);
}

}  // namespace
