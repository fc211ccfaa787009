// The more-games list and the feedback form on a headless app whose backend is a scripted
// loopback server: tiles coming in one by one, icons that load or keep their placeholder, taps,
// the closing advert roll, the fall-backs of an empty or one-game catalogue, and the form's
// checks, its send and the confirmation dialog.
#include <gtest/gtest.h>

#include <algorithm>

#include "backend_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/engine.h"
#include "platform/media/image.h"
#include "platform/media/overlay.h"
#include "screens/web_view_ui.h"
#include "services/analytics_manager.h"
#include "screens/feed_back_script.h"
#include "state/gs.h"
#include "screens/more_game_ui.h"

namespace {

using namespace platform;
using namespace mirel::testing;

// Each test picks its backend, calls start() once and then works through run() or the live
// singletons. driver_ is null until start() has run, so run() must come after it.
class BackendPopups : public ::testing::Test {
protected:
    // These three records are kept outside the app and would carry over from an earlier test.
    // Emptying them lets a test count entries or look at the last one.
    void SetUp() override {
        backendRecorder().clear();
        clearRecentLogLines();
        clearOpenedUrls();
    }
    void TearDown() override {
        // The driver was built on a reference to the app, so it has to go before the app does.
        driver_.reset();
        app_.reset();
        // The network override and the environment variables belong to the whole process. They are
        // undone only once the app that ran under them is gone.
        setNetworkOverride(std::nullopt);
        unsetenv("MIREL_TOKEN");
        unsetenv("XDG_CONFIG_HOME");
        clearSecrets();
    }
    // Starts the app and waits for the lobby.
    void start(const std::string& backend, bool online = true) {
        app_ = makeBackendApp(dir_.path, backend, online);
        ASSERT_TRUE(app_);
        driver_ = std::make_unique<mirel::ScriptDriver>(*app_, false);
        ASSERT_TRUE(advanceUntil(*app_, 5, [] { return DashboardUI::Inst != nullptr; }));
        // Half a second more after the lobby object exists, so that tests begin on a lobby that
        // has already run some frames.
        app_->advance(0.5);
    }
    // The driver prints its reply to stdout, so the output is captured around the call. A command
    // passes only if execute() returns true and the reply contains "ok":true; the reply stays in
    // last_ for failure messages.
    bool run(const std::string& line) {
        ::testing::internal::CaptureStdout();
        bool ok = driver_->execute(line);
        last_ = ::testing::internal::GetCapturedStdout();
        return ok && last_.find("\"ok\":true") != std::string::npos;
    }
    // Counts records of a kind whatever their outcome, so requests still pending are included.
    // Pair it with pendingIcons() to know that they have finished.
    static int records(const std::string& kind) {
        int n = 0;
        for (auto& r : backendRecorder().records()) n += r.kind == kind;
        return n;
    }
    static bool pendingIcons() {
        for (auto& r : backendRecorder().records())
            if (r.kind == "icon" && r.outcome == "pending") return true;
        return false;
    }
    // Goes through the dialog history, so two dialogs with the same title count as two.
    size_t openDialogs(const std::string& title) {
        size_t n = 0;
        for (auto& d : Overlay::Inst->dialogHistory())
            if (d.title == title) ++n;
        return n;
    }

