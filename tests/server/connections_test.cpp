// Connections under the event loops: idle keep-alive connections hold no thread, a client that
// trickles its request is cut at the read time-out without delaying anyone, idle connections
// close at the keep-alive time-out and not before, connections past the limit are refused 503,
// and pipelined requests are answered in order. Time moves on the server's manual clock.
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <vector>

#include "server_fixture.h"

namespace mirel::server::testing {
namespace {

const std::string kLatest = "GET /app/latest HTTP/1.1\r\nHost: t\r\n\r\n";

class Connections : public SqliteServerTest {
protected:
    void configure(ServerOptions& o) override {
        o.threads = 1;  // one loop: any connection that held it would stop every other
        o.keepAliveSeconds = 30;
        o.readTimeoutSeconds = 5;
        o.maxConnections = 40;
    }
    int get(RawConnection& c) {
        if (!c.send(kLatest)) return -1;
        return c.read().status;
    }
    // Lets every loop take in what has arrived: a new connection is accepted by one loop and
    // handed to another, so twice.
    void settle() {
        server_->http().checkDeadlines();
        server_->http().checkDeadlines();
    }
};

TEST_F(Connections, IdleKeepAliveConnectionsHoldNoThread) {
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 33; ++i) {
        idle.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_EQ(get(*idle.back()), 200) << i;  // served once, then left open and idle
    }
    auto fresh = makeClient();
    fresh->set_read_timeout(5, 0);
    auto r = fresh->Get("/app/latest");
    ASSERT_TRUE(r) << "a new client waited behind idle connections";
    EXPECT_EQ(r->status, 200);
    for (auto& c : idle) EXPECT_EQ(get(*c), 200);  // every idle connection is still usable
}

TEST_F(Connections, ATricklingClientIsCutAtTheReadTimeOutWithoutDelayingOthers) {
    RawConnection trickler(port());
    ASSERT_TRUE(trickler.send("GET /app/latest HTTP/1.1\r\n"));
    settle();  // the request began now
    RawConnection other(port());
    const std::string header = "X-Slow: abcdefgh\r\n";
    for (char c : header) {
        ASSERT_TRUE(trickler.send(std::string(1, c)));
        clock_.advance(std::chrono::milliseconds(250));
        settle();
        EXPECT_EQ(get(other), 200);  // served in full between the trickler's bytes
    }
    // 18 bytes at 0.25 s each, 4.5 s: every byte arrived within the 5 s, yet the request is not
    // whole when they are up.
    clock_.advance(std::chrono::seconds(1));
    settle();
    const auto cut = trickler.read();
    EXPECT_EQ(cut.status, 408);
    EXPECT_TRUE(trickler.closedByServer());
    EXPECT_EQ(get(other), 200);
}

TEST_F(Connections, IdleConnectionsCloseAtTheKeepAliveTimeOutAndNotBefore) {
    RawConnection c(port());
    ASSERT_EQ(get(c), 200);
    clock_.advance(std::chrono::seconds(29));
    settle();
    ASSERT_EQ(get(c), 200);  // the request restarts the idle time
    clock_.advance(std::chrono::seconds(31));
    settle();
    EXPECT_TRUE(c.closedByServer());

    // A connection that never sends anything has the read time-out, not the keep-alive one.
    RawConnection silent(port());
    ASSERT_TRUE(silent.connected());
    settle();
    clock_.advance(std::chrono::seconds(6));
    settle();
    EXPECT_TRUE(silent.closedByServer());
}

TEST_F(Connections, ConnectionsPastTheLimitAreRefusedAndTheLimitFreesAgain) {
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 40; ++i) {
        open.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_EQ(get(*open.back()), 200) << i;
    }
    RawConnection extra(port());
    const auto refused = extra.read();  // answered without being asked
    EXPECT_EQ(refused.status, 503);
    EXPECT_TRUE(extra.closedByServer());
    open.pop_back();  // one client leaves
    settle();
    RawConnection next(port());
    EXPECT_EQ(get(next), 200);
}

TEST_F(Connections, PipelinedRequestsAreAnsweredInOrder) {
    RawConnection c(port());
    ASSERT_TRUE(c.send(kLatest + "GET /no/such/page HTTP/1.1\r\nHost: t\r\n\r\n" +
                       "HEAD /home/privacy HTTP/1.1\r\nHost: t\r\n\r\n" +
                       "GET /home/privacy HTTP/1.1\r\nHost: t\r\n\r\n"));
    EXPECT_EQ(c.read().status, 200);
    EXPECT_EQ(c.read().status, 404);
    const auto head = c.read(/*head=*/true);  // no body, but the length it would have
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), "20");
    // Had HEAD sent a body, this would read those bytes instead.
    const auto page = c.read();
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<html>privacy</html>");
}

// A client that asks to be told before it sends its body hears "100 Continue" for a body within
// the limit, and the refusal at once for one over it.
TEST_F(Connections, ExpectContinueIsAnsweredBeforeTheBody) {
    const std::string body = R"({"keyword":"alpha","gameName":"mirel","token":")" + kToken + "\"}";
    RawConnection c(port());
    ASSERT_TRUE(
        c.send("POST /TrackMGOG HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n"));
    EXPECT_EQ(c.read().status, 100);
    ASSERT_TRUE(c.send(body));
    EXPECT_EQ(c.read().status, 200);

    RawConnection big(port());
    ASSERT_TRUE(
        big.send("POST /TrackMGOG HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: "
                 "20000\r\n\r\n"));
    EXPECT_EQ(big.read().status, 413);
    EXPECT_EQ(store().tapCount(), 1);
}

