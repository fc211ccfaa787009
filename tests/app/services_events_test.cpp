// Analytics and social events through the running app (their sinks in the data folder), push
// registration, the deferred app link, and the review prompt with a scripted review service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "../fake_device.h"
#include "app/app.h"
#include "app_fixture.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "services/analytics_manager.h"
#include "services/in_app_review_manager.h"
#include "services/ip_manager.h"
#include "services/social_event_manager.h"
#include "state/date_text.h"
#include "state/gs.h"

namespace {

using namespace platform;

// An absent file reads as an empty stream and gives an empty list, so "no such event" and "nothing
// written at all" look the same to a caller. A line that is not JSON fails the test but does not
// stop the reading. Matches come back in file order, so with two runs in one folder index 0 is the
// first run's event.
std::vector<Json> records(const std::string& file, const std::string& name) {
    std::vector<Json> out;
    std::ifstream in(Paths::persistentDataPath() / file);
    for (std::string l; std::getline(in, l);) {
        auto j = parseJson(l);
        EXPECT_TRUE(j) << l;
        if (j && j->value("name", "") == name) out.push_back(*j);
    }
    return out;
}

// The folder belongs to the test and not to the app, so a second start() finds the first run's
// prefs and event files. The tests that compare two runs rely on that.
class ServiceEvents : public ::testing::Test {
protected:
    void SetUp() override { setNetworkOverride(true); }
    void TearDown() override {
        // The app goes first, so nothing in it can still run once the network override is lifted.
        app_.reset();
        setNetworkOverride(std::nullopt);
    }
    void start() {
        // The old app is destroyed before the next one is built. The assignment below alone would
        // build the new one first, and two apps would exist at once on the same folder.
        app_.reset();
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 3, 0, deps_);
        ASSERT_TRUE(app_);
    }
    mirel::testing::ScratchDir dir_{"mirel-svc-events"};
    mirel::testing::FakeDevice device_;  // before the app, which may ask it
    mirel::AppDeps deps_;                // what start() hands the app
    std::unique_ptr<mirel::App> app_;
};

TEST_F(ServiceEvents, FreshInstallsReachesBothServicesOnEveryRunInTheirOwnValueForms) {
    // The loopback address must be passed over for the other IPv4 one, and with no IPv6 entry in
    // the list that field is expected as empty text rather than left out.
    device_.list = {{"lo", ADDRESSFAM::IPv4, "127.0.0.1"}, {"eth0", ADDRESSFAM::IPv4, "192.0.2.9"}};
    deps_.device = &device_;
    start();
    app_->advance(4);
    ASSERT_EQ(app_->engine().currentScreen(), "Dashboard");
    auto a = records("analytics.jsonl", "fresh_installs");
    auto s = records("social_events.jsonl", "fresh_installs");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(s.size(), 1u);
    // Analytics gets each value as JSON text, so the string Yes arrives with its own quotes and an
    // empty address arrives as two quotes.
    EXPECT_EQ(
        a[0]["params"].dump(),
        R"({"user_open":"\"Yes\"","user_open_ipv4":"\"192.0.2.9\"","user_open_ipv6":"\"\"","scr_game_fresh":"\"Yes\""})");
    // Three letters and two quotes make 5. The size is taken from the parsed value, so the
    // escaping in the file does not count.
    EXPECT_EQ(a[0]["params"]["user_open"].get<std::string>().size(), 5u);
    EXPECT_EQ(a[0]["userId"], deviceId());
    EXPECT_EQ(
        s[0]["params"].dump(),
        R"({"user_open":"Yes","user_open_ipv4":"192.0.2.9","user_open_ipv6":"","scr_game_fresh":"Yes"})");
    EXPECT_EQ(app_->stateJson()["analytics"]["events"].size(), 1u);

    // The next run, signed in to the leaderboard service: sent again, and no longer "fresh".
    start();
    // Set between start() and advance(), because the event goes out during the frames and not in
    // start().
    prefs().setInt("playgames", 1);
    app_->advance(4);
    // Both sinks are appended to, so index 1 below is this run's event and index 0 is still the
    // one checked above.
    a = records("analytics.jsonl", "fresh_installs");
    s = records("social_events.jsonl", "fresh_installs");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(a[1]["params"]["scr_game_fresh"], "\"No\"");
    EXPECT_EQ(s[1]["params"]["scr_game_fresh"], "No");
}

