// The real program under faults and at scale, on both stores: killed with SIGKILL under a steady
// load and started again, it has every submission it acknowledged (and none it never received),
// and a SQLite file passes its integrity check; and on PostgreSQL, two servers on one database
// behind a load balancer keep every counter exact.
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "server/sqlite_store.h"
#include "server_fixture.h"
#include "server_process.h"

namespace mirel::server::testing {
namespace {

const httplib::Headers kAuth = {{"X-Access-Token", kToken}};
// These four conditions name the same row as kKey and as the create body in the PostgreSQL test.
// Change one value alone and the requests would count into a row that total() never looks at.
const char* kWhere =
    "where[sdate]=2024-08-01&where[version]=1.0.0&where[os]=Android&where[location]=Others";
const CounterKey kKey{"mirel-card-game", "2024-08-01", "1.0.0", "Android", "Others"};

// The child gets the same token that kAuth sends, and its XDG config and data directories point
// below the scratch directory, so a run neither reads nor writes those of the user who started the
// tests.
std::vector<std::string> childEnv(const fs::path& dir) {
    return {"MIREL_TOKEN=" + kToken, "XDG_CONFIG_HOME=" + (dir / "cfg").string(),
            "XDG_DATA_HOME=" + (dir / "data").string()};
}

// Returns the stored sum of one counter of the kKey row, or 0 when there is no such entry, so a
// missing counter shows up as a failed comparison with its numbers.
std::int64_t total(Store& store, const std::string& name) {
    for (const auto& t : store.counterTotals())
        if (t.key == kKey && t.name == name) return t.total;
    return 0;
}

class Durability : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        dir_ = scratchDir("durability");
        std::string why;
        db_ = scratchDatabase(GetParam(), dir_, &why);
        // An empty name means that no database could be made, with the reason in why. A fatal
        // failure in SetUp keeps the test body from running, while TearDown still removes the
        // directory.
        ASSERT_FALSE(db_.empty()) << why;
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Each call starts a new process on the same db_, which is what lets a second server find what
    // the first one stored. Port 0 leaves the choice to the system, so callers must ask port().
    // The name keeps the logs of the two runs apart.
    std::unique_ptr<ServerProcess> start(const std::string& name) {
        auto p = std::make_unique<ServerProcess>(
            std::vector<std::string>{MIREL_SERVER_BINARY, "--port", "0", "--db", db_},
            childEnv(dir_), dir_ / (name + ".log"));
        return p;
    }
    fs::path dir_;
    std::string db_;
};

TEST_P(Durability, EveryAcknowledgedSubmissionSurvivesSigkill) {
    auto server = start("first");
    const int port = server->port();
    ASSERT_GT(port, 0) << server->log();

    constexpr int kClients = 8;
    constexpr std::int64_t kKillAfter = 2000;  // acknowledged submissions before the kill
    std::atomic<std::int64_t> sent{0}, acked{0};
    std::atomic<bool> killed{false};
    std::mutex m;
    std::condition_variable enough;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(30, 0);
            const std::string path = std::string("/mirel-card-game?type=patch&") + kWhere;
            while (!killed) {
                // Counted before the request leaves, so a submission that the server stored but
                // could not answer before it died is still within sent. Counted afterwards, such a
                // submission would look like a double count.
                ++sent;
                auto r = c.Post(path.c_str(), kAuth, R"({"dau":1})", "application/json");
                if (!r) break;  // the server is gone
                if (r->status == 200 && ++acked == kKillAfter) enough.notify_one();
            }
        });
    }
    {
        std::unique_lock lock(m);
        enough.wait(lock, [&] { return acked >= kKillAfter; });
    }
    // The kill comes while the clients are still posting, and killed is set only after it. The
    // other way round, clients could stop by themselves and leave no request in flight. SIGKILL is
    // 9, so the expected result is 137, the way a shell reports death by a signal.
    EXPECT_EQ(server->signalAndWait(SIGKILL), 128 + SIGKILL);
    killed = true;
    for (auto& t : clients) t.join();

    auto again = start("second");
    ASSERT_GT(again->port(), 0) << again->log();
    httplib::Client c("127.0.0.1", again->port());
    auto counted = c.Get((std::string("/mirel-card-game/count?") + kWhere).c_str(), kAuth);
    ASSERT_TRUE(counted);
    // No create was ever sent here: eight clients began by patching a row that did not exist. They
    // must have ended up with one row between them.
    EXPECT_EQ(counted->body, R"({"count":1,"location":"Others"})");
    EXPECT_EQ(again->signalAndWait(SIGTERM), 0);

    std::string error;
    auto store = Store::open(db_, &error);
    ASSERT_TRUE(store) << error;
    // Read straight from the store once the second server has exited. Every submission adds 1 to
    // dau, so the total is the number of submissions kept. Each client has at most one request
    // open, so if every answer was a 200, sent exceeds acked by at most 8: with 2,003
    // acknowledged, 2,003 to 2,011 would pass.
    const std::int64_t stored = total(*store, "dau");
    EXPECT_GE(stored, acked.load()) << "an acknowledged submission was lost";
    EXPECT_LE(stored, sent.load()) << "a submission was counted twice";
    if (GetParam() == StoreKind::SQLite) {
        EXPECT_TRUE(dynamic_cast<SqliteStore&>(*store).integrityOk());
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, Durability,
                         ::testing::Values(StoreKind::SQLite, StoreKind::PostgreSQL), storeName);

