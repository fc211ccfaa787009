// The backend client against a scripted loopback server: the counter lookup and its create and
// patch forms, the catalogue reply and its tuning values, the percent-encoding of every value
// placed into a query, and the access token kept out of the log, `state`, the screen and the
// browser.
#include <gtest/gtest.h>

#include <mutex>

#include "backend_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/engine.h"
#include "platform/core/prefs_store.h"
#include "platform/media/overlay.h"
#include "platform/pages/page_view.h"
#include "screens/web_view_ui.h"
#include "state/backend_config.h"
#include "state/gs.h"

namespace {

using namespace platform;
using namespace mirel::testing;

// Checks what the backend client sends, stores and shows, mostly by letting a real app talk to a
// server inside the test process. start() builds the app against an address, the tests advance it
// until settled() reports that the requests of a kind are finished, and then compare what the
// server saw with the preferences, the log and the state. The recorder, the log, the environment
// and the secrets outlive a single app, so SetUp and TearDown clear them between tests. Two tests
// feed catalogue replies straight to the parser instead.
class BackendClient : public ::testing::Test {
protected:
    void SetUp() override {
        backendRecorder().clear();
        clearRecentLogLines();
    }
    void TearDown() override {
        // The driver refers to the app, so it is released first; the network override is lifted
        // only when no app is left to use it.
        driver_.reset();
        app_.reset();
        setNetworkOverride(std::nullopt);
        unsetenv("MIREL_TOKEN");
        unsetenv("XDG_CONFIG_HOME");
        clearSecrets();
    }
    // Called by each test itself and not by SetUp, because the server must be listening before the
    // app sends its first requests.
    void start(const std::string& backend, bool online = true) {
        app_ = makeBackendApp(dir_.path, backend, online);
        ASSERT_TRUE(app_);
    }
    // The kinds used here are "count" for the lookup, "counter" for the create or patch that
    // follows it, and "catalogue".
    std::vector<BackendRequestRecord> records(const std::string& kind) {
        std::vector<BackendRequestRecord> out;
        for (auto& r : backendRecorder().records())
            if (r.kind == kind) out.push_back(r);
        return out;
    }
    // True once at least n requests of the kind exist and none of them is pending. The records add
    // up over the whole test, so a second submission is awaited with n = 2 and not with 1.
    bool settled(const std::string& kind, size_t n) {
        auto r = records(kind);
        if (r.size() < n) return false;
        for (auto& x : r)
            if (x.outcome == "pending") return false;
        return true;
    }
    // Runs one script line; its JSON answer is kept in last_.
    bool run(const std::string& line) {
        // Made on first use, since the app does not exist before start().
        if (!driver_) driver_ = std::make_unique<mirel::ScriptDriver>(*app_, true);
        ::testing::internal::CaptureStdout();
        bool ok = driver_->execute(line);
        last_ = ::testing::internal::GetCapturedStdout();
        return ok && last_.find("\"ok\":true") != std::string::npos;
    }
    // A missing parameter gives a text of its own, so that a failed comparison tells it apart from
    // one sent empty.
    static std::string param(const SeenRequest& s, const std::string& key) {
        auto it = s.params.find(key);
        return it == s.params.end() ? "<missing>" : it->second;
    }