TEST_F(ServiceEvents, EventsOfflineOrBeforeTheServiceIsReadyAreLostForBothServices) {
    start();
    // Nothing has run yet: the dependency check has not answered.
    AnalyticsManager::Inst->CustomeEvents("too_early", Json{{"k", "v"}});
    // The network goes off after the early event, so the two losses have separate causes:
    // "too_early" was sent online to a service that was not ready, while "fresh_installs" comes up
    // during advance() with no network.
    setNetworkOverride(false);
    app_->advance(4);
    ASSERT_EQ(app_->engine().currentScreen(), "Dashboard");
    // The service does become ready while offline. The empty files below therefore show that the
    // early event was dropped and not held back until then.
    ASSERT_TRUE(AnalyticsManager::Inst->analyticsInitialized);
    EXPECT_TRUE(records("analytics.jsonl", "too_early").empty());
    EXPECT_TRUE(records("analytics.jsonl", "fresh_installs").empty());
    EXPECT_TRUE(records("social_events.jsonl", "too_early").empty());
    EXPECT_TRUE(records("social_events.jsonl", "fresh_installs").empty());
    EXPECT_TRUE(SocialEventManager::Inst->sent.empty());

    setNetworkOverride(true);
    AnalyticsManager::Inst->CustomeEvents("later");
    auto a = records("analytics.jsonl", "later");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_FALSE(a[0].contains("params"));  // no fields: an event without parameters
    EXPECT_EQ(records("social_events.jsonl", "later").size(), 1u);
}

TEST_F(ServiceEvents, TheSocialForwardKeepsTextNumbersAndBooleansOnly) {
    start();
    app_->advance(0.1);
    // One field of each kind. Analytics takes all five as JSON text, the nested object included.
    // The social copy drops the object, writes numbers and booleans as text and leaves the string
    // x without added quotes.
    AnalyticsManager::Inst->CustomeEvents(
        "mixed", Json{{"t", "x"}, {"n", 3}, {"f", 1.5}, {"b", true}, {"o", {{"k", 1}}}});
    auto a = records("analytics.jsonl", "mixed");
    auto s = records("social_events.jsonl", "mixed");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(a[0]["params"].dump(),
              R"({"t":"\"x\"","n":"3","f":"1.5","b":"true","o":"{\"k\":1}"})");
    EXPECT_EQ(s[0]["params"].dump(), R"({"t":"x","n":"3","f":"1.5","b":"true"})");
}

TEST_F(ServiceEvents, EachPushTokenInitialisesPushNotificationsWithoutReachingTheLog) {
    start();
    app_->advance(0.1);
    AnalyticsManager& m = *AnalyticsManager::Inst;
    ASSERT_TRUE(m.pushSubscribed);
    ASSERT_FALSE(m.pushAppId.empty());
    m.OnTokenReceived("messaging", "fake-token-5f2e91");
    // A second token initialises again instead of being ignored as already done, hence the count
    // of 2.
    m.OnTokenReceived("messaging", "fake-token-5f2e92");
    EXPECT_EQ(m.pushInitCount, 2);
    EXPECT_EQ(m.pushInitAppId, m.pushAppId);
    // A failure here prints the whole log line that held the token, to show where it came from.
    for (auto& l : recentLogLines(50)) EXPECT_EQ(l.find("fake-token"), std::string::npos) << l;
    // Without an app id a token starts nothing, so the count stays at 2.
    m.pushAppId.clear();
    m.OnTokenReceived("messaging", "fake-token-5f2e93");
    EXPECT_EQ(m.pushInitCount, 2);
}

TEST_F(ServiceEvents, ADeferredLinkWithRequestIdsGivesOneIsDeepedEvent) {
    start();
    app_->advance(0.2);
    SocialEventManager& s = *SocialEventManager::Inst;
    ASSERT_TRUE(s.serviceInitialized);
    EXPECT_EQ(s.activations, 1);
    // None of these three may count: no link, a link without request_ids, and text that has
    // request_ids but is no address.
    s.DeepLinkCallback("");
    s.DeepLinkCallback("https://mirel.example/invite?ref=mail");
    s.DeepLinkCallback("not an address?request_ids=1");
    EXPECT_TRUE(records("social_events.jsonl", "isDeeped").empty());
    // The parameter is recognised though it is not the first in the query and a fragment follows
    // it.
    s.DeepLinkCallback("https://mirel.example/invite?ref=mail&request_ids=314,159#x");
    auto d = records("social_events.jsonl", "isDeeped");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FALSE(d[0].contains("params"));
    EXPECT_TRUE(records("analytics.jsonl", "isDeeped").empty());  // social only
}

TEST_F(ServiceEvents, TheSocialServiceCoveringTheGameFreezesGameTime) {
    start();
    // The argument tells whether the game is visible: false means it is covered and stops game
    // time, true sets the scale back to 1.
    SocialEventManager::Inst->OnHideApp(false);
    EXPECT_EQ(app_->engine().clock().timeScale(), 0.f);
    SocialEventManager::Inst->OnHideApp(true);
    EXPECT_EQ(app_->engine().clock().timeScale(), 1.f);
}

