// The games service and the update check against a loopback server scripted by the test: sign-in
// through the prompt and silently with a stored player, score reports, the leaderboard view, the
// failure dialogs, and the update dialog.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "../loopback_server.h"
#include "app/app.h"
#include "app/script_driver.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/overlay.h"
#include "screens/leaderboard_view.h"
#include "services/in_app_update_manager.h"
#include "services/leaderboard_manager.h"
#include "state/gs.h"

namespace {

using namespace platform;

// A fixed value that the scripted sign-in replies hand out, so a test can search logs and state
// for exactly this text.
const std::string kSecret = "0123456789abcdef0123456789abcdef";

// One request as the server received it. secretHeader is empty when the request carried no such
// header.
struct Seen {
    std::string path, body, secretHeader;
};

// The handlers run on the server's threads while the test reads from its own, so the request list
// and the reply settings share one mutex. Requests are recorded before the reply is built, so a
// refused sign-in is counted too.
class GamesServer {
public:
    GamesServer() {
        server_.Post("/games/signin", [this](const httplib::Request& q, httplib::Response& r) {
            note(q);
            // Taken after note(), which locks the same mutex itself. A std::mutex cannot be locked
            // twice by one thread, so the other order would hang.
            std::lock_guard l(m_);
            r.status = signInStatus;
            Json player{{"playerId", signInPlayer},
                        {"name", parseJson(q.body).value()["name"]},
                        {"secret", kSecret}};
            // Left out of the reply when unset, so that "says nothing" and "says false" are
            // different answers for the app.
            if (signInReturning) player["returning"] = *signInReturning;
            r.set_content(signInStatus == 200
                              ? player.dump()
                              : Json{{"error", true}, {"message", signInMessage}}.dump(),
                          "application/json");
        });
        server_.Post("/games/score", [this](const httplib::Request& q, httplib::Response& r) {
            note(q);
            // The reported score is echoed as the best one, with no record kept between reports.
            r.set_content(
                Json{{"error", false}, {"best", parseJson(q.body).value()["score"]}}.dump(),
                "application/json");
        });
        // The list is fixed. Its second player, p1, is also the default sign-in player, so a user
        // signed in with the defaults finds an own row at rank 2.
        server_.Get("/games/top", [this](const httplib::Request& q, httplib::Response& r) {
            note(q);
            r.set_content(
                R"({"top":[{"rank":1,"playerId":"p9","name":"Ada","score":5000},)"
                R"({"rank":2,"playerId":"p1","name":"Guest","score":1234}],"me":{"rank":2,"score":1234}})",
                "application/json");
        });
        server_.Get("/app/latest", [this](const httplib::Request& q, httplib::Response& r) {
            note(q);
            std::lock_guard l(m_);
            r.set_content(
                Json{{"version", latest}, {"url", "https://mirel.example/download"}}.dump(),
                "application/json");
        });
        // Started last, when the routes are in place. base() needs the running server, as the
        // address comes from it.
        run_.emplace(server_);
    }
    std::string base() const { return run_->url(); }
    // Returns copies made under the lock, in order of arrival, so the caller can go through them
    // while further requests come in.
    std::vector<Seen> seen(const std::string& path) {
        std::lock_guard l(m_);
        std::vector<Seen> out;
        for (auto& s : seen_)
            if (s.path == path) out.push_back(s);
        return out;
    }
    // Set before the app starts, or under lock.
    int signInStatus = 200;
    std::string signInMessage;
    std::string signInPlayer = "p1";
    std::optional<bool> signInReturning;  // the reply's "returning", when it has one
    std::string latest = "1.0.0";

private:
    void note(const httplib::Request& q) {
        std::lock_guard l(m_);
        seen_.push_back({q.path, q.body, q.get_header_value("X-Player-Secret")});
    }
    httplib::Server server_;
    std::optional<mirel::testing::ServerThread> run_;  // after the server: stops it first
    std::mutex m_;
    std::vector<Seen> seen_;
};

// The app is driven by script lines, as a user would press and type, against a server that lives
// as long as the test. Its request lists therefore run on over several start() calls, and so does
// the data folder with the stored player.
class GamesService : public ::testing::Test {
protected:
    void SetUp() override { setNetworkOverride(true); }
    void TearDown() override {
        // The driver was built on a reference to the app, so it goes before the app does.
        driver_.reset();
        app_.reset();
        setNetworkOverride(std::nullopt);
    }
    // The app on the test's server, in the lobby.
    void start(int playgames = -1) {
        driver_.reset();
        app_.reset();
        mirel::AppOptions o;
        o.headless = true;
        o.script = "-";
        o.dataDir = dir_.path;
        o.seed = 5;
        // Read at each start(), so a change to backend_ takes effect with the next app and not the
        // running one.
        o.backend = backend_.empty() ? server_.base() : backend_;
        app_ = std::make_unique<mirel::App>(o, deps_);
        ASSERT_TRUE(app_->init());
        // The default of -1 leaves the stored value alone, which is how a test begins a second run
        // as the player who signed in on the first.
        if (playgames >= 0) prefs().setInt("playgames", playgames);
        prefs().setInt("playgames_notify", 1);  // a run without the lobby's own invitation
        driver_ = std::make_unique<mirel::ScriptDriver>(*app_, false);
        // These seconds also cover the silent sign-in and the update check, so a test can look at
        // their requests as soon as start() returns.
        app_->advance(4);
        ASSERT_EQ(app_->engine().currentScreen(), "Dashboard");
    }
    // The driver prints its reply to standard output, so the output is captured around the call.
    // Success needs both a true return and "ok":true in the reply. The text stays in last_ for the
    // failure message.
    bool run(const std::string& line) {
        ::testing::internal::CaptureStdout();
        bool ok = driver_->execute(line);
        last_ = ::testing::internal::GetCapturedStdout();
        return ok && last_.find("\"ok\":true") != std::string::npos;
    }
    // The lobby's sign-in invitation, then "gsign", then the prompt's answer.
    void signInThroughThePrompt(const std::string& answer) {
        ASSERT_TRUE(run("press leaderboard")) << last_;
        ASSERT_TRUE(run("wait 0.7")) << last_;
        ASSERT_TRUE(run("press gsign")) << last_;
        ASSERT_TRUE(run("wait 0.5")) << last_;
        // The prompt must be up before the answer is pressed, or the press would be meant for
        // whatever else is on the screen.
        ASSERT_TRUE(GamesSignInPrompt::Inst);
        ASSERT_TRUE(run("press " + answer)) << last_;
        ASSERT_TRUE(run("wait 0.5")) << last_;
    }
    // Gives the newest dialog, or null when none was shown. The pointer looks into the overlay's
    // own history, so ask again after another dialog.
    const DialogRecord* lastDialog() const {
        auto& h = Overlay::Inst->dialogHistory();
        return h.empty() ? nullptr : &h.back();
    }