    ScratchDir dir_{"mirel-backend-client"};
    std::unique_ptr<mirel::App> app_;
    std::unique_ptr<mirel::ScriptDriver> driver_;
    std::string last_;
};

TEST_F(BackendClient, OfflineFirstLaunchLogsTheFailedLookupAndSkipsTheCatalogue) {
    start(closedBackend(), /*online=*/false);
    ASSERT_TRUE(advanceUntil(*app_, 3, [&] { return settled("count", 1); }));
    // A little more time, so that a request wrongly sent after the failure would be on record
    // before the checks.
    app_->advance(0.2);
    EXPECT_EQ(records("count")[0].outcome, "failed");
    EXPECT_TRUE(records("counter").empty());    // nothing sent after a failed lookup
    EXPECT_TRUE(records("catalogue").empty());  // no network: not even tried
    EXPECT_TRUE(logHas("backend: counter lookup failed"));
    // With no catalogue reply the three tuning values read as their defaults: 60, 50 and 80.
    EXPECT_EQ(GS::Inst->dxProb(), 60);
    EXPECT_EQ(GS::Inst->winningProb(), 50);
    EXPECT_EQ(GS::Inst->compulsoryProb(), 80);
    EXPECT_TRUE(GS::Inst->_moreGames().empty());
}

TEST_F(BackendClient, LookupWithCountZeroStoresTheNewLocationAndCreatesTheRow) {
    ScriptedServer server;
    server.json("/mirel-card-game/count", R"({"count":0,"location":"Lisbon"})");
    server.json("/mirel-card-game", R"({"error":false})");
    start(server.base());
    // Waits for the second request of the pair; by then the lookup has been answered too.
    ASSERT_TRUE(advanceUntil(*app_, 3, [&] { return settled("counter", 1); }));

    auto lookups = server.seen("/mirel-card-game/count");
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].method, "GET");
    // The folder is new, so the lookup goes out with the default location; the one from the reply
    // is used from the POST onwards.
    EXPECT_EQ(param(lookups[0], "where[location]"), "Others");
    EXPECT_EQ(param(lookups[0], "where[os]"), "Android");
    EXPECT_EQ(param(lookups[0], "where[version]"), appVersion());
    EXPECT_EQ(lookups[0].accessToken, kTestToken);
    EXPECT_EQ(prefs().getString("location"), "Lisbon");

    auto posts = server.seen("/mirel-card-game");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].target, "/mirel-card-game");
    EXPECT_EQ(posts[0].accessToken, kTestToken);
    // The date is taken from the lookup instead of being worked out here, which also proves that
    // both requests carry the same one.
    std::string D = param(lookups[0], "where[sdate]");
    EXPECT_EQ(posts[0].body, R"({"version":")" + appVersion() + R"(","os":"Android","location":"Lisbon","sdate":")" + D +
                                 R"(","no_of_first_time_users":1,"signup":1,"dau":1})");
}

TEST_F(BackendClient, LookupWithACountPatchesWithCountersOnlyAndAHostileLocationStaysOneValue) {
    // The location comes from the reply; placed unescaped it would add its own query members.
    const std::string hostile = "Nowhere&where[os]=iOS&type=drop #frag/..%41";
    ScriptedServer server;
    // Built as a Json value, so that the text is escaped properly in the reply and reaches the
    // client unchanged.
    Json reply = {{"count", 1}, {"location", hostile}};
    server.json("/mirel-card-game/count", reply.dump());
    server.json("/mirel-card-game", R"({"error":false})");
    start(server.base());
    ASSERT_TRUE(advanceUntil(*app_, 3, [&] { return settled("counter", 1); }));

    auto posts = server.seen("/mirel-card-game");
    ASSERT_EQ(posts.size(), 1u);
    // The row exists already, so the body carries the counters alone and the query says which row
    // they belong to.
    EXPECT_EQ(posts[0].body, R"({"no_of_first_time_users":1,"signup":1,"dau":1})");
    EXPECT_EQ(param(posts[0], "type"), "patch");
    // Equal to the last character: had the percent sign gone out as it is, the %41 would have come
    // back as "A".
    EXPECT_EQ(param(posts[0], "where[location]"), hostile);
    EXPECT_EQ(param(posts[0], "where[os]"), "Android");
    // A second "where[os]" or "type" would mean that the location had broken up into members of
    // its own.
    EXPECT_EQ(posts[0].params.count("where[os]"), 1u);
    EXPECT_EQ(posts[0].params.count("type"), 1u);
    EXPECT_EQ(prefs().getString("location"), hostile);

    // The next request reads the stored value back into its lookup as one value too.
    GS::Inst->startCoroutine(GS::Inst->submitTrackingQuery({"game_left_midway"}), "submitTrackingQuery");
    ASSERT_TRUE(advanceUntil(*app_, 3, [&] { return settled("counter", 2); }));
    auto lookups = server.seen("/mirel-card-game/count");
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(param(lookups[1], "where[location]"), hostile);
    // The body names only the counter submitted now; those sent at launch are not repeated.
    EXPECT_EQ(server.seen("/mirel-card-game").back().body, R"({"game_left_midway":1})");
}

