// The games service and the counters on a real PostgreSQL cluster whose connections go away
// under the server: sessions ended by the database (as after a fail-over, idle_session_timeout
// or a firewall that reaps idle connections) and a restart of PostgreSQL under load. A returning
// player keeps their identity whatever happens, a request the database cannot answer gets 503
// (never "no such player"), and nothing that was acknowledged is lost.
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "server_fixture.h"

namespace mirel::server::testing {
namespace {

const httplib::Headers kAuth = {{"X-Access-Token", kToken}};
const CounterKey kKey{"mirel-card-game", "2024-08-01", "1.0.0", "Android", "Others"};
const std::string kPatch =
    "/mirel-card-game?type=patch&where[sdate]=2024-08-01&where[version]=1.0.0&where[os]=Android&"
    "where[location]=Others";

class PgOutage : public ::testing::Test, public ServerHarness {
protected:
    void SetUp() override {
        std::string why;
        cluster_ = PgCluster::shared(&why);
        ASSERT_TRUE(cluster_) << why;
        startServer(StoreKind::PostgreSQL, [](ServerOptions& o) { o.threads = 4; });
    }
    void TearDown() override { stopServer(); }

    // Status and reply of a sign-in; a returning one when id and secret are given.
    std::pair<int, Json> signin(httplib::Client& c, const std::string& id = "",
                                const std::string& secret = "") {
        Json body{{"deviceId", "dev"}, {"name", "Ann"}};
        if (!id.empty()) {
            body["playerId"] = id;
            body["secret"] = secret;
        }
        auto r = c.Post("/games/signin", body.dump(), "application/json");
        if (!r) return {-1, nullptr};
        return {r->status, Json::parse(r->body, nullptr, false)};
    }
    // Reads on several loops at once, so that the server holds several read connections.
    void openSeveralReaders() {
        for (int round = 0; round < 50 && cluster_->serverSessions() < 4; ++round) {
            std::vector<std::thread> readers;
            for (int i = 0; i < 8; ++i)
                readers.emplace_back([this] {
                    auto c = makeClient();
                    for (int k = 0; k < 5; ++k) c->Get("/games/top?limit=100");
                });
            for (auto& t : readers) t.join();
        }
        ASSERT_GE(cluster_->serverSessions(), 4) << "the writer and at least three readers";
    }

    PgCluster* cluster_ = nullptr;
};

TEST_F(PgOutage, EndedSessionsAreReplacedAndAReturningPlayerStaysThemselves) {
    auto [status, ann] = signin(http());
    ASSERT_EQ(status, 200);
    const std::string id = ann["playerId"], secret = ann["secret"];
    for (int round = 0; round < 3; ++round) {
        openSeveralReaders();
        ASSERT_GE(cluster_->terminateServerSessions(), 4);
        auto [again, back] = signin(*makeClient(), id, secret);
        ASSERT_EQ(again, 200) << back.dump();
        EXPECT_EQ(back["playerId"], id) << "round " << round;
        // Score reports go through the writer's connection, which was ended too.
        httplib::Headers h = {{"X-Player-Secret", secret}};
        auto r =
            http().Post("/games/score", h, Json{{"playerId", id}, {"score", 100 + round}}.dump(),
                        "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
    }
    EXPECT_EQ(store().playerCount(), 1);
    EXPECT_EQ(store().findPlayer(id)->best, 102);
}

// Clients keep signing in as returning players, reporting rising scores and counting while
// PostgreSQL restarts. Answers are 200 or, while the database is away, 503 (500 only for a write
// whose commit was cut off, which may or may not have happened); a sign-in never answers another
// player; and every acknowledged count and score is in the database afterwards.
TEST_F(PgOutage, ARestartUnderLoadLosesNoIdentityAndNoAcknowledgedWrite) {
    constexpr int kClients = 4;
    struct Client {
        std::string id, secret;
        std::int64_t ackedBest = 0, sentBest = 0;
        std::int64_t ackedCounts = 0, sentCounts = 0;
        std::map<int, int> statuses;
        int otherPlayer = 0, afterRestartOk = 0;
    };
    std::vector<Client> clients(kClients);
    for (auto& c : clients) {
        auto [status, p] = signin(http());
        ASSERT_EQ(status, 200);
        c.id = p["playerId"];
        c.secret = p["secret"];
    }
    std::atomic<bool> restarted{false};
    std::atomic<int> served{0};
    std::vector<std::thread> threads;
    for (auto& client : clients) {
        threads.emplace_back([&, c = &client] {
            auto http = makeClient();
            http->set_read_timeout(30, 0);
            const httplib::Headers secret = {{"X-Player-Secret", c->secret}};
            // Bounded: until well after the restart, or a fixed number of rounds.
            for (int i = 0; i < 3000 && c->afterRestartOk < 60; ++i) {
                const bool after = restarted;
                auto [s, p] = signin(*http, c->id, c->secret);
                ++c->statuses[s];
                if (s == 200 && p["playerId"] != c->id) ++c->otherPlayer;
                c->sentBest = i + 1;
                auto r = http->Post("/games/score", secret,
                                    Json{{"playerId", c->id}, {"score", i + 1}}.dump(),
                                    "application/json");
                const int scored = r ? r->status : -1;
                ++c->statuses[scored];
                if (scored == 200) c->ackedBest = i + 1;
                ++c->sentCounts;
                r = http->Post(kPatch.c_str(), kAuth, R"({"dau":1})", "application/json");
                const int counted = r ? r->status : -1;
                ++c->statuses[counted];
                if (counted == 200) ++c->ackedCounts;
                ++served;
                if (after && s == 200 && scored == 200 && counted == 200) ++c->afterRestartOk;
            }
        });
    }
    while (served < 40) std::this_thread::yield();
    ASSERT_TRUE(cluster_->restart());
    restarted = true;
    for (auto& t : threads) t.join();

    std::int64_t acked = 0, sent = 0;
    for (const auto& c : clients) {
        EXPECT_EQ(c.otherPlayer, 0) << "a returning sign-in answered another player";
        EXPECT_GE(c.afterRestartOk, 60) << "the server did not come back after the restart";
        for (const auto& [status, n] : c.statuses)
            EXPECT_TRUE(status == 200 || status == 503 || status == 500)
                << n << " answers " << status;
        const auto p = store().findPlayer(c.id);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->best);
        EXPECT_GE(*p->best, c.ackedBest);
        EXPECT_LE(*p->best, c.sentBest);
        acked += c.ackedCounts;
        sent += c.sentCounts;
    }
    EXPECT_EQ(store().playerCount(), kClients);
    std::int64_t stored = 0;
    for (const auto& t : store().counterTotals())
        if (t.key == kKey && t.name == "dau") stored = t.total;
    EXPECT_GE(stored, acked);
    EXPECT_LE(stored, sent);
}

}  // namespace
}  // namespace mirel::server::testing
