// The whole system on one machine: the real mirel-server on a free loopback port and the real
// game pointed at it with --backend. A new user's start-up counters reach the server and its
// report; the more-games list shows the catalogue with its icons; feedback sent from the settings
// is stored; after signing in, the leaderboard shows the user among the server's other players.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "driven.h"

namespace {

namespace fs = std::filesystem;
using mirel::e2e::Driven;
using mirel::e2e::freePort;

const std::string kToken = "e2eToken0123456789abcdefghijKLMN";

std::string capture(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) ::pclose(p);
    return out;
}

class ServerSession : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mirel-session-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        port_ = freePort();
        env_ = {"MIREL_TOKEN=" + kToken, "XDG_CONFIG_HOME=" + (dir_ / "cfg").string(),
                "XDG_DATA_HOME=" + (dir_ / "xdg").string()};
        server_ = std::make_unique<Driven>(
            std::vector<std::string>{MIREL_SERVER_BINARY, "--port", std::to_string(port_), "--db", db().string()},
            env_);
        // Process start-up is outside any clock of ours: poll until the port answers.
        httplib::Client c("127.0.0.1", port_);
        for (int i = 0; i < 200 && !c.Get("/home/privacy"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(c.Get("/home/privacy")) << "mirel-server did not start";
    }
    void TearDown() override {
        if (server_ && server_->pid() > 0) {
            ::kill(server_->pid(), SIGTERM);
            EXPECT_EQ(server_->finish(), 0) << "mirel-server stops cleanly on SIGTERM";
        }
        server_.reset();
        fs::remove_all(dir_);
    }
    fs::path db() const { return dir_ / "server.db"; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    fs::path dir_;
    int port_ = 0;
    std::vector<std::string> env_;
    std::unique_ptr<Driven> server_;
};

TEST_F(ServerSession, ANewUserReachesEveryEndpointOfOneLocalServer) {
    // Another player of the same server, already on the board.
    httplib::Client c("127.0.0.1", port_);
    auto in = c.Post("/games/signin", R"({"deviceId":"rival-device","name":"Rival"})", "application/json");
    ASSERT_TRUE(in && in->status == 200);
    auto rival = platform::parseJson(in->body);
    ASSERT_TRUE(rival);
    httplib::Headers h = {{"X-Player-Secret", (*rival)["secret"].get<std::string>()}};
    auto score = c.Post("/games/score", h,
                        R"({"playerId":")" + (*rival)["playerId"].get<std::string>() + R"(","score":900})",
                        "application/json");
    ASSERT_TRUE(score && score->status == 200);

    {
        Driven app({MIREL_BINARY, "--headless", "--script", "-", "--seed", "5", "--data-dir", (dir_ / "game").string(),
                    "--backend", base()},
                   env_);
        ASSERT_TRUE(app.ok("wait 4"));
        platform::Json s = app.send("state")["result"];
        ASSERT_EQ(s["screen"], "Dashboard");
        EXPECT_EQ(s["backend"]["_moreGames"].size(), 6u) << "the catalogue arrived at start-up";
        ASSERT_TRUE(app.ok("press gcancel"));  // the first run's sign-in invitation
        ASSERT_TRUE(app.ok("wait 0.6"));

        // More games: every tile with its icon.
        ASSERT_TRUE(app.ok("press moregame"));
        ASSERT_TRUE(app.ok("wait 3"));
        platform::Json more = app.send("state")["result"]["backend"]["moreGames"];
        ASSERT_TRUE(more["open"].get<bool>());
        ASSERT_EQ(more["cells"].size(), 6u);
        for (auto& cell : more["cells"]) EXPECT_TRUE(cell["iconLoaded"].get<bool>()) << cell;
        ASSERT_TRUE(app.ok("press close"));
        ASSERT_TRUE(app.ok("wait 1"));
        ASSERT_TRUE(app.closeAdverts());

        // Feedback from the settings.
        ASSERT_TRUE(app.ok("press setting"));
        ASSERT_TRUE(app.ok("wait 1"));
        ASSERT_TRUE(app.ok("press feedback"));
        ASSERT_TRUE(app.ok("wait 1"));
        ASSERT_TRUE(app.ok("type SettingUI/FeedBackScript/popup/email ana@example.org"));
        ASSERT_TRUE(app.ok("type SettingUI/FeedBackScript/popup/subject Rules"));
        ASSERT_TRUE(app.ok("type SettingUI/FeedBackScript/popup/message Lovely game"));
        ASSERT_TRUE(app.ok("press send"));
        ASSERT_TRUE(app.ok("wait 1"));
        ASSERT_TRUE(app.ok("press ok"));  // "Your valuable feedback successfully submitted, Thank you"
        ASSERT_TRUE(app.ok("wait 0.5"));
        ASSERT_TRUE(app.ok("press close"));
        ASSERT_TRUE(app.ok("wait 1.5"));
        ASSERT_TRUE(app.closeAdverts());

        // Sign in to the games service, then open the board.
        ASSERT_TRUE(app.ok("press leaderboard"));
        ASSERT_TRUE(app.ok("wait 1"));
        ASSERT_TRUE(app.ok("press gsign"));
        ASSERT_TRUE(app.ok("wait 1"));
        ASSERT_TRUE(app.ok("press ok"));  // the sign-in prompt keeps the user's name
        ASSERT_TRUE(app.ok("wait 2"));
        s = app.send("state")["result"];
        EXPECT_EQ(s["prefs"]["playgames"], 1);
        ASSERT_TRUE(s["leaderboard"]["socialAuthenitcated"].get<bool>());
        ASSERT_TRUE(app.ok("press leaderboard"));
        ASSERT_TRUE(app.ok("wait 2"));
        platform::Json view = app.send("state")["result"]["leaderboard"]["view"];
        ASSERT_TRUE(view.is_object());
        std::vector<std::string> names;
        for (auto& row : view["top"]) names.push_back(row["name"].get<std::string>());
        EXPECT_NE(std::find(names.begin(), names.end(), "Rival"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), s["username"].get<std::string>()), names.end());
        EXPECT_EQ(view["me"]["rank"], 2);
        EXPECT_EQ(view["me"]["score"], 50);
        app.send("quit");
        EXPECT_EQ(app.finish(), 0);
    }

    // The server kept what the game sent.
    std::string report = capture(std::string(MIREL_SERVER_BINARY) + " report --db " + db().string());
    for (const char* counter : {"no_of_first_time_users", "signup", "dau"})
        EXPECT_NE(report.find(counter), std::string::npos) << report;
    EXPECT_NE(report.find("Feedback messages: 1"), std::string::npos) << report;
    EXPECT_EQ(report.find(kToken), std::string::npos);
}

}  // namespace