// The server's log lines while a test runs, from before its server starts until after it stops.
class CapturedLog {
public:
    CapturedLog() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000)) {
        previous_ = spdlog::default_logger();
        auto logger = std::make_shared<spdlog::logger>("captured", sink_);
        logger->set_level(spdlog::level::info);
        spdlog::set_default_logger(logger);
    }
    ~CapturedLog() { spdlog::set_default_logger(previous_); }
    std::vector<std::string> lines(const std::string& containing) const {
        std::vector<std::string> out;
        for (auto& l : sink_->last_formatted())
            if (l.find(containing) != std::string::npos) out.push_back(l);
        return out;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

// One client address may hold a few connections, so that one client reopening sockets cannot
// take every connection there is: counted by the peer, or behind the trusted load balancer by the
// client it names; the balancer itself is held only to the overall limit.
class PerAddress : public ::testing::Test, public ServerHarness {
protected:
    void SetUp() override {
        startServer(StoreKind::SQLite, [](ServerOptions& o) {
            o.threads = 1;
            o.maxConnections = 40;
            o.maxConnectionsPerAddress = 3;
            o.trustedProxies = {"127.0.0.1"};
        });
    }
    void TearDown() override { stopServer(); }
    void settle() {
        server_->http().checkDeadlines();
        server_->http().checkDeadlines();
    }
    // A request on c, from the client forwardedFor names when given; the status.
    static int get(RawConnection& c, const std::string& forwardedFor = "") {
        const std::string xff =
            forwardedFor.empty() ? "" : "X-Forwarded-For: " + forwardedFor + "\r\n";
        if (!c.send("GET /app/latest HTTP/1.1\r\nHost: t\r\n" + xff + "\r\n")) return -1;
        return c.read().status;
    }
    CapturedLog log_;  // before the server: it logs from its first line
};

TEST_F(PerAddress, OneClientHoldsAtMostItsShareOfTheConnections) {
    std::vector<std::unique_ptr<RawConnection>> mine;
    for (int i = 0; i < 3; ++i) {
        mine.push_back(std::make_unique<RawConnection>(port(), 20, "127.0.0.2"));
        ASSERT_EQ(get(*mine.back()), 200) << i;
    }
    RawConnection fourth(port(), 20, "127.0.0.2");
    EXPECT_EQ(fourth.read().status, 503);  // answered without being asked
    EXPECT_TRUE(fourth.closedByServer());
    RawConnection other(port(), 20, "127.0.0.3");
    EXPECT_EQ(get(other), 200);  // another client is not held up

    mine.pop_back();  // one leaves: its place is free again
    settle();
    RawConnection again(port(), 20, "127.0.0.2");
    EXPECT_EQ(get(again), 200);

    // Behind the load balancer each client it names has the same share; the balancer's own
    // connections count against nobody.
    std::vector<std::unique_ptr<RawConnection>> proxied;
    for (int i = 0; i < 3; ++i) {
        proxied.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_EQ(get(*proxied.back(), "198.51.100.1, 203.0.113.7"), 200) << i;
    }
    RawConnection over(port());
    EXPECT_EQ(get(over, "203.0.113.7"), 503);
    EXPECT_TRUE(over.closedByServer());
    for (int i = 0; i < 5; ++i) {
        proxied.push_back(std::make_unique<RawConnection>(port()));
        EXPECT_EQ(get(*proxied.back(), i % 2 ? "" : "203.0.113.8"), 200) << i;
    }
    // A connection follows the client of its latest request.
    EXPECT_EQ(get(*proxied[0], "203.0.113.9"), 200);
    RawConnection freed(port());
    EXPECT_EQ(get(freed, "203.0.113.7"), 200);
}

// Every refusal is told in the log: the first at once, those that follow within 10 s together
// once the 10 s are up, even when no further refusal comes to carry them.
TEST_F(PerAddress, TheLogCountsEveryRefusal) {
    std::vector<std::unique_ptr<RawConnection>> mine;
    for (int i = 0; i < 3; ++i) {
        mine.push_back(std::make_unique<RawConnection>(port(), 20, "127.0.0.2"));
        ASSERT_EQ(get(*mine.back()), 200);
    }
    for (int i = 0; i < 3; ++i) {
        RawConnection refused(port(), 20, "127.0.0.2");
        ASSERT_EQ(refused.read().status, 503);
    }
    settle();
    const std::string what = "connection(s) refused";
    ASSERT_EQ(log_.lines(what).size(), 1u);
    EXPECT_NE(log_.lines(what)[0].find("1 connection(s) refused: 0 at the limit of 40 open "
                                       "connections, 1 at the limit of 3 per client address"),
              std::string::npos)
        << log_.lines(what)[0];
    clock_.advance(std::chrono::seconds(11));
    settle();
    ASSERT_EQ(log_.lines(what).size(), 2u);
    EXPECT_NE(log_.lines(what)[1].find("2 connection(s) refused"), std::string::npos)
        << log_.lines(what)[1];
}

}  // namespace
}  // namespace mirel::server::testing
