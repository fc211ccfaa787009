// The help pages (swipes, dots, the back key), the web-page screen (addresses, the back key, a
// page that fails and the shipped copies) and the rate-us prompt (stars, submit, when it asks).
#include <gtest/gtest.h>

#include <chrono>

#include "../scoped_env.h"
#include "../scripted_draws.h"
#include "app/app.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/engine.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "screens/close_advert.h"
#include "screens/help_ui.h"
#include "screens/rate_us.h"
#include "screens/web_view_ui.h"
#include "state/date_text.h"
#include "state/gs.h"

namespace {

using namespace platform;

// Opens the help pages, the web-page screen and the rate-us prompt as children of the lobby in a
// headless app, and checks what input, time and saved preferences do to them. SetUp brings the app
// to the Dashboard and empties the advert history, so a test sees only the advert rolls it caused.
// Animations and page loads move on when a test advances the app, so swipe and settle do that
// before the results are read. The wall clock override and the list of opened addresses live
// outside the fixture and have to be reset by hand.
class InfoScreens : public ::testing::Test {
protected:
    void SetUp() override {
        draws_.percentAfter = 20;
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 5, 0, drawingFrom(draws_));
        ASSERT_TRUE(app_);
        app_->advance(4);
        ASSERT_EQ(app_->engine().currentScreen(), "Dashboard");
        CloseAdvert::ClearHistory();
    }
    void TearDown() override {
        // The override is not part of the app, so a date set by one test would otherwise still
        // hold for the next one in the same process.
        setNowOverride(std::nullopt);
        app_.reset();
    }
    Object& lobby() { return DashboardUI::Inst->object(); }
    InputRouter& input() { return app_->engine().input(); }
    // Only the press and release points matter here: no move is sent between them. A negative dx
    // turns to the next page, and a dx of 0 is a plain tap. The last wait lets the strip finish
    // its scroll before the caller reads it.
    void swipe(float dx) {
        input().pointerDown({640, 400});
        app_->advance(3 * kFrameSeconds);
        input().pointerUp({640 + dx, 400});
        app_->advance(0.3);
    }
    // init starts the load, so the page may still be loading on return; call settle before reading
    // its status or document. The reference is good only while the screen is open.
    WebViewUI& openWeb(const std::string& url) {
        WebViewUI* w = GS::Inst->rulePrefeb()(lobby()).getComponent<WebViewUI>();
        w->init("Title", url);
        return *w;
    }
    void settle(WebViewUI& w) {
        // Gives up after 200 steps of 0.05, ten seconds of app time, without failing, so the
        // caller has to check the status itself.
        for (int i = 0; i < 200 && w.pageView()->status() == PageView::Status::Loading; ++i) app_->advance(0.05);
    }
    bool logged(const std::string& text) {
        // Kept in a local so that the loop's references into the log stay valid.
        Json state = app_->stateJson();
        for (auto& l : state["log"])
            if (l.get<std::string>().find(text) != std::string::npos) return true;
        return false;
    }
    // An address on this machine where nothing listens.
    std::string nowhere(const std::string& path) { return "http://127.0.0.1:1" + path; }

    mirel::testing::ScratchDir dir_{"mirel-info"};
    mirel::testing::ScriptedDraws draws_;  // before the app, which draws from it
    std::unique_ptr<mirel::App> app_;
};

// The threshold is exclusive: 200 pixels either way leaves the page alone and 201 turns it.
// noOfPage is the index of the last page, which is why it is 4 with five dots.
TEST_F(InfoScreens, HelpSwipesTurnPagesOnlyBeyond200Pixels) {
    HelpUI& h = MakeHelpUI(lobby(), draws_);
    app_->advance(1.2);
    // Five pages: the game's four and the keys.
    ASSERT_EQ(h.noOfPage, 4);
    ASSERT_EQ(h.Rounds.size(), 5u);
    auto whiteDots = [&] {
        int n = 0;
        for (auto* d : h.Rounds) n += d->color == Color::white();
        return n;
    };
    // Page 0 goes to 1 on the first swipe, stays there for the next three, returns to 0 and is
    // held there. The five swipes of -300 then count 1, 2, 3, 4 and are held at 4.
    struct Step {
        float dx;
        float page;
    } steps[] = {{-201, 1}, {-200, 1}, {0, 1}, {200, 1}, {201, 0}, {201, 0},
                 {-300, 1}, {-300, 2}, {-300, 3}, {-300, 4}, {-300, 4}};
    for (const Step& s : steps) {
        swipe(s.dx);
        EXPECT_EQ(h.page, s.page) << "swipe " << s.dx;
        // Five pages have four gaps between them, so the bar stands at 0.25 on page 1 and at 1 on
        // page 4.
        EXPECT_NEAR(h._scrolbar->value, s.page / 4.f, 1e-4) << "swipe " << s.dx;
        EXPECT_EQ(whiteDots(), 1);
        EXPECT_EQ(h.Rounds[size_t(s.page)]->color, Color::white());
    }
    // The strip shows the page the bar points at.
    EXPECT_NEAR(h.pageStrip->localPosition().x, -4 * h.pageWidth, 0.5);
}

