// The real mirel-server program: started on a free port with a scratch database and token, it
// answers, logs requests without the token, `report` prints what it stored, and SIGTERM stops
// it with exit code 0.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "server_fixture.h"

extern char** environ;

namespace mirel::server::testing {
namespace {

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string runCapture(const std::string& cmd, int* exitCode) {
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = p ? ::pclose(p) : -1;
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(ServerBinary, ServesReportsAndStopsCleanlyOnSigterm) {
    const fs::path dir = fs::temp_directory_path() / ("mirel-server-bin-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path db = dir / "server.db", log = dir / "stderr.txt";

    int code = 0;
    const std::string help = runCapture(std::string(MIREL_SERVER_BINARY) + " --help", &code);
    EXPECT_EQ(code, 0);
    for (const char* opt : {"--address", "--port", "--db", "--catalogue", "--pages", "--icons",
                            "--release", "--location", "--threads", "MIREL_TOKEN", "report"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;

    const int port = freePort();
    const std::string portText = std::to_string(port);
    std::vector<std::string> args = {MIREL_SERVER_BINARY, "--port", portText, "--db", db.string(),
                                     "--location", "Porto"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's environment: our token, and XDG folders inside the scratch folder.
    std::vector<std::string> env = {"MIREL_TOKEN=" + kToken, "XDG_CONFIG_HOME=" + (dir / "cfg").string(),
                                    "XDG_DATA_HOME=" + (dir / "data").string()};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("MIREL_TOKEN=", 0) && v.rfind("XDG_CONFIG_HOME=", 0) && v.rfind("XDG_DATA_HOME=", 0))
            env.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, MIREL_SERVER_BINARY, &files, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);

    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(0, 200000);
    c.set_tcp_nodelay(true);
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {
        auto r = c.Get("/app/latest");
        up = r && r->status == 200;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(up) << readAll(log);

    const httplib::Headers auth = {{"X-Access-Token", kToken}};
    auto created = c.Post("/mirel-card-game", auth,
                          R"({"version":"1.0.0","os":"Android","location":"Porto","sdate":"2024-07-01","dau":1,"signup":1})",
                          "application/json");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 200);
    auto patched = c.Post("/mirel-card-game?type=patch&where[sdate]=2024-07-01&where[version]=1.0.0&where[os]=Android&where[location]=Porto",
                          auth, R"({"dau":2})", "application/json");
    ASSERT_TRUE(patched);
    EXPECT_EQ(patched->status, 200);
    auto counted = c.Get("/mirel-card-game/count?where[sdate]=2024-07-01&where[version]=1.0.0&where[os]=Android&where[location]=Porto", auth);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->body, R"({"count":1,"location":"Porto"})");
    auto page = c.Get(("/PreMoreGames?keyword=mirel&token=" + kToken).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The shipped icons are served by the program's defaults.
    auto icon = c.Get("/icons/rummy_harbor.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->body.substr(1, 3), "PNG");

    const std::string report = runCapture(std::string(MIREL_SERVER_BINARY) + " report --db " + db.string(), &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(report.find("2024-07-01  1.0.0    Android  Porto     dau"), std::string::npos) << report;
    EXPECT_NE(report.find("signup"), std::string::npos) << report;
    EXPECT_NE(report.find("Catalogue taps: 0"), std::string::npos) << report;
    EXPECT_NE(report.find("Feedback messages: 0"), std::string::npos) << report;
    std::istringstream lines(report);
    std::string line;
    bool dauTotal = false;
    while (std::getline(lines, line)) dauTotal |= line.find("dau") != std::string::npos && line.ends_with(" 3");
    EXPECT_TRUE(dauTotal) << report;

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string logText = readAll(log);
    EXPECT_NE(logText.find("GET /PreMoreGames 200"), std::string::npos) << logText;
    EXPECT_NE(logText.find("POST /mirel-card-game 200"), std::string::npos) << logText;
    EXPECT_EQ(logText.find(kToken), std::string::npos) << logText;
    EXPECT_FALSE(fs::exists(dir / "cfg" / "mirel" / "token"));  // the environment's token was used

    int missing = 0;
    runCapture(std::string(MIREL_SERVER_BINARY) + " report --db " + (dir / "none.db").string() + " 2>/dev/null", &missing);
    EXPECT_EQ(missing, 2);
    EXPECT_FALSE(fs::exists(dir / "none.db"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mirel::server::testing