TEST_F(BackendClient, OnlyAUsableLocationIsStoredAndARefusedLookupFallsBackToOthers) {
    std::mutex mu;         // before the server, which may still answer while the test ends
    std::string location;  // what the next lookup reply carries
    int lookupStatus = 200;
    ScriptedServer server;
    // The handler runs on a thread of the server, so the reply and the status are read under the
    // lock that submit() takes to change them.
    server.on("/mirel-card-game/count", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mu);
        res.status = lookupStatus;
        res.set_content(Json{{"count", 1}, {"location", location}}.dump(), "application/json");
    });
    server.json("/mirel-card-game", R"({"error":false})");
    start(server.base());
    ASSERT_TRUE(advanceUntil(*app_, 3, [&] { return settled("counter", 1); }));
    // Starts at 1 for the lookup that the launch has already made.
    size_t submissions = 1;
    // Sets the next reply, starts a submission and waits until its lookup is finished. The
    // location comes with that lookup's reply, so the counter request need not be awaited.
    auto submit = [&](const std::string& reply, int status = 200) {
        {
            // Held only for the two assignments: the handler needs the same lock to answer, so
            // keeping it through the wait would stall the reply.
            std::lock_guard lock(mu);
            location = reply;
            lookupStatus = status;
        }
        GS::Inst->startCoroutine(GS::Inst->submitTrackingQuery({"dau"}), "submitTrackingQuery");
        ++submissions;
        return advanceUntil(*app_, 3, [&] { return settled("count", submissions); });
    };

    struct Case {
        std::string reply;
        bool accepted;
    };
    std::string cyrillic128;  // 128 characters of two bytes: the endpoint counts characters
    for (int i = 0; i < 128; ++i) cyrillic128 += "\xD0\x96";
    // The limit lies between 128 and 129 characters: 128 two-byte letters, 256 bytes in all, are
    // still accepted, and one more is refused. The entry with a NUL is given its length of 7, as
    // the string would otherwise end at "Lis".
    const Case cases[] = {
        {"", false},
        {std::string(129, 'x'), false},
        {std::string(128, 'x'), true},
        {cyrillic128, true},
        {cyrillic128 + "\xD0\x96", false},
        {"   ", false},                 // only white space
        {"\xE2\x80\xAEnobsiL", false},  // a right-to-left override
        {"Lis\nbon", false},
        {std::string("Lis\0bon", 7), false},
        {"Lis\u0085bon", false},  // a C1 control
        {"\xC3\xA9vora", true},   // Évora
        {"S\xC3\xA3o Paulo", true},
        {"Nowhere&type=drop", true},  // printable; it is percent-encoded where it is sent
    };
    for (const Case& c : cases) {
        // Put back before each case, because a refused reply leaves the stored value as it was and
        // an earlier accepted one would still be there.
        prefs().setString("location", "Others");
        ASSERT_TRUE(submit(c.reply)) << c.reply;
        EXPECT_EQ(prefs().getString("location"), c.accepted ? c.reply : "Others") << c.reply;
    }

    // A stored location the endpoint refuses: the next lookup goes out with "Others".
    prefs().setString("location", "Lisbon");
    // The reply's own location is empty here, so the "Others" found afterwards comes from the
    // refusal.
    ASSERT_TRUE(submit("", 400));
    EXPECT_EQ(prefs().getString("location"), "Others");
    EXPECT_TRUE(logHas("the counter lookup was refused"));
    // An accepted lookup stores a location again, so the fallback is not permanent.
    ASSERT_TRUE(submit("Lisbon"));
    EXPECT_EQ(param(server.seen("/mirel-card-game/count").back(), "where[location]"), "Others");
    EXPECT_EQ(prefs().getString("location"), "Lisbon");

    // One stored by an older client that took anything: not sent, and replaced.
    prefs().setString("location", std::string(300, 'y'));
    // The empty reply is not stored, which shows that the client itself replaced the overlong
    // value.
    ASSERT_TRUE(submit(""));
    EXPECT_EQ(param(server.seen("/mirel-card-game/count").back(), "where[location]"), "Others");
    EXPECT_EQ(prefs().getString("location"), "Others");
}