TEST_F(InfoScreens, ATapRerunsTheScrollToTheCurrentPage) {
    HelpUI& h = MakeHelpUI(lobby(), draws_);
    app_->advance(1.2);
    swipe(-250);
    // Moves the bar but not h.page, which stays 1; the tap must bring the bar back from 0.1 to
    // 0.25.
    h.scrollValue(0.1f);  // knocked off its page
    swipe(0);
    EXPECT_EQ(h.page, 1);
    EXPECT_NEAR(h._scrolbar->value, 1 / 4.f, 1e-4);
}

TEST_F(InfoScreens, TheBackKeyTwiceClosesHelpOnceWithOneAdvertRoll) {
    MakeHelpUI(lobby(), draws_);
    app_->advance(1.2);
    input().keyDown("escape");
    app_->advance(0.1);
    // Comes only 0.1 seconds after the first press. Were it handled as a second close, the history
    // would hold two entries.
    input().keyDown("escape");
    app_->advance(0.6);
    EXPECT_EQ(HelpUI::Inst, nullptr);
    EXPECT_EQ(CloseAdvert::History(), (std::vector<std::string>{"help:interstitialOnly"}));
}

TEST_F(InfoScreens, PlayNowStartsAGameFromTheLobby) {
    HelpUI& h = MakeHelpUI(lobby(), draws_);
    app_->advance(1.2);
    // The handler is called directly below, which would work on a hidden button too, so its being
    // shown is checked first.
    ASSERT_TRUE(h.object().find("HelpPanel/PlayNowButton")->activeSelf());
    h.OnPlaynowBtnClick();
    app_->advance(2);
    EXPECT_EQ(app_->engine().currentScreen(), "Play");
}

TEST_F(InfoScreens, WebAddressesAreLoadedWithSpacesAsPercent20) {
    WebViewUI& w = openWeb(nowhere("/some page/a b"));
    EXPECT_EQ(w.loadedUrl(), nowhere("/some%20page/a%20b"));
    EXPECT_EQ(w.title->text, "Title");
    EXPECT_TRUE(w.object().findChild("WebViewObject"));
    EXPECT_TRUE(logged("CallOnStarted[" + nowhere("/some%20page/a%20b") + "]"));
}

// Nothing answers at these addresses, so the path alone decides the outcome: one without a shipped
// copy ends in Error, while the rules and privacy paths show their copy. For the rules the status
// is then Loaded, and only the notice tells that the page is an offline copy.
TEST_F(InfoScreens, APageThatFailsShowsAnErrorOrTheShippedCopy) {
    WebViewUI& plain = openWeb(nowhere("/PreMoreGames?keyword=mirel"));
    settle(plain);
    EXPECT_EQ(plain.pageView()->status(), PageView::Status::Error);
    EXPECT_EQ(plain.pageView()->document().blocks.at(0).plainText(), "This page could not be loaded.");
    EXPECT_TRUE(logged("CallOnError["));

    WebViewUI& rules = openWeb(nowhere("/rules/mirel?det=13"));
    settle(rules);
    PageView& pv = *rules.pageView();
    EXPECT_EQ(pv.status(), PageView::Status::Loaded);
    EXPECT_NE(pv.notice().find("Offline copy"), std::string::npos);
    EXPECT_EQ(pv.document().blocks.at(0).plainText(), "How to play Mirel");

    WebViewUI& privacy = openWeb(nowhere("/home/privacy"));
    settle(privacy);
    EXPECT_EQ(privacy.pageView()->document().blocks.at(0).plainText(), "Privacy in Mirel");
}

// The host, query and fragment play no part in the choice. An empty path means no copy, and that
// is the answer for names with ".." or an encoded slash, for an empty name and for text that is no
// address.
TEST_F(InfoScreens, OnlyTheRulesAndPrivacyPathsHaveShippedCopies) {
    WebViewUI& w = *GS::Inst->rulePrefeb()(lobby()).getComponent<WebViewUI>();
    const auto pages = w.shippedPages;
    EXPECT_EQ(w.shippedCopyFor("http://x:1/rules/mirel?det=13"), pages / "rules" / "mirel.html");
    EXPECT_EQ(w.shippedCopyFor("https://x/home/privacy#top"), pages / "privacy.html");
    for (const char* u : {"http://x/rules/../../etc/passwd", "http://x/rules/a%2F..", "http://x/rules/", "http://x/",
                          "http://x/icons/mirel.png", "not an address"})
        EXPECT_TRUE(w.shippedCopyFor(u).empty()) << u;
}

