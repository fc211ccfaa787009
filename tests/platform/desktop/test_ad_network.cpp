// The simulated advertising networks: id forms, loads on the real-time clock, seeded outcomes,
// and the full-screen advert's close rules.
#include "platform/desktop/ad_network.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/desktop/ad_views.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

// Drives two simulated advert networks, one addressed by unit ids and one by named placements,
// together with the full-screen advert view, on an Engine stepped by hand. A network answers
// initialize, load and show through callbacks that arrive as frames are stepped, so the tests
// initialize, step past the latency, load, step again and then look at what was recorded. Seconds
// are turned into whole frames at 60 a second, with rounding so that 59.0 / 60 gives 59 frames and
// not 58. While an advert is up, its view is found in the scene under the name "Advert".
void stepSeconds(Engine& e, double s) {
    for (int i = 0, n = int(s * 60 + 0.5); i < n; ++i) e.step(kFrameSeconds);
}

// Settings that leave nothing to chance: equal minimum and maximum latency make a load take
// exactly 1 s, and full fill with no failures makes it deliver an advert. Tests that want varied
// outcomes change single fields of this.
AdSimSettings sure() {
    AdSimSettings s;
    s.initSeconds = 0.5;
    s.loadMinSeconds = s.loadMaxSeconds = 1;
    s.fillRate = 100;
    s.failureRate = 0;
    s.seed = 3;
    return s;
}