    // Declared before the app: members are destroyed in reverse order, so the server is still
    // there while the app goes.
    GamesServer server_;
    std::string backend_;  // another server than server_, when set
    mirel::testing::ScratchDir dir_{"mirel-svc-games"};
    mirel::AppDeps deps_;  // what start() hands the app
    std::unique_ptr<mirel::App> app_;
    std::unique_ptr<mirel::ScriptDriver> driver_;
    std::string last_;
};

TEST_F(GamesService, SignedOutTheLeaderboardAndTheReportDoNothing) {
    start();
    LeaderboardManager& lb = *LeaderboardManager::Inst;
    ASSERT_FALSE(lb.socialAuthenitcated());
    lb.AuthenticateANDShowLeaderboard();
    lb.AuthenticateANDReport(50);
    // Time for a request to go out, if one had been made. Without it the empty lists below would
    // prove little.
    app_->advance(0.5);
    EXPECT_EQ(LeaderboardView::Inst, nullptr);
    EXPECT_TRUE(server_.seen("/games/top").empty());
    EXPECT_TRUE(server_.seen("/games/score").empty());
}

TEST_F(GamesService, SigningInSetsPlaygamesAndKeepsTheSecretOutOfLogsAndState) {
    start(0);
    signInThroughThePrompt("ok");
    ASSERT_TRUE(LeaderboardManager::Inst->socialAuthenitcated());
    EXPECT_EQ(prefs().getInt("playgames", 0), 1);
    auto in = server_.seen("/games/signin");
    ASSERT_EQ(in.size(), 1u);
    Json body = parseJson(in[0].body).value();
    EXPECT_EQ(body["deviceId"], deviceId());
    EXPECT_EQ(body["name"], GS::Inst->myProfile().myInfo->username);
    // A first sign-in has no secret to send yet. The reply brings it, and it is then stored in the
    // prefs, as checked next.
    EXPECT_FALSE(body.contains("secret"));
    EXPECT_EQ(prefs().getString("gs_secret"), kSecret);
    EXPECT_EQ(app_->stateJson().dump().find(kSecret), std::string::npos);
    for (auto& l : recentLogLines(200)) EXPECT_EQ(l.find(kSecret), std::string::npos) << l;

    // A new sign-in reports the keys at once; later 1,234 keys go as the integer 1234, with the
    // player's secret.
    ASSERT_EQ(server_.seen("/games/score").size(), 1u);
    GS::Inst->profile().setKeys(1234, "test set-up");
    // The lobby's refresh of the user details sends the score. The count of 2 below is the report
    // made at sign-in plus this one.
    DashboardUI::Inst->SetuserDetail();
    app_->advance(0.5);
    auto scores = server_.seen("/games/score");
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[1].body, R"({"playerId":"p1","score":1234})");
    EXPECT_EQ(scores[1].secretHeader, kSecret);
    EXPECT_EQ(LeaderboardManager::Inst->lastReport["best"], 1234);