    // Declared first and therefore destroyed last: the folder outlives the app that works in it.
    ScratchDir dir_{"mirel-backend-popups"};
    std::unique_ptr<mirel::App> app_;
    std::unique_ptr<mirel::ScriptDriver> driver_;
    std::string last_;
};

// Builds the catalogue reply for n games, with icon addresses on the test server. For i = 3 the
// entry has keyword "game3", name "Game 3", icon base + "/icons/game3.png" and the plain link
// ending in /games/3.
std::string catalogueOf(const std::string& base, int n, int dxProb) {
    Json data = Json::array();
    for (int i = 0; i < n; ++i) {
        // Even entries carry a store link with a package name; odd ones a plain page.
        std::string link = i % 2 == 0 ? "https://mirel.example/store/details?id=org.game" + std::to_string(i)
                                      : "https://mirel.example/games/" + std::to_string(i);
        data.push_back({{"keyword", "game" + std::to_string(i)},
                        {"name", "Game " + std::to_string(i)},
                        {"icon", base + "/icons/game" + std::to_string(i) + ".png"},
                        {"link", link}});
    }
    return Json{{"error", false}, {"dxProb", dxProb}, {"data", data}}.dump();
}

TEST_F(BackendPopups, TenGamesComeInOneByOneAndBadIconsKeepThePlaceholderAndSpinner) {
    ScriptedServer server;
    // Replies are scripted before start(), because the catalogue is requested while the app
    // starts: its ten games are expected right after start() returns.
    server.json("/mirel-card-game/count", R"({"count":1})");
    server.json("/MoreGames", catalogueOf(server.base(), 10, 100));
    std::string png = Image::create(16, 16, Color{0.2f, 0.6f, 0.3f, 1})->encodePng();
    server.on("/TrackMGOG", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"error":false})", "application/json");
    });
    for (int i = 0; i < 10; ++i)
        server.on("/icons/game" + std::to_string(i) + ".png", [i, png](const httplib::Request&, httplib::Response& res) {
            // Two different failures: icon 3 is 2,097,153 bytes, one more than 2 MiB, while icon 5
            // is small but cannot be decoded despite its image/png type.
            if (i == 3) res.set_content(std::string(2 * 1024 * 1024 + 1, 'x'), "image/png");  // over the cap
            else if (i == 5) res.set_content("this is not a picture", "image/png");
            else res.set_content(png, "image/png");
        });
    start(server.base());
    ASSERT_EQ(GS::Inst->_moreGames().size(), 10u);

    // The result is not asserted, so the test goes on whether or not this press succeeds.
    run("press gcancel");  // the lobby's sign-in invitation of a first run
    ASSERT_TRUE(run("wait 0.5")) << last_;
    ASSERT_TRUE(run("press moregame")) << last_;
    ASSERT_TRUE(MoreGameUI::Inst);
    std::vector<double> createdAt;
    // Stepping single frames lets the clock be read in the frame where a tile appears. The
    // 200-frame limit ends the loop if tiles stop coming.
    for (int f = 0; f < 200 && createdAt.size() < 10; ++f) {
        app_->stepFrame();
        while (createdAt.size() < MoreGameUI::Inst->cells.size()) createdAt.push_back(app_->engine().clock().realtime());
    }
    ASSERT_EQ(createdAt.size(), 10u);
    // Ten tiles have nine gaps between them, so 1.8 s means 0.2 s per gap. The tolerance is one
    // and a half frames at 60 per second, or 0.025 s.
    EXPECT_NEAR(createdAt[9] - createdAt[0], 1.8, 1.5 / 60);

    auto& cells = MoreGameUI::Inst->cells;
    // Icons 3 and 5 are left out because they never become loaded. Waiting for no pending icon as
    // well means their placeholders are checked after the failure, not merely before the reply.
    ASSERT_TRUE(advanceUntil(*app_, 4, [&] {
        for (int i : {0, 1, 2, 4, 6, 7, 8, 9})
            if (!cells[size_t(i)]->_img->isLoaded) return false;
        return records("icon") >= 10 && !pendingIcons();
    }));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        MoregameCell& c = *cells[size_t(i)];
        EXPECT_EQ(c.appName->text, "Game " + std::to_string(i));
        bool bad = i == 3 || i == 5;
        EXPECT_EQ(c._img->isLoaded, !bad);
        EXPECT_EQ(c._img->_rectLoader->activeSelf(), bad);
        EXPECT_EQ(c._img->icon->sprite == c._icons[0], bad);
    }
    // The spinner of a failed load keeps turning.
    float before = cells[3]->_img->_rectLoader->localEulerAngles().z;
    app_->stepFrame();
    EXPECT_NE(cells[3]->_img->_rectLoader->localEulerAngles().z, before);

    // A tap with a package name is reported; one without is not; both are recorded and opened.
    ASSERT_TRUE(run("click " + cells[0]->object().path())) << last_;
    ASSERT_TRUE(run("click " + cells[1]->object().path())) << last_;
    // The server notes a request before its handler answers, so this waits for both taps to
    // arrive, not for the app to process the replies.
    ASSERT_TRUE(advanceUntil(*app_, 3, [&] { return server.seen("/TrackMGOG").size() == 2; }));
    auto taps = server.seen("/TrackMGOG");
    // Two requests in flight at once may arrive in either order.
    std::sort(taps.begin(), taps.end(), [](auto& a, auto& b) { return a.body < b.body; });
    // The bodies first differ at the digit in the keyword, so after sorting game0 is at index 0.
    // The whole string is compared, which makes the order of the keys part of the check.
    EXPECT_EQ(taps[0].body, R"({"keyword":"game0","gameName":"mirel","device_type":)" +
                                std::to_string(GS::Inst->getDeviceDet()) + R"(,"organization":"vk","token":")" +
                                kTestToken + "\"}");
    int reported = 0;
    for (auto& e : AnalyticsManager::Inst->sent) reported += e.value("name", "") == "more_game_cell";
    EXPECT_EQ(reported, 1);
    auto opened = openedUrls();
    // Guards the size() - 2 below. Only the last two addresses are compared, so anything opened
    // earlier does not matter.
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened[opened.size() - 2], "https://mirel.example/store/details?id=org.game0");
    EXPECT_EQ(opened.back(), "https://mirel.example/games/1");

    // Closing fades out, removes the list and, with dxProb 100, always shows one of the adverts.
    ASSERT_TRUE(run("press close")) << last_;
    ASSERT_TRUE(run("wait 0.7")) << last_;
    EXPECT_EQ(MoreGameUI::Inst, nullptr);
    EXPECT_TRUE(logHas("showInterstitialAd>>>>>"));
}

