// The real mirel-server program: started with --port 0, it prints the port it took, answers, logs
// requests without the token, `report` prints what it stored, and SIGTERM stops it with exit
// code 0; and the starts it must refuse (a taken port, a bad location) exit 2.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "server_fixture.h"
#include "server_process.h"

namespace mirel::server::testing {
namespace {

// A file that is missing or cannot be opened gives an empty string, so a log that was never
// written reads the same as an empty one.
std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the command through the shell, so redirections in it work, and collects standard output
// only. `exitCode` is -1 when the command could not be started or did not exit normally.
std::string runCapture(const std::string& cmd, int* exitCode) {
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    // pclose waits for the command and returns a wait status, not an exit code, hence the macros
    // on the next line. The -1 of a failed popen does not count as a normal exit and is passed on
    // as -1.
    const int status = p ? ::pclose(p) : -1;
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The child's environment: our token, and XDG folders inside the scratch folder.
std::vector<std::string> childEnv(const fs::path& dir) {
    // Each entry is a whole NAME=value string. Pointing the XDG folders into `dir` keeps the
    // program away from the real user's settings and lets the test look for files it may have left
    // there.
    return {"MIREL_TOKEN=" + kToken, "XDG_CONFIG_HOME=" + (dir / "cfg").string(),
            "XDG_DATA_HOME=" + (dir / "data").string()};
}

// One run from start to stop. The order matters: the report adds up what the requests before it
// stored, and the log is read only after the process has exited.
TEST(ServerBinary, ServesReportsAndStopsCleanlyOnSigterm) {
    const fs::path dir =
        fs::temp_directory_path() / ("mirel-server-bin-" + std::to_string(::getpid()));
    // An assertion that stops the test skips the clean-up at its end, so a folder left by an
    // earlier process with the same id is cleared here first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path db = dir / "server.db", log = dir / "stderr.txt";

    int code = 0;
    const std::string help = runCapture(std::string(MIREL_SERVER_BINARY) + " --help", &code);
    EXPECT_EQ(code, 0);
    for (const char* opt :
         {"--address", "--port", "--db", "--catalogue", "--pages", "--icons", "--release",
          "--location", "--threads", "--keep-alive-seconds", "--read-timeout-seconds",
          "--max-connections", "--reuse-port", "--signin-burst", "--signin-per-minute",
          "--trusted-proxy", "MIREL_TOKEN", "report", "migrate"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;

    ServerProcess server(
        {MIREL_SERVER_BINARY, "--port", "0", "--db", db.string(), "--location", "Porto"},
        childEnv(dir), log);
    const int port = server.port();
    ASSERT_GT(port, 0) << server.firstLine() << readAll(log);
    // Both sides are parsed, so spacing does not matter, but the line must hold exactly these two
    // fields.
    EXPECT_EQ(Json::parse(server.firstLine()),
              Json::parse(R"({"address":"127.0.0.1","port":)" + std::to_string(port) + "}"));
    httplib::Client c("127.0.0.1", port);
    c.set_tcp_nodelay(true);

    const httplib::Headers auth = {{"X-Access-Token", kToken}};
    auto created = c.Post(
        "/mirel-card-game", auth,
        R"({"version":"1.0.0","os":"Android","location":"Porto","sdate":"2024-07-01","dau":1,"signup":1})",
        "application/json");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 200);
    // The where[...] values name the same date, version, system and location as the POST above, so
    // this dau of 2 is added to the 1 already stored.
    auto patched = c.Post(
        "/mirel-card-game?type=patch&where[sdate]=2024-07-01&where[version]=1.0.0&where[os]="
        "Android&where[location]=Porto",
        auth, R"({"dau":2})", "application/json");
    ASSERT_TRUE(patched);
    EXPECT_EQ(patched->status, 200);
    // A count of 1 shows that the POST and the patch share one row.
    auto counted = c.Get(
        "/mirel-card-game/"
        "count?where[sdate]=2024-07-01&where[version]=1.0.0&where[os]=Android&where[location]="
        "Porto",
        auth);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->body, R"({"count":1,"location":"Porto"})");
    // Here the token travels in the query instead of a header, which gives the log check further
    // down something to catch: the request must be logged without it.
    auto page = c.Get(("/PreMoreGames?keyword=mirel&token=" + kToken).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The shipped icons are served by the program's defaults.
    auto icon = c.Get("/icons/rummy_harbor.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the comparison skips
    // the first byte.
    EXPECT_EQ(icon->body.substr(1, 3), "PNG");

    // The report runs as a second process on the same database file while the server still has it
    // in use.
    const std::string report =
        runCapture(std::string(MIREL_SERVER_BINARY) + " report --db " + db.string(), &code);
    EXPECT_EQ(code, 0);
    // The runs of spaces are the report's column padding, so a change of column widths has to be
    // made here too.
    EXPECT_NE(report.find("2024-07-01  1.0.0    Android  Porto     dau"), std::string::npos)
        << report;
    EXPECT_NE(report.find("signup"), std::string::npos) << report;
    EXPECT_NE(report.find("Catalogue taps: 0"), std::string::npos) << report;
    EXPECT_NE(report.find("Feedback messages: 0"), std::string::npos) << report;
    std::istringstream lines(report);
    std::string line;
    bool dauTotal = false;
    // Looks for the dau line with the summed value, 1 from the POST plus 2 from the patch. The
    // space before the 3 keeps a total such as 13 from matching.
    while (std::getline(lines, line))
        dauTotal |= line.find("dau") != std::string::npos && line.ends_with(" 3");
    EXPECT_TRUE(dauTotal) << report;

    EXPECT_EQ(server.signalAndWait(SIGTERM), 0);

    const std::string logText = readAll(log);
    EXPECT_NE(logText.find("GET /PreMoreGames 200"), std::string::npos) << logText;
    EXPECT_NE(logText.find("POST /mirel-card-game 200"), std::string::npos) << logText;
    EXPECT_EQ(logText.find(kToken), std::string::npos) << logText;
    EXPECT_FALSE(fs::exists(dir / "cfg" / "mirel" / "token"));  // the environment's token was used

    int missing = 0;
    runCapture(std::string(MIREL_SERVER_BINARY) + " report --db " + (dir / "none.db").string() +
                   " 2>/dev/null",
               &missing);
    EXPECT_EQ(missing, 2);
    // Asking for a report on a missing database must not create an empty one.
    EXPECT_FALSE(fs::exists(dir / "none.db"));
    fs::remove_all(dir);
}

// With --log the request log goes into a file of its own that is turned over by size, so that it
// never grows without end: the file and the --log-keep older ones, each about --log-max-mib.
TEST(ServerBinary, TheLogFileIsTurnedOverBySizeKeepingAFewOlderOnes) {
    const fs::path dir =
        fs::temp_directory_path() / ("mirel-server-log-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "server.log", stderrLog = dir / "stderr.txt";
    ServerProcess server({MIREL_SERVER_BINARY, "--port", "0", "--db", (dir / "s.db").string(),
                          "--log", file.string(), "--log-max-mib", "1", "--log-keep", "2"},
                         childEnv(dir), stderrLog);
    const int port = server.port();
    ASSERT_GT(port, 0) << server.firstLine() << readAll(stderrLog);
    httplib::Client c("127.0.0.1", port);
    // All 5000 requests can go over one connection instead of opening a new one each time.
    c.set_keep_alive(true);
    // About 1 KiB of log a request: 5 MiB in all.
    const std::string path = "/no-such-page/" + std::string(1000, 'x');
    // About 5 MiB against a limit of 1 MiB per file fills more than the three files that may
    // remain, so the oldest must have been dropped by the end.
    for (int i = 0; i < 5000; ++i) {
        auto r = c.Get(path.c_str());
        ASSERT_TRUE(r) << i;
        ASSERT_EQ(r->status, 404);
    }
    EXPECT_EQ(server.signalAndWait(SIGTERM), 0);

    // 1,048,576 + 65,536 = 1,114,112 bytes.
    const std::uintmax_t limit = 1024 * 1024 + 64 * 1024;  // a block may pass it
    for (const fs::path& p :
         {file, fs::path(file.string() + ".1"), fs::path(file.string() + ".2")}) {
        ASSERT_TRUE(fs::exists(p)) << p;
        EXPECT_LE(fs::file_size(p), limit) << p;
    }
    EXPECT_FALSE(fs::exists(file.string() + ".3"));
    EXPECT_NE(readAll(fs::path(file.string() + ".1")).find("GET /no-such-page/"),
              std::string::npos);
    // The stop message is written last, so it belongs in the current file, not in a numbered older
    // one.
    EXPECT_NE(readAll(file).find("mirel-server: stopped"), std::string::npos);
    EXPECT_EQ(readAll(stderrLog).find("GET /no-such-page/"), std::string::npos);
    fs::remove_all(dir);
}

// Starts that must be refused with exit code 2 and a clear line, and the nearest ones that are
// not. A taken port is refused, so a second server can never split the clients and the database
// with the first; --reuse-port asks for that on purpose.
TEST(ServerBinary, RefusesToStartOnATakenPortOrABadLocation) {
    const fs::path dir =
        fs::temp_directory_path() / ("mirel-server-refusals-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string db = (dir / "server.db").string();
    ServerProcess first({MIREL_SERVER_BINARY, "--port", "0", "--db", db}, childEnv(dir),
                        dir / "first.txt");
    const int port = first.port();
    ASSERT_GT(port, 0) << first.log();
    // Started with --reuse-port and its own database, unlike `first`, so the table can try to join
    // one port of each kind.
    ServerProcess shared(
        {MIREL_SERVER_BINARY, "--port", "0", "--db", (dir / "shared.db").string(), "--reuse-port"},
        childEnv(dir), dir / "shared.txt");
    const int sharedPort = shared.port();
    ASSERT_GT(sharedPort, 0) << shared.log();

    std::string utf8Max;
    // With the 129 plain letters refused below, this shows that the limit of 128 counts
    // characters, not bytes.
    for (int i = 0; i < 128; ++i) utf8Max += "\xc3\xa9";  // 128 characters, 256 bytes
    struct Start {
        const char* what;
        std::vector<std::string> args;
        bool starts;
        const char* says;  // in the log of a refused start
    };
    // The control character's text is split in two because a hex escape takes in every hex digit
    // that follows, and the b of "bon" is one. The bytes e2 80 ae are U+202E, which reverses the
    // display order, and ff never occurs in UTF-8.
    const std::vector<Start> starts = {
        {"a taken port", {"--port", std::to_string(port)}, false, "already in use"},
        {"a taken port, though this one asks to share",
         {"--port", std::to_string(port), "--reuse-port"},
         false,
         "already in use"},
        {"a port shared on purpose",
         {"--port", std::to_string(sharedPort), "--reuse-port"},
         true,
         ""},
        {"an empty location", {"--port", "0", "--location", ""}, false, "--location"},
        {"129 characters",
         {"--port", "0", "--location", std::string(129, 'x')},
         false,
         "--location"},
        {"a control character",
         {"--port", "0", "--location",
          "Lis\x01"
          "bon"},
         false,
         "--location"},
        {"a bidirectional override",
         {"--port", "0", "--location",
          "\xe2\x80\xae"
          "nobsiL"},
         false,
         "--location"},
        {"only white space", {"--port", "0", "--location", "   "}, false, "--location"},
        {"not UTF-8", {"--port", "0", "--location", "Lisb\xff"}, false, "--location"},
        {"128 characters of two bytes", {"--port", "0", "--location", utf8Max}, true, ""},
    };
    int n = 0;
    for (const auto& s : starts) {
        std::vector<std::string> args = {MIREL_SERVER_BINARY, "--db",
                                         (dir / ("s" + std::to_string(n) + ".db")).string()};
        args.insert(args.end(), s.args.begin(), s.args.end());
        // `n` goes up only here, after naming the database, so case 3 uses both s3.db and
        // start3.txt.
        const fs::path log = dir / ("start" + std::to_string(n++) + ".txt");
        ServerProcess p(args, childEnv(dir), log);
        if (s.starts) {
            EXPECT_GT(p.port(), 0) << s.what << ": " << p.log();
            EXPECT_EQ(p.signalAndWait(SIGTERM), 0) << s.what;
        } else {
            // Waiting for the exit first means the log is complete when it is searched below.
            EXPECT_EQ(p.wait(), 2) << s.what;
            // The first line of output is where a started server announces its port, so a refused
            // one must print nothing there.
            EXPECT_TRUE(p.firstLine().empty()) << s.what;
            EXPECT_NE(p.log().find(s.says), std::string::npos) << s.what << ": " << p.log();
        }
    }

    // The first server still has its port to itself and answers.
    httplib::Client c("127.0.0.1", port);
    auto r = c.Get("/app/latest");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(first.signalAndWait(SIGTERM), 0);
    EXPECT_EQ(shared.signalAndWait(SIGTERM), 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mirel::server::testing