// Lets the token reach each place where it could leak and then searches the output for it. First
// come the request, a reply that echoes it, the log and the state; then, with the server gone, the
// page view with its error text and the ways to the browser.
TEST_F(BackendClient, TheTokenNeverReachesTheLogStateScreenOrBrowser) {
    {
        ScriptedServer server;
        server.json("/mirel-card-game/count", R"({"count":1})");
        server.on("/MoreGames", [](const httplib::Request& req, httplib::Response& res) {
            // A reply that echoes what it was sent, as a careless server might.
            res.status = 500;
            res.set_content(req.body, "application/json");
        });
        start(server.base());
        ASSERT_TRUE(advanceUntil(*app_, 3,
                                 [&] { return settled("catalogue", 1) && settled("counter", 1); }));
        ASSERT_EQ(server.seen("/MoreGames").size(), 1u);
        // Shows that the token really was in the request and so in the echoed reply; without this
        // the searches below could pass for want of anything to hide.
        EXPECT_NE(server.seen("/MoreGames")[0].body.find(kTestToken),
                  std::string::npos);  // it was sent
        std::string page = GS::Inst->backend().getMoreGamePageUrl();
        EXPECT_NE(page.find("&token=" + kTestToken), std::string::npos);
        // Logs an address that contains the token on purpose; the last loop of the test looks for
        // it in the log.
        logInfo("web view would open {}", page);
        std::string state = app_->stateJson().dump();
        EXPECT_EQ(state.find(kTestToken), std::string::npos);
        // The quotes are escaped because the state holds the echoed body as a string inside its
        // own JSON.
        EXPECT_NE(state.find(R"(\"token\":\"***\")"), std::string::npos);
    }
    // The server is down now: the lobby's more-games button opens the page (no catalogue, the
    // network on), which fails, and the player looks at its error text and its buttons.
    ASSERT_TRUE(advanceUntil(*app_, 5, [] { return DashboardUI::Inst != nullptr; }));
    // The list of opened addresses is shared by the process, so it is emptied before the check
    // that it stays empty.
    clearOpenedUrls();
    ASSERT_TRUE(run("press moregame")) << last_;
    ASSERT_TRUE(WebViewUI::Inst);
    // Waits for the failure itself, since the texts looked for below belong to the error view.
    ASSERT_TRUE(advanceUntil(*app_, 10, [] {
        return WebViewUI::Inst->pageView()->status() == PageView::Status::Error;
    }));
    // The answer to "tree" is searched as the text on screen, the answer to "state" as what the
    // app reports about itself.
    ASSERT_TRUE(run("tree")) << last_;
    EXPECT_EQ(last_.find(kTestToken), std::string::npos);
    EXPECT_NE(last_.find("This page could not be loaded."), std::string::npos);
    EXPECT_NE(last_.find("/PreMoreGames did not answer"), std::string::npos);
    ASSERT_TRUE(run("state")) << last_;
    EXPECT_EQ(last_.find(kTestToken), std::string::npos);
    EXPECT_NE(last_.find(R"(&token=***)"), std::string::npos);  // the page view's addresses, masked
    // The page lives in the app only: no browser button, and nothing reaches the browser.
    EXPECT_FALSE(run("press browser"));
    // Called directly as well, so the result does not rest on the missing button alone; the next
    // line tries the opening function in the same way.
    WebViewUI::Inst->openInBrowser();
    EXPECT_FALSE(openUrl(GS::Inst->backend().getMoreGamePageUrl()));
    EXPECT_TRUE(openedUrls().empty());
    for (auto& l : recentLogLines(500)) EXPECT_EQ(l.find(kTestToken), std::string::npos) << l;
}