// A review service that answers on the next frame, or holds its first preparation until told.
struct ScriptedReview : ReviewService {
    // The app owns the service, so the test keeps its hands on the counters and switches through
    // this shared part.
    struct Script {
        int requests = 0, launches = 0;
        bool holdFirst = false, release = false;
    };
    std::shared_ptr<Script> s;
    explicit ScriptedReview(std::shared_ptr<Script> script) : s(std::move(script)) {}
    Sequence RequestReviewFlow(ReviewAnswer& out) override {
        // The number is kept per call, so holdFirst delays request 1 while a later request passes
        // the loop after one frame.
        int n = ++s->requests;
        co_await NextFrame();
        while (n == 1 && s->holdFirst && !s->release) co_await NextFrame();
        // The answer is written after the waits, so a request stopped while waiting leaves out as
        // it was.
        out = {false, "NoError", ReviewInfo{"r" + std::to_string(n)}};
    }
    Sequence LaunchReviewFlow(const ReviewInfo&, ReviewAnswer& out) override {
        ++s->launches;
        co_await NextFrame();
        out = {false, "NoError", std::nullopt};
    }
};

TEST_F(ServiceEvents, TheFirstRatePromptShowsTheReviewDialogAndLaterOnesTheStorePage) {
    auto script = std::make_shared<ScriptedReview::Script>();
    // The factory captures the shared script, so whatever service the app makes from it reports to
    // the same counters.
    deps_.reviewService = [script] { return std::make_unique<ScriptedReview>(script); };
    start();
    app_->advance(4);
    clearOpenedUrls();
    // The missing "rate" key is what makes the next prompt the first one.
    ASSERT_FALSE(prefs().hasKey("rate"));
    InAppReviewManager::Inst->RATE_GAME();
    // Written at once, before the dialog reports back.
    EXPECT_EQ(prefs().getInt("rate", 0), 1);
    EXPECT_TRUE(ParseLocalDateTime(prefs().getString("rateDate")));
    app_->advance(0.5);
    EXPECT_EQ(script->requests, 1);  // the request prepared when first shown was used
    EXPECT_EQ(script->launches, 1);
    EXPECT_TRUE(openedUrls().empty());

    // With "rate" stored, this second prompt goes to the store page, and the launch count stays at
    // 1.
    InAppReviewManager::Inst->RATE_GAME();
    app_->advance(0.5);
    EXPECT_EQ(script->launches, 1);
    ASSERT_EQ(openedUrls().size(), 1u);
    EXPECT_EQ(openedUrls()[0], GS::Inst->getShareRateUrl());
}

TEST_F(ServiceEvents, ARatePromptDuringThePreparationStopsItAndPreparesAgainForced) {
    auto script = std::make_shared<ScriptedReview::Script>();
    // Request 1 now waits frame after frame, so the preparation is still running when the prompt
    // comes.
    script->holdFirst = true;
    deps_.reviewService = [script] { return std::make_unique<ScriptedReview>(script); };
    start();
    app_->advance(4);
    ASSERT_EQ(script->requests, 1);
    ASSERT_TRUE(InAppReviewManager::Inst->_prepSequence.running());
    InAppReviewManager::Inst->RATE_GAME();
    // Checked before any frame runs: the prompt stops the old preparation within the call itself.
    EXPECT_FALSE(InAppReviewManager::Inst->_prepSequence.running());
    app_->advance(0.5);
    // Request 2 is not held, so it answers and its dialog is launched within the half second.
    EXPECT_EQ(script->requests, 2);
    EXPECT_EQ(script->launches, 1);
    script->release = true;  // the abandoned first preparation never comes back
    app_->advance(0.5);
    EXPECT_EQ(script->requests, 2);
    // The prepared review is used up by the launch. A late answer from request 1 would have filled
    // it again.
    EXPECT_FALSE(InAppReviewManager::Inst->_playReviewInfo);
    EXPECT_TRUE(openedUrls().empty());
}

TEST_F(ServiceEvents, WithoutAReviewServiceTheRatePromptOpensTheStorePage) {
    // deps_ is left as it is, so the app gets no review factory from the test.
    start();
    app_->advance(4);
    clearOpenedUrls();
    InAppReviewManager::Inst->RATE_GAME();
    app_->advance(0.5);
    ASSERT_EQ(openedUrls().size(), 1u);
    EXPECT_EQ(openedUrls()[0], GS::Inst->getShareRateUrl());
    // The prompt is recorded as given even when it could only open the store page.
    EXPECT_EQ(prefs().getInt("rate", 0), 1);
}

}  // namespace