    // The next run signs in silently as the same player when the lobby first shows.
    start();
    EXPECT_EQ(GamesSignInPrompt::Inst, nullptr);
    ASSERT_TRUE(LeaderboardManager::Inst->socialAuthenitcated());
    in = server_.seen("/games/signin");
    // The server outlived the first app, so its list holds the sign-in of both runs, and index 1
    // is the silent one.
    ASSERT_EQ(in.size(), 2u);
    body = parseJson(in[1].body).value();
    EXPECT_EQ(body["playerId"], "p1");
    EXPECT_EQ(body["secret"], kSecret);
}

TEST_F(GamesService, TheLeaderboardViewShowsTheTopPlayersAndClosesOnClose) {
    start(0);
    signInThroughThePrompt("ok");
    // The same button that led to the invitation now opens the view, because the user is signed
    // in.
    ASSERT_TRUE(run("press leaderboard")) << last_;
    ASSERT_TRUE(run("wait 0.6")) << last_;
    ASSERT_TRUE(LeaderboardView::Inst);
    Json view = app_->stateJson()["leaderboard"]["view"];
    EXPECT_EQ(view["status"], "shown");
    ASSERT_EQ(view["top"].size(), 2u);
    EXPECT_EQ(view["me"]["rank"], 2);
    // Rows count from 0, so rows[1] is rank 2, which the reply gives to p1, the signed-in player.
    Object* row = LeaderboardView::Inst->rows[1];
    EXPECT_TRUE(row->activeSelf());
    EXPECT_TRUE(row->find("Glow")->activeSelf());  // the user's own row
    // The reply has two players, so rows[0] and rows[1] are in use and the third stays hidden.
    EXPECT_FALSE(LeaderboardView::Inst->rows[2]->activeSelf());
    ASSERT_TRUE(run("press close")) << last_;
    ASSERT_TRUE(run("wait 0.5")) << last_;
    EXPECT_EQ(LeaderboardView::Inst, nullptr);
}

TEST_F(GamesService, EnterInTheNameFieldSignsInWithTheTypedName) {
    start(0);
    ASSERT_TRUE(run("press leaderboard")) << last_;
    ASSERT_TRUE(run("wait 0.7")) << last_;
    ASSERT_TRUE(run("press gsign")) << last_;
    ASSERT_TRUE(run("wait 0.5")) << last_;
    ASSERT_TRUE(GamesSignInPrompt::Inst);
    ASSERT_TRUE(run("click GamesSignIn/Panel/NameField")) << last_;
    // Deletes the name already in the field, one character a press. Presses left over on an empty
    // field must still be accepted by the driver, or run() would fail.
    for (int i = 0; i < 24; ++i) ASSERT_TRUE(run("key backspace")) << last_;
    ASSERT_TRUE(run("type GamesSignIn/Panel/NameField Ana Lee")) << last_;
    // Return takes the place of pressing "ok": it closes the prompt and sends the typed name.
    ASSERT_TRUE(run("key return")) << last_;
    ASSERT_TRUE(run("wait 0.5")) << last_;
    EXPECT_EQ(GamesSignInPrompt::Inst, nullptr);
    auto in = server_.seen("/games/signin");
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(parseJson(in[0].body).value()["name"], "Ana Lee");
    EXPECT_TRUE(LeaderboardManager::Inst->socialAuthenitcated());
}