TEST_F(BackendPopups, ShortCataloguesFallBackToThePageOrTheDeveloperPage) {
    // Nothing listens at this address, so no catalogue comes from the network and each case below
    // feeds its own to MoreGameDataSplit.
    start(closedBackend());
    GS& gs = *GS::Inst;
    Object& lobby = DashboardUI::Inst->object();
    int pages = 0;
    // The page template is replaced by one that counts its calls, so pages shows whether
    // OpenMoreGames chose the web page or the developer page.
    gs.templates().setRulePrefeb([&pages](Object& parent) -> Object& {
        ++pages;
        Object& o = parent.createChild("WebPage");
        o.addComponent<WebViewUI>();
        return o;
    });

    gs.backend().MoreGameDataSplit(parseJson(
        R"({"error":false,"data":[{"keyword":"k","name":"One","link":"https://s/one"}]})"));  // one
                                                                                              // game
    gs.OpenMoreGames(lobby);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(openedUrls().back(), gs.backend().storeDeveloperPageUrl());
    // Without this the address opened by the one-game case would still be last and would spoil the
    // check of the empty case.
    clearOpenedUrls();

    gs.backend().MoreGameDataSplit(parseJson(R"({"error":false,"data":[]})"));  // none
    gs.OpenMoreGames(lobby);  // online: the more-games page
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(openedUrls().empty() ||
                openedUrls().back() != gs.backend().storeDeveloperPageUrl());

    // The catalogue is still empty and only the network state changes. Offline, the developer page
    // is opened instead and pages stays at 1.
    setNetworkOverride(false);
    gs.OpenMoreGames(lobby);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(openedUrls().back(), gs.backend().storeDeveloperPageUrl());
    EXPECT_EQ(MoreGameUI::Inst, nullptr);
}

TEST_F(BackendPopups, FeedbackNeedsEveryFieldSendsAsTypedAndConfirmsAfterClosing) {
    ScriptedServer server;
    server.json("/mirel-card-game/count", R"({"count":1})");
    server.on("/gamefeedback", [](const httplib::Request&, httplib::Response& res) {
        // The waits after the first send are 0.8 s for closing and 0.6 s for the second form, 1.4
        // s together, which is just under this delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // still running when the next form opens
        res.set_content(R"({"error":false})", "application/json");
    });
    start(server.base());
    Object& lobby = DashboardUI::Inst->object();
    GS::Inst->FeedBackPrefeb()(lobby);
    ASSERT_TRUE(run("wait 0.6")) << last_;
    // This pointer is good only while the first form exists. Once Inst is null again, the second
    // form must be reached through Inst.
    FeedBackScript* form = FeedBackScript::Inst;
    ASSERT_TRUE(form);
    std::string p = form->object().path() + "/popup/";
    ASSERT_TRUE(run("type " + p + "email me@example.org")) << last_;
    ASSERT_TRUE(run("type " + p + "subject Hello")) << last_;
    // The message is still empty here, so the send is refused with a toast and the form stays
    // open.
    ASSERT_TRUE(run("press send")) << last_;
    ASSERT_FALSE(Overlay::Inst->toastHistory().empty());
    EXPECT_EQ(Overlay::Inst->toastHistory().back().text, "Please fill all required fields!");
    EXPECT_EQ(Overlay::Inst->toastHistory().back().durationCode, 2);
    EXPECT_FALSE(form->closing());
    EXPECT_EQ(form->email->text(), "me@example.org");  // the form keeps what was typed

    form->message->setText("   ");  // spaces only still counts as filled
    ASSERT_TRUE(run("press send")) << last_;
    EXPECT_TRUE(form->closing());
    ASSERT_TRUE(run("wait 0.8")) << last_;
    EXPECT_EQ(FeedBackScript::Inst, nullptr);
    EXPECT_EQ(openDialogs("Alert"), 0u);  // the reply is not in yet

    // A second form while the first request runs.
    GS::Inst->FeedBackPrefeb()(lobby);
    ASSERT_TRUE(run("wait 0.6")) << last_;
    ASSERT_TRUE(FeedBackScript::Inst);
    FeedBackScript::Inst->email->setText("b");
    FeedBackScript::Inst->subject->setText("c");
    FeedBackScript::Inst->message->setText("d");
    FeedBackScript::Inst->onSendMessage();
    // The first of the two dialogs belongs to a form that is already gone, so the confirmation
    // must not depend on its form being alive.
    ASSERT_TRUE(advanceUntil(*app_, 4, [&] { return openDialogs("Alert") == 2; }));

    auto sent = server.seen("/gamefeedback");
    ASSERT_EQ(sent.size(), 2u);
    // No sorting is needed here: the second send comes well after the first, so arrival order is
    // fixed. The three spaces must arrive untrimmed.
    EXPECT_EQ(sent[0].body, R"({"email":"me@example.org","subject":"Hello","message":"   ","token":")" + kTestToken +
                                R"(","game_name":"mirel"})");
    auto& d = Overlay::Inst->dialogHistory().back();
    EXPECT_EQ(d.message, "Your valuable feedback successfully submitted, Thank you");
    EXPECT_EQ(d.buttons, std::vector<std::string>{"ok"});  // one button, captioned "Close"
}

TEST_F(BackendPopups, TheFeedbackDialogIsShownWhenTheRequestFails) {
    start(closedBackend(), /*online=*/false);
    FeedBackScript& form = *BuildFeedBackForm(DashboardUI::Inst->object()).getComponent<FeedBackScript>();
    form.email->setText("a");
    form.subject->setText("b");
    form.message->setText("c");
    form.onSendMessage();
    ASSERT_TRUE(advanceUntil(*app_, 3, [&] { return openDialogs("Alert") == 1; }));
    // The failed send leaves exactly one record, so it is recorded like any other and has not been
    // repeated by the time the dialog shows.
    EXPECT_EQ(records("feedback"), 1);
}

}  // namespace