TEST_F(InfoScreens, TheBackKeyClosesTheWebPageOnlyAtScaleOne) {
    WebViewUI& w = openWeb(nowhere("/x"));
    app_->advance(0.3);
    // Stands for a screen caught in the middle of its scaling animation; the back key must leave
    // it open until the scale is 1 again.
    w.object().setLocalScale({0.5f, 1, 1});
    input().keyDown("escape");
    app_->advance(0.6);
    ASSERT_EQ(WebViewUI::Inst, &w);
    w.object().setLocalScale(1.f);
    input().keyDown("escape");
    app_->advance(0.6);
    EXPECT_EQ(WebViewUI::Inst, nullptr);
}

TEST_F(InfoScreens, TheBrowserButtonOpensTheLoadedAddress) {
    // The list outlives a single test, so it is emptied before the exact comparison.
    clearOpenedUrls();
    WebViewUI& w = openWeb(nowhere("/a b"));
    w.openInBrowser();
    EXPECT_EQ(openedUrls(), (std::vector<std::string>{nowhere("/a%20b")}));
}

TEST_F(InfoScreens, StarsFillUpToTheOneTapped) {
    RateUs& r = MakeRateUs(lobby());
    app_->advance(1);
    // One character a star, with Stars[0] as the filled picture. Star indexes start at 0, so a tap
    // on 2 gives "***..".
    auto filled = [&] {
        std::string s;
        for (auto* st : r.star) s += st->sprite == r.Stars[0] ? '*' : '.';
        return s;
    };
    EXPECT_EQ(filled(), ".....");
    r.OnStarClick(2);
    EXPECT_EQ(filled(), "***..");
    r.OnStarClick(0);
    EXPECT_EQ(filled(), "*....");
}

TEST_F(InfoScreens, SubmitRemembersTheLatestTimeAndOpensTheStore) {
    // A fixed instant in a fixed zone: 26 hours after noon is one calendar day later at any hour
    // the test happens to run.
    using namespace std::chrono;
    mirel::testing::ScopedEnv utc("TZ", "UTC");
    clearOpenedUrls();
    setNowOverride(WallClock::time_point(sys_days{2026y / 3 / 10} + hours(12)));
    RateUs& r = MakeRateUs(lobby());
    app_->advance(1);
    r.OnrateUsClick("submit");  // no star chosen: the same as after five
    // Read out now because the second submit overwrites the same preference.
    std::string first = prefs().getString("rateDate");
    advanceNowOverride(std::chrono::hours(26));
    r.OnStarClick(4);
    r.OnrateUsClick("submit");
    EXPECT_EQ(prefs().getInt("rate", 0), 1);
    auto a = ParseLocalDateTime(first), b = ParseLocalDateTime(prefs().getString("rateDate"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(CalendarDaysBetween(*a, *b), 1);
    // One entry for each submit, both with the same address.
    EXPECT_EQ(openedUrls(), (std::vector<std::string>(2, GS::Inst->getShareRateUrl())));
    EXPECT_EQ(RateUs::Inst, &r);  // the prompt stays open
    r.OnrateUsClick("close");
    app_->advance(0.3);
    EXPECT_EQ(RateUs::Inst, nullptr);
}

// Every call after the first recording has a newly finished game behind it, except the one
// repeated at 5. So the refusals at 6, 7 and 9 come from the advert, the saved rating and the
// earlier prompt, not from a lack of games.
TEST_F(InfoScreens, TheLobbyAsksOnceAfterAFinishedGameAndNeverAfterRating) {
    // As if this lobby visit were the run's first: it only records the games so far.
    GS& g = *GS::Inst;
    ASSERT_FALSE(g.rateUsAsked());
    g.setGamesAtLastLobby(-1);
    // The games finished so far, counted up to n.
    auto played = [&g](int n) {
        // Counts only the missing games, so played(6) after played(5) adds one.
        while (g.myProfile().statistics.soloGamePlay < n)
            g.profile().countGame(RobotLevel::Classic, "standard");
    };
    played(5);
    EXPECT_FALSE(RateUs::MaybeAskFromLobby(lobby(), "none"));
    EXPECT_FALSE(RateUs::MaybeAskFromLobby(lobby(), "none"));  // no game finished since
    played(6);
    EXPECT_FALSE(RateUs::MaybeAskFromLobby(lobby(), "interstitial"));  // not over an advert
    played(7);
    prefs().setInt("rate", 1);
    EXPECT_FALSE(RateUs::MaybeAskFromLobby(lobby(), "none"));
    prefs().deleteKey("rate");
    played(8);
    EXPECT_TRUE(RateUs::MaybeAskFromLobby(lobby(), "none"));
    EXPECT_TRUE(RateUs::Inst);
    played(9);
    EXPECT_FALSE(RateUs::MaybeAskFromLobby(lobby(), "none"));  // at most once per run
}

}  // namespace