TEST_F(GamesService, AFailedOrCancelledSignInShowsTheErrorDialogAndChangesNothing) {
    server_.signInStatus = 400;
    server_.signInMessage = "name must be 1-40 characters";
    start(0);
    signInThroughThePrompt("ok");
    const DialogRecord* d = lastDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Error");
    EXPECT_EQ(d->message, "name must be 1-40 characters");
    EXPECT_EQ(d->buttons, std::vector<std::string>{"ok"});
    EXPECT_FALSE(LeaderboardManager::Inst->socialAuthenitcated());
    // start(0) stored 0. The default of -1 would show up if the failure had removed the key
    // instead of leaving it alone.
    EXPECT_EQ(prefs().getInt("playgames", -1), 0);
    // The error dialog is closed first, so the next presses reach the lobby again.
    ASSERT_TRUE(run("press ok")) << last_;

    signInThroughThePrompt("cancel");
    d = lastDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Error");
    EXPECT_EQ(d->message, "Sign-in was cancelled.");
    EXPECT_EQ(server_.seen("/games/signin").size(), 1u);  // the cancelled one asked nothing
    EXPECT_EQ(prefs().getInt("playgames", -1), 0);
}

// A player signed in on an earlier run signs in silently at the lobby's first show. The stored
// player is given up only when the service says it does not know it; no connection, a busy or
// failing service, or another player in a reply that does not say so, all keep it for the next
// time.
TEST_F(GamesService, AStoredPlayerIsForgottenOnlyWhenTheServiceSaysItIsUnknown) {
    const std::string oldSecret = "fedcba9876543210fedcba9876543210";
    // The last two fields have defaults, so a row names them when it differs: unreachable for the
    // first case, kept for the last.
    struct Case {
        const char* what;
        int status;
        std::string player;
        std::optional<bool> returning;
        bool unreachable = false;
        bool kept = true;
    };
    // The replies with p9 differ in "returning" alone. Missing or true keeps p0 and does not sign
    // in. False means the service made a new player because it did not know p0, so p9 is taken
    // over. In the unreachable case the player given here plays no part, as that request does not
    // reach this server.
    const std::vector<Case> cases = {
        {"no connection to the service", 200, "p1", true, true},
        {"the service is busy", 503, "", std::nullopt},
        {"the service fails", 500, "", std::nullopt},
        {"another player, without a word", 200, "p9", std::nullopt},
        {"another player, said to be returning", 200, "p9", true},
        {"the same player", 200, "p0", true},
        {"the player is unknown", 200, "p9", false, false, false},
    };
    for (const auto& c : cases) {
        server_.signInStatus = c.status;
        server_.signInMessage = "the database is not answering; try again later";
        server_.signInPlayer = c.player;
        server_.signInReturning = c.returning;
        // With playgames at 0 this run does not sign in by itself. It is here to open the prefs,
        // so that a known player can be planted in them.
        start(0);
        prefs().setString("gs_playerId", "p0");
        prefs().setString("gs_secret", oldSecret);
        prefs().setString("gs_name", "Ann");
        // Written out now, because the next start() destroys this app and a new one reads the
        // folder.
        prefs().save();
        // The unreachable case points at a port where the test runs no server. It applies from the
        // start() below.
        backend_ = c.unreachable ? "http://127.0.0.1:1/" : "";
        // The list grows over all the cases, so the silent sign-in is checked as one more than
        // before it.
        const std::size_t asked = server_.seen("/games/signin").size();
        start(1);
        if (!c.unreachable) {
            const auto in = server_.seen("/games/signin");
            ASSERT_EQ(in.size(), asked + 1) << c.what;
            // The request offers the stored p0 in each reachable case, whatever player the reply
            // then names.
            EXPECT_EQ(parseJson(in.back().body).value()["playerId"], "p0") << c.what;
        }
        EXPECT_EQ(prefs().getString("gs_playerId"), c.kept ? "p0" : "p9") << c.what;
        // There are three outcomes. A reply for p0 keeps the player but renews the secret to
        // kSecret. A failure or an unexplained p9 keeps the old secret. The unknown player is
        // replaced by p9 together with kSecret.
        EXPECT_EQ(prefs().getString("gs_secret"),
                  c.kept ? (c.player == "p0" ? kSecret : oldSecret) : kSecret)
            << c.what;
        const bool signedIn = LeaderboardManager::Inst->socialAuthenitcated();
        // Signed in for two rows: the same player, and the new player taken over from the service.
        EXPECT_EQ(signedIn, c.player == "p0" || !c.kept) << c.what;
        if (!signedIn) {
            ASSERT_TRUE(lastDialog()) << c.what;
            EXPECT_EQ(lastDialog()->title, "Error") << c.what;
        }
        // The next case begins with a run on the test's own server again.
        backend_.clear();
    }
}