// The page repeats the token both in its text and in a link. The text must be masked, yet the link
// must still work inside the view.
TEST_F(BackendClient, APageThatEchoesTheTokenShowsItMaskedAndKeepsItsLinksInTheApp) {
    ScriptedServer server;
    server.json("/mirel-card-game/count", R"({"count":1})");
    server.on("/PreMoreGames", [](const httplib::Request& req, httplib::Response& res) {
        const std::string t = req.get_param_value("token");
        res.set_content(
            "<html><head><title>Games " + t + "</title></head><body><p>Your token is " + t +
                "</p><p><a href=\"#top\">Top</a> <a href=\"/PreMoreGames?page=2&token=" + t +
                "\">Next</a> <a href=\"https://example.org/game\">Store</a></p></body></html>",
            "text/html");
    });
    start(server.base());
    ASSERT_TRUE(advanceUntil(*app_, 5, [] { return DashboardUI::Inst != nullptr; }));
    clearOpenedUrls();
    ASSERT_TRUE(run("press moregame")) << last_;
    WebViewUI* w = WebViewUI::Inst;
    ASSERT_TRUE(w);
    ASSERT_TRUE(advanceUntil(*app_, 10,
                             [&] { return w->pageView()->status() == PageView::Status::Loaded; }));
    ASSERT_TRUE(run("tree")) << last_;
    EXPECT_EQ(last_.find(kTestToken), std::string::npos);
    EXPECT_NE(last_.find("Your token is ***"), std::string::npos);
    ASSERT_TRUE(run("state")) << last_;
    EXPECT_EQ(last_.find(kTestToken), std::string::npos);

    // The links that carry the token load in the view; the store link goes to the browser.
    auto links = w->pageView()->links();
    // In the order of the page: the anchor, the second page with the token, and the store.
    ASSERT_EQ(links.size(), 3u);
    w->pageView()->onLink(links[0].second);
    ASSERT_TRUE(advanceUntil(*app_, 10,
                             [&] { return w->pageView()->status() == PageView::Status::Loaded; }));
    w->pageView()->onLink(links[1].second);
    ASSERT_TRUE(advanceUntil(*app_, 10,
                             [&] { return w->pageView()->status() == PageView::Status::Loaded; }));
    // The first load, the anchor and the second page make three: following the anchor asks the
    // server for the page again.
    EXPECT_EQ(server.seen("/PreMoreGames").size(), 3u);
    EXPECT_TRUE(openedUrls().empty());
    // The list was still empty one line earlier, so the single address found next comes from this
    // link alone.
    w->pageView()->onLink(links[2].second);
    EXPECT_EQ(openedUrls(), (std::vector<std::string>{"https://example.org/game"}));
}