TEST(AdNetworkIds, UnitAndPlacementIdsAreCheckedByForm) {
    struct Case {
        std::string id;
        bool unit, placement;
    };
    const std::string p = SimAdNetwork::kUnitIdPrefix;
    // A unit id is the prefix, 16 digits, a slash and 10 digits; the bad ones each break one part
    // of that. Placement ids are plain names: the rejected ones are empty, contain a blank, or are
    // 41 characters long although each character is allowed.
    for (const Case& c :
         {Case{p + "7302518846190375/1000000003", true, false},
          Case{p + "730251884619037/1000000003", false, false},   // 15 digits
          Case{p + "7302518846190375 1000000003", false, false},  // no slash
          Case{p + "7302518846190375/100000000x", false, false}, Case{"inter_android", false, true},
          Case{"reward-ios", false, true}, Case{"", false, false},
          Case{"reward android", false, false}, Case{std::string(41, 'a'), false, false}}) {
        EXPECT_EQ(SimAdNetwork::isValidUnitId(c.id), c.unit) << c.id;
        EXPECT_EQ(PlacementAdNetwork::isValidPlacementId(c.id), c.placement) << c.id;
    }
    for (auto f : {AdFormat::AppOpen, AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
        EXPECT_TRUE(SimAdNetwork::isValidUnitId(SimAdNetwork::testUnitId(f)));
    EXPECT_TRUE(PlacementAdNetwork::isValidGameId("5012347"));
    EXPECT_FALSE(PlacementAdNetwork::isValidGameId("50a2347"));
    EXPECT_FALSE(PlacementAdNetwork::isValidGameId("1234"));
}

TEST(AdNetworkLoads, AnswerAfterTheirLatencyInRealTimeEvenWithTimeFrozen) {
    Engine e;
    e.clock().setTimeScale(0);
    SimAdNetwork net(e, sure());
    bool ready = false;
    net.initialize([&](auto status) { ready = status.has_value(); });
    stepSeconds(e, 0.5);
    ASSERT_TRUE(ready);
    std::shared_ptr<SimAd> got;
    net.load(AdFormat::Interstitial, SimAdNetwork::testUnitId(AdFormat::Interstitial), {},
             [&](std::shared_ptr<SimAd> ad, const std::string&) { got = ad; });
    // The load takes 60 frames. After 59 there must be no answer, and the 60th brings it, which
    // pins the latency to the frame.
    stepSeconds(e, 59.0 / 60);
    EXPECT_EQ(got, nullptr);
    stepSeconds(e, 1.0 / 60);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->canShowAd());
}

TEST(AdNetworkLoads, TheSameSeedGivesTheSameFillsAndLatencies) {
    // Each run builds its own engine and network, so the seed is the only thing that differs
    // between runs.
    auto run = [](uint64_t seed) {
        Engine e;
        AdSimSettings s = sure();
        s.loadMaxSeconds = 4;
        s.fillRate = 50;
        s.failureRate = 20;
        s.seed = seed;
        SimAdNetwork net(e, s);
        net.initialize({});
        stepSeconds(e, 0.5);
        std::vector<std::string> outcomes;
        for (int i = 0; i < 12; ++i)
            net.load(AdFormat::Rewarded,
                     std::string(SimAdNetwork::kUnitIdPrefix) + "7302518846190375/1000000005", {},
                     [&, i](std::shared_ptr<SimAd> ad, const std::string& err) {
                         // An entry holds the load's index, the frame of its answer and the
                         // outcome, such as "0@120:ad" for an advert arriving 1.5 s after the 30
                         // initial frames. Entries are in order of arrival, so the comparison
                         // covers fills, latencies and order alike.
                         outcomes.push_back(std::to_string(i) + "@" +
                                            std::to_string(e.clock().frameCount()) + ":" +
                                            (ad ? "ad" : err.substr(0, 7)));
                     });
        // Longer than the 4 s maximum latency, so all 12 loads have answered before the list is
        // returned.
        stepSeconds(e, 5);
        return outcomes;
    };
    auto a = run(9);
    EXPECT_EQ(a.size(), 12u);
    EXPECT_EQ(a, run(9));
    EXPECT_NE(a, run(10));
}

TEST(AdNetworkViews, InterstitialClosesAfterItsWaitAndAVideoPaysOnlyWhenWatched) {
    Engine e;
    SimAdNetwork net(e, sure());
    net.initialize({});
    stepSeconds(e, 0.5);
    auto load = [&](AdFormat f) {
        std::shared_ptr<SimAd> got;
        net.load(f, SimAdNetwork::testUnitId(f), {},
                 [&](std::shared_ptr<SimAd> ad, const std::string&) { got = ad; });
        stepSeconds(e, 1);
        return got;
    };
    // The view is looked up anew on each call because it goes away when the advert closes; a kept
    // pointer would dangle.
    auto view = [&]() -> AdvertView* {
        Object* o = e.findPath("Advert");
        return o ? o->getComponent<AdvertView>() : nullptr;
    };

    auto inter = load(AdFormat::Interstitial);
    ASSERT_NE(inter, nullptr);
    int closed = 0;
    inter->onAdFullScreenContentClosed = [&] { ++closed; };
    inter->show();
    ASSERT_NE(view(), nullptr);
    // 4.9 s is 294 frames. The 6 frames of the later 0.1 s step bring it to 300, and at 5 s the
    // button works.
    stepSeconds(e, 4.9);
    EXPECT_FALSE(view()->closeButton->isInteractable());
    view()->close();  // refused while the wait runs
    EXPECT_EQ(closed, 0);
    stepSeconds(e, 0.1);
    view()->closeButton->press();
    stepSeconds(e, 0.1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(view(), nullptr);
    EXPECT_FALSE(inter->canShowAd()) << "an advert is shown once";

    // The two times sit on either side of the point where the reward is earned: leaving at 14 s
    // pays nothing, leaving at 15 s pays once.
    for (double watch : {14.0, 15.0}) {
        auto video = load(AdFormat::Rewarded);
        ASSERT_NE(video, nullptr);
        int rewards = 0;
        video->show([&](const std::string&, int) { ++rewards; });
        stepSeconds(e, watch);
        ASSERT_NE(view(), nullptr);
        EXPECT_TRUE(view()->closable()) << "a video can always be left";
        view()->close();
        stepSeconds(e, 0.1);
        EXPECT_EQ(rewards, watch >= 15 ? 1 : 0) << watch;
    }
}

// A click on its way to the lobby when an advert comes up lands on the advert: for its first
// 0.5 s (real time) it goes nowhere, neither to what lay under it nor to the advert's own close
// and install; after that the close takes it. A video, closable at once, shows it plainly.
TEST(AdvertView, ANewAdvertLetsNoClickThroughOrOnItsButtonsForHalfASecond) {
    Engine e;
    e.clock().setTimeScale(0);  // adverts run on real time
    int lobbyClicks = 0;
    Object& lobby = e.root(Layer::Screen).createChild("Lobby");
    lobby.setSize(kCanvasWidth, kCanvasHeight);
    auto& under = addButton(lobby, "Rules", "rules", nullptr, {600, 320}, {120, 120});
    under.onClick.push_back([&] { ++lobbyClicks; });
    int closed = 0;
    AdViewParams p;
    p.format = AdFormat::Rewarded;
    p.videoSeconds = 15;
    p.onClosed = [&](bool) { ++closed; };
    AdvertView& view = showFullScreenAdvert(e, p);
    e.step(kFrameSeconds);
    ASSERT_TRUE(view.closable());
    // Both points are copied out while the advert is up, so clicking doesn't depend on objects
    // that closing removes.
    const Vec2 closeAt = view.closeButton->object().screenRect().centre();
    const Vec2 installAt = e.findPath("Advert/Creative/Install")->screenRect().centre();
    // A press and release at one point, then one frame. The result is the path of the object that
    // took the click, or empty if none did. Each call therefore also uses up a sixtieth of a
    // second of the advert's blocked time.
    auto click = [&](Vec2 at) {
        e.input().pointerDown(at);
        e.input().pointerUp(at);
        e.step(kFrameSeconds);
        return e.input().lastClickPath();
    };
    EXPECT_EQ(click(closeAt), "");  // taken by nothing
    EXPECT_EQ(click(installAt), "");
    stepSeconds(e, 0.4);
    // One frame, two clicks and 24 frames put this click at frame 27, or 0.45 s, still inside the
    // half second. The click's own frame and the 0.1 s below lead to frame 34, about 0.57 s, which
    // is past it.
    EXPECT_EQ(click(closeAt), "");  // taken by nothing
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(view.stateJson()["takesClicks"].get<bool>());
    stepSeconds(e, 0.1);
    EXPECT_TRUE(view.stateJson()["takesClicks"].get<bool>());
    EXPECT_EQ(click(closeAt), "Advert/Close");
    e.step(kFrameSeconds);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(lobbyClicks, 0);
    EXPECT_EQ(e.findPath("Advert"), nullptr);
}

TEST(AdNetworkPlacements, UnknownPlacementsFailAndShowsReportSkippedOrCompleted) {
    Engine e;
    PlacementAdNetwork net(e, sure());
    // Only this placement is defined, so loading "inter_android" below has to fail although its
    // name has a valid form.
    net.definePlacement("reward_android", AdFormat::Rewarded);
    std::string failure;
    net.initialize("5012347", false, {},
                   [&](const std::string& err, const std::string&) { failure = err; });
    stepSeconds(e, 0.5);
    ASSERT_TRUE(net.initialized());
    std::vector<std::string> events;
    auto onFail = [&](const std::string& p, const std::string& err, const std::string&) {
        events.push_back(p + " " + err);
    };
    net.load(
        "inter_android", [&](const std::string& p) { events.push_back(p + " loaded"); }, onFail);
    net.load(
        "reward_android", [&](const std::string& p) { events.push_back(p + " loaded"); }, onFail);
    stepSeconds(e, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"inter_android INVALID_ARGUMENT",
                                                "reward_android loaded"}));
    PlacementAdNetwork::CompletionState state = PlacementAdNetwork::CompletionState::Unknown;
    net.show(
        "reward_android", [&](const std::string&, auto s) { state = s; }, onFail);
    // Well short of the video's end, so closing now counts as skipped. The state is read without
    // another step, which means the show callback has to run within close().
    stepSeconds(e, 3);
    e.findPath("Advert")->getComponent<AdvertView>()->close();
    EXPECT_EQ(state, PlacementAdNetwork::CompletionState::Skipped);

    PlacementAdNetwork bad(e, sure());
    // A malformed game id is also reported through the callback, after stepping, and leaves the
    // network uninitialized.
    bad.initialize("12ab", false, {},
                   [&](const std::string& err, const std::string&) { failure = err; });
    stepSeconds(e, 0.5);
    EXPECT_EQ(failure, "INVALID_ARGUMENT");
    EXPECT_FALSE(bad.initialized());
}

}  // namespace
}  // namespace platform