TEST_F(GamesService, ANewerReleaseIsOfferedInADialogThatLinksToItsDownload) {
    // Set before start(), since the check is made as the app comes up.
    server_.latest = "99.0.0";
    start();
    ASSERT_EQ(server_.seen("/app/latest").size(), 1u);
    const DialogRecord* d = lastDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Update available");
    EXPECT_NE(d->message.find("99.0.0"), std::string::npos);
    // Cleared so that the one link counted below is the one opened by the button.
    clearOpenedUrls();
    ASSERT_TRUE(run("press yes")) << last_;
    ASSERT_EQ(openedUrls().size(), 1u);
    EXPECT_EQ(openedUrls()[0], "https://mirel.example/download");
}

TEST_F(GamesService, TheSameVersionIsNoUpdate) {
    server_.latest = appVersion();
    start();
    ASSERT_EQ(server_.seen("/app/latest").size(), 1u);
    EXPECT_TRUE(Overlay::Inst->dialogHistory().empty());
    // The empty dialog history alone could also mean that no check was made. This shows that it
    // ran and came to an answer.
    EXPECT_EQ(InAppUpdateManager::Inst->lastCheck["availability"], "UpdateNotAvailable");
}

// An update service whose available update may not be installed immediately.
struct NoImmediateUpdate : UpdateService {
    int starts = 0;
    Sequence GetAppUpdateInfo(AppUpdateAnswer& out) override {
        co_await NextFrame();
        AppUpdateInfo info;
        info.availability = UpdateAvailability::UpdateAvailable;
        info.version = "2.0.0";
        // An update is there, but this flag rules out the immediate kind, which is the one
        // condition the test is about.
        info.immediateAllowed = false;
        out = {AppUpdateErrorCode::NoError, info};
    }
    Sequence StartUpdate(const AppUpdateInfo&, const AppUpdateOptions&,
                         AppUpdateErrorCode& out) override {
        // Counted so the test can show that the app did not get as far as starting the update.
        ++starts;
        out = AppUpdateErrorCode::NoError;
        co_return;
    }
};

TEST_F(GamesService, AnUpdateWithoutImmediatePermissionIsOnlyLogged) {
    // The app owns the service, so the factory leaves a plain pointer to it in this shared slot.
    // The pointer is good while app_ lives.
    auto made = std::make_shared<NoImmediateUpdate*>(nullptr);  // owned by the factory too
    deps_.updateService = [made] {
        auto s = std::make_unique<NoImmediateUpdate>();
        *made = s.get();
        return s;
    };
    start();
    // Shows that the app did use the factory. Without it, the next line would go through a null
    // pointer.
    ASSERT_TRUE(*made);
    EXPECT_EQ((*made)->starts, 0);
    EXPECT_TRUE(Overlay::Inst->dialogHistory().empty());
    bool logged = false;
    // The app's own log text is matched word for word, so rewording that message means changing it
    // here as well. Reading 200 lines back allows for what is logged after the check.
    for (auto& l : recentLogLines(200))
        logged |= l.find("#### 1 APP UPDATE SUCCESS >>>>UpdateAvailable") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