// Feeds replies straight to the parser, so no server is needed. The values change only when
// "error" is the boolean false; true, 0, "false" or no such member leave both the numbers and the
// games alone.
TEST_F(BackendClient, CatalogueRepliesSetTheTuningValuesOrChangeNothing) {
    start(closedBackend(), false);
    app_->advance(0.1);
    GS& gs = *GS::Inst;
    struct Case {
        const char* reply;  // nullptr: not JSON at all
        int dx, win, comp;  // -1: unchanged from the preset 33
        size_t games;
    };
    // In an accepted reply a number may also come as text, as in "70". A value that is not a whole
    // number gives 0, and one left out goes back to its default of 60, 50 or 80. Without "data"
    // the list of games ends up empty.
    const Case cases[] = {
        {R"({"error":false,"dxProb":"70","winningProb":40,"compulsoryProb":90,"data":[]})", 70, 40, 90, 0},
        {R"({"error":false,"dxProb":"often"})", 0, 50, 80, 0},
        {R"({"error":false,"dxProb":12.5})", 0, 50, 80, 0},
        {R"({"error":false})", 60, 50, 80, 0},
        // Percentages outside 0..100 are cut to the nearest end.
        {R"({"error":false,"dxProb":-2147483648,"winningProb":2147483647,"compulsoryProb":"101"})", 0, 100, 100, 0},
        {R"({"error":true,"dxProb":10,"data":[{"name":"x"}]})", -1, -1, -1, 1},
        {R"({"dxProb":10,"data":[{"name":"x"}]})", -1, -1, -1, 1},
        {R"({"error":"false","dxProb":10})", -1, -1, -1, 1},
        {R"({"error":0,"dxProb":10})", -1, -1, -1, 1},
        {R"(null)", -1, -1, -1, 1},
        {R"([{"error":false}])", -1, -1, -1, 1},
        {nullptr, -1, -1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "<not JSON>");
        // Comes before the presets: this reply names no tuning values, so it sets them to their
        // defaults and would overwrite the 33s if it came second.
        gs.backend().MoreGameDataSplit(parseJson(
            R"({"error":false,"data":[{"keyword":"k","name":"One","link":"https://s/one"}]})"));  // a catalogue of one game
        // 33 is neither a default nor a value expected in the cases, so finding it means that the
        // reply changed nothing.
        for (const char* k : {"dxProb", "winningProb", "compulsoryProb"}) prefs().setInt(k, 33);
        gs.backend().MoreGameDataSplit(c.reply ? parseJson(c.reply) : std::nullopt);
        EXPECT_EQ(gs.dxProb(), c.dx < 0 ? 33 : c.dx);
        EXPECT_EQ(gs.winningProb(), c.win < 0 ? 33 : c.win);
        EXPECT_EQ(gs.compulsoryProb(), c.comp < 0 ? 33 : c.comp);
        EXPECT_EQ(gs._moreGames().size(), c.games);
    }
    EXPECT_TRUE(logHas("catalogue reply: dxProb -2147483648 is outside 0..100; 0 is stored"));
    // None of the cases carries FRONTEND_LOG, so the viewer is still closed; the reply below opens
    // it with that member alone.
    EXPECT_FALSE(Overlay::Inst->logViewerOpen());
    gs.backend().MoreGameDataSplit(parseJson(R"({"error":false,"FRONTEND_LOG":"1"})"));
    EXPECT_TRUE(Overlay::Inst->logViewerOpen());
}

// Covers entries that are incomplete or of odd types: the fields that can be read are kept and the
// others stay empty.
TEST_F(BackendClient, CatalogueEntriesTakeTheirTextsAndThePackageNameAfterASingleEquals) {
    start(closedBackend(), false);
    app_->advance(0.1);
    GS& gs = *GS::Inst;
    gs.backend().MoreGameDataSplit(parseJson(R"({"error":false,"data":[
        {"keyword":"alpha","name":"Alpha \"Cards\"","icon":"http:\\/\\/h\\/icons\\/alpha.png","link":"https://s/details?id=org.alpha"},
        {"keyword":"beta","name":"Beta","icon":"http://h/b.png","link":"https://s/details?id=org.beta&ref=x=y"},
        {"keyword":"gamma","name":7,"link":"https://s/gamma"},
        "not an entry",
        {"keyword":"delta","name":"Delta","icon":"http://h/d\\\\x.png","link":"https://s/details?id="}
    ]})"));
    // Five elements give four games: the plain string is skipped and does not spoil the entries
    // around it.
    ASSERT_EQ(gs._moreGames().size(), 4u);
    EXPECT_EQ(gs._moreGames()[0].Appname, "Alpha \"Cards");  // surrounding quotes only
    // After JSON decoding the icon's address still has a backslash before each slash; the parser
    // drops them.
    EXPECT_EQ(gs._moreGames()[0].AppIconUrl, "http://h/icons/alpha.png");
    EXPECT_EQ(gs._moreGames()[0].bundleName, "org.alpha");
    EXPECT_EQ(gs._moreGames()[1].bundleName, "");  // two "=": no package name
    // A name given as a number is kept as its text.
    EXPECT_EQ(gs._moreGames()[2].Appname, "7");
    EXPECT_EQ(gs._moreGames()[2].AppIconUrl, "");
    // This link has no "=", so there is nothing to take a package name from.
    EXPECT_EQ(gs._moreGames()[2].bundleName, "");
    EXPECT_EQ(gs._moreGames()[3].AppIconUrl, "http://h/dx.png");  // backslashes removed
    // Here the "=" is there but nothing follows it.
    EXPECT_EQ(gs._moreGames()[3].bundleName, "");
}

TEST_F(BackendClient, PageAddressesEncodeTheirValuesAndBackendRebasesEveryAddress) {
    // Offline, because only the building of the addresses is tested and nothing has to answer at
    // this one.
    start("http://10.1.2.3:9000", false);
    GS& gs = *GS::Inst;
    EXPECT_EQ(gs.getGameRuleUrl(), "http://10.1.2.3:9000/rules/mirel?det=" + std::to_string(gs.getDeviceDet()));
    EXPECT_EQ(gs.backend().getMoreGamePageUrl(),
              "http://10.1.2.3:9000/PreMoreGames?keyword=mirel&device_type=" +
                  std::to_string(gs.getDeviceDet()) + "&organization=vk&token=" + kTestToken);
    // The base in the server list ends in a slash, while the addresses below have just one between
    // host and path.
    EXPECT_EQ(gs._serverUrls()[size_t(gs._server())], "http://10.1.2.3:9000/");
    EXPECT_EQ(gs.moreGameServerURL(), "http://10.1.2.3:9000/MoreGames");
    EXPECT_EQ(gs.moreGameClickServerURL(), "http://10.1.2.3:9000/TrackMGOG");
    EXPECT_EQ(gs.feedbackServerURL(), "http://10.1.2.3:9000/gamefeedback");
    // Keeps the configuration and changes only the token. The space must become %20 and the
    // ampersand %26, or the page would read "c" as a parameter of its own.
    gs.backend().applyBackendConfig(gs.backend().backendConfig(), "a b&c");
    EXPECT_NE(gs.backend().getMoreGamePageUrl().find("&token=a%20b%26c"), std::string::npos);
}

}  // namespace