// Two servers on one database, each client's requests dealt to them in turn the way a load
// balancer would: a lookup, then a create when the row is absent or a patch when it is there.
// Clients racing on the first create, on different servers, must still add up exactly; a player
// made on one server scores on the other and is ranked on both.
TEST(PostgresScale, TwoServersOnOneDatabaseKeepEveryCounterExact) {
    const fs::path dir = scratchDir("pg-scale");
    std::string why;
    const std::string db = scratchDatabase(StoreKind::PostgreSQL, dir, &why);
    ASSERT_FALSE(db.empty()) << why;
    ServerProcess a({MIREL_SERVER_BINARY, "--port", "0", "--db", db}, childEnv(dir), dir / "a.log");
    ServerProcess b({MIREL_SERVER_BINARY, "--port", "0", "--db", db}, childEnv(dir), dir / "b.log");
    const int ports[2] = {a.port(), b.port()};
    ASSERT_GT(ports[0], 0) << a.log();
    ASSERT_GT(ports[1], 0) << b.log();

    constexpr int kClients = 8, kSubmissions = 150;
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            httplib::Client to[2] = {httplib::Client("127.0.0.1", ports[0]),
                                     httplib::Client("127.0.0.1", ports[1])};
            const std::string lookup = std::string("/mirel-card-game/count?") + kWhere;
            const std::string patch = std::string("/mirel-card-game?type=patch&") + kWhere;
            const std::string create =
                R"({"version":"1.0.0","os":"Android","location":"Others","sdate":"2024-08-01","dau":1,"P4P":1})";
            for (int n = 0; n < kSubmissions; ++n) {
                // The lookup and the write that follows go to different servers, and the pair
                // swaps on each turn. Client 0 looks up on server 0 and writes on server 1, then
                // the reverse; client 1 starts the other way round.
                httplib::Client& c = to[(i + n) % 2];
                auto r = c.Get(lookup.c_str(), kAuth);
                if (!r || r->status != 200) {
                    ++failures;
                    continue;
                }
                // This answer may be out of date by the time of the write, since another client
                // can create the row in between. Several creates may thus arrive for one key. Both
                // bodies add 1 to dau and to P4P, so the totals do not depend on the branch taken.
                const bool exists = Json::parse(r->body)["count"] != 0;
                httplib::Client& w = to[(i + n + 1) % 2];
                auto done = exists ? w.Post(patch.c_str(), kAuth, R"({"dau":1,"P4P":1})",
                                            "application/json")
                                   : w.Post("/mirel-card-game", kAuth, create, "application/json");
                if (!done || done->status != 200) ++failures;
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(failures, 0);

    httplib::Client ca("127.0.0.1", ports[0]), cb("127.0.0.1", ports[1]);
    auto in = ca.Post("/games/signin", R"({"deviceId":"d","name":"Ann"})", "application/json");
    ASSERT_TRUE(in && in->status == 200);
    const Json ann = Json::parse(in->body);
    auto scored =
        cb.Post("/games/score", {{"X-Player-Secret", ann["secret"].get<std::string>()}},
                R"({"playerId":")" + ann["playerId"].get<std::string>() + R"(","score":700})",
                "application/json");
    ASSERT_TRUE(scored && scored->status == 200) << (scored ? scored->body : "");
    for (auto* c : {&ca, &cb}) {
        auto board = c->Get(("/games/top?playerId=" + ann["playerId"].get<std::string>()).c_str());
        ASSERT_TRUE(board);
        EXPECT_EQ(Json::parse(board->body)["me"], Json::parse(R"({"rank":1,"score":700})"));
    }
    EXPECT_EQ(a.signalAndWait(SIGTERM), 0);
    EXPECT_EQ(b.signalAndWait(SIGTERM), 0);

    // The report reads the shared database too.
    std::string report;
    {
        // The report runs as a process of its own after both servers have stopped, so its figures
        // can only come from the database.
        FILE* p = ::popen((std::string(MIREL_SERVER_BINARY) + " report --db " + db).c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p)) report += buf;
        if (p) ::pclose(p);
    }
    EXPECT_NE(report.find("Players: 1"), std::string::npos) << report;
    // The spaces are part of the check: name columns ten characters wide, then 8 * 150 = 1200.
    EXPECT_NE(report.find("Others    P4P       " + std::to_string(kClients * kSubmissions)),
              std::string::npos)
        << report;

    std::string error;
    auto store = Store::open(db, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(total(*store, "dau"), kClients * kSubmissions);
    EXPECT_EQ(total(*store, "P4P"), kClients * kSubmissions);
    // Right totals alone could also come from several rows summed up; this shows that the racing
    // creates met in one.
    EXPECT_EQ(store->countRows(kKey), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mirel::server::testing
