// HTTP client against a loopback server started by the test: methods, bodies and headers,
// transport failures, time-outs, the size cap, cancellation and a main thread that never waits.
#include "platform/core/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/core/log.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Runs an httplib server on its own thread while the test body acts as the main thread and calls
// poll() to receive answers. The server thread and the test share mutex_, released_ and release_,
// which let TearDown wake a /slow handler that is still holding its answer back.
class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hi", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no", "text/plain");
        });
        // Joins two request headers and the body with bars, so one string comparison checks all
        // three.
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("X-Test") + "|" +
                                req.get_header_value("Content-Type") + "|" + req.body,
                            "text/plain");
        });
        // Holds the answer until TearDown sets release_, or for three seconds at most. The
        // predicate covers spurious wake-ups as well as a release that happens before the wait
        // begins. Tests use this path for a request that is still unanswered when they time out,
        // cancel or destroy the client.
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(3), [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(10000, 'b'), "application/octet-stream");
        });
        // One byte past the default cap, so a request that sets no cap of its own must be refused.
        server_.Get("/over-default", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(kDefaultMaxResponseBytes + 1, 'd'), "application/octet-stream");
        });
        // Chunked transfer carries no Content-Length, so the client can only notice the size by
        // counting what arrives. httplib calls the provider again with the number of bytes written
        // so far: ten chunks of 1000, then done() once the offset reaches 10000.
        server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= 10000) {
                                                     sink.done();
                                                 } else {
                                                     std::string chunk(1000, 'c');
                                                     sink.write(chunk.data(), chunk.size());
                                                 }
                                                 return true;
                                             });
        });
        // One request per connection: idle keep-alive connections would hold the server's few
        // worker threads while the client opens more.
        server_.set_keep_alive_max_count(1);
        // Binding before the thread starts means the port is known to the test at once, and a
        // failed bind ends SetUp before any thread exists.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // The wait for is_running() after this keeps stop() in TearDown from coming before the
        // server has started, when it would have nothing to stop and join() could hang.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
        // gtest calls TearDown even after SetUp fails, so this flag records whether there is a
        // capture to end.
        stderrCaptured_ = true;
        ::testing::internal::CaptureStderr();  // failures log warnings by design
    }

    // The order matters: handlers are released first, then the server is stopped, then its thread
    // is joined. Joining with a /slow handler still asleep would stretch the tear-down by up to
    // three seconds.
    void TearDown() override {
        {
            // The flag changes under the mutex so that a handler between testing the predicate and
            // going to sleep cannot miss the notification.
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        // The thread is not joinable when SetUp stopped at a failed bind; join() would throw then.
        if (thread_.joinable()) thread_.join();
        if (stderrCaptured_) ::testing::internal::GetCapturedStderr();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Polls until done() or the deadline; returns the longest single poll().
    static SteadyClock::duration pumpUntil(
        HttpClient& client, const std::function<bool()>& done,
        std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        auto deadline = SteadyClock::now() + limit;
        SteadyClock::duration longest{};
        // done() is tested first, so a condition that already holds costs no poll and gives a zero
        // duration. Running out of time is not reported here, so callers check their own result
        // afterwards.
        while (!done() && SteadyClock::now() < deadline) {
            auto start = SteadyClock::now();
            client.poll();
            // Only the poll() call is timed; the yield and the done() check stay out of the
            // figure.
            longest = std::max(longest, SteadyClock::now() - start);
            std::this_thread::yield();
        }
        return longest;
    }

    // Sends one request through a client of its own and pumps until the callback has stored a copy
    // of the response. An empty optional means no callback came within five seconds, so tests
    // assert on it before reading. By the time the callback has run, the client must no longer
    // count the request as in flight.
    std::optional<HttpResponse> fetch(HttpRequest request) {
        HttpClient client;
        std::optional<HttpResponse> result;
        client.send(std::move(request), [&](const HttpResponse& r) { result = r; });
        pumpUntil(client, [&] { return result.has_value(); });
        EXPECT_EQ(client.inFlight(), 0u);
        return result;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    bool stderrCaptured_ = false;
};

TEST_F(HttpClientTest, GetAndStatus) {
    auto ok = fetch({.url = url("/hello")});
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->success());
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "hi");
    EXPECT_GE(ok->seconds, 0.0);

    // A 404 is a complete answer, not a transport failure: transportOk holds and the body is kept,
    // yet success() is false.
    auto missing = fetch({.url = url("/missing")});
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->transportOk);
    EXPECT_FALSE(missing->success());
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "no");
}

TEST_F(HttpClientTest, PostSendsBodyAndHeaders) {
    std::string body = std::string("{\"a\":1}") + std::string(5000, 'x');  // past any 100-continue
    auto r = fetch({.method = "POST",
                    .url = url("/echo"),
                    .body = body,
                    .headers = {{"X-Test", "yes"}, {"Content-Type", "application/json"}}});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success());
    EXPECT_EQ(r->body, "yes|application/json|" + body);
}

// What `state` shows of every request: secrets masked in the address and the body, and how each
// request ended.
TEST_F(HttpClientTest, HistoryRecordsEveryRequestWithSecretsMasked) {
    // Registered before anything is sent and cleared at the end. The call names no client, so the
    // secret would otherwise stay registered for tests that follow.
    registerSecret("s3cretTok3n");
    HttpClient client;
    int done = 0;
    auto count = [&](const HttpResponse&) { ++done; };
    client.send({.url = url("/hello?token=s3cretTok3n")}, count);
    client.send({.url = url("/missing")}, count);
    client.send({.method = "POST", .url = url("/echo"), .body = R"({"token":"s3cretTok3n"})"}, count);
    // Expected to be refused at connection, which gives the history an entry that failed without
    // any HTTP status.
    client.send({.url = "http://127.0.0.1:1/refused"}, count);
    RequestId slow = client.send({.url = url("/slow")}, count);
    // A cancelled request gets no callback, which is why the pump waits for four completions while
    // the history holds five entries.
    client.cancel(slow);
    pumpUntil(client, [&] { return done == 4; });
    ASSERT_EQ(client.history().size(), 5u);
    // Entries stand in the order of sending, whatever order the answers came in, so the indexes
    // below match the send() calls above.
    const auto& h = client.history();
    EXPECT_EQ(h[0].url, url("/hello?token=***"));
    EXPECT_EQ(h[0].outcome, "ok");
    EXPECT_EQ(h[1].status, 404);
    EXPECT_EQ(h[1].outcome, "status");
    EXPECT_EQ(h[2].method, "POST");
    EXPECT_EQ(h[2].body, R"({"token":"***"})");
    // rfind with position 0 can match only at the very start, so this is a prefix test; the rest
    // of the message is left open.
    EXPECT_EQ(h[3].outcome.rfind("failed: ", 0), 0u) << h[3].outcome;
    EXPECT_EQ(h[4].outcome, "cancelled");
    clearSecrets();
}

TEST_F(HttpClientTest, TransportFailures) {
    // A port nobody listens on: bind one, then close it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel to choose a free one.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // getsockname() reads this as the buffer size and writes the real length back, so it has to be
    // set beforehand. The call replaces the zero port with the chosen one.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

    struct Case {
        const char* name;
        HttpRequest request;
        const char* error;  // empty: any message
    };
    // The 0.3 second limit runs out long before /slow answers. Both capped downloads are 10000
    // bytes against 4096: one announces its length, while the other crosses the cap during its
    // fifth chunk, at 5000 bytes.
    const Case cases[] = {
        {"refused", {.url = refusedUrl}, ""},
        {"time-out", {.url = url("/slow"), .totalTimeoutSeconds = 0.3}, ""},
        {"cap with length", {.url = url("/big"), .maxResponseBytes = 4096}, "response too large (over 4096 bytes)"},
        {"cap without length",
         {.url = url("/big-chunked"), .maxResponseBytes = 4096},
         "response too large (over 4096 bytes)"},
        {"not http", {.url = "file:///etc/hostname"}, ""},
        // A request that states no cap still has one.
        {"default cap", {.url = url("/over-default")}, "response too large (over 1048576 bytes)"},
    };
    for (const Case& c : cases) {
        auto start = SteadyClock::now();
        auto r = fetch(c.request);
        ASSERT_TRUE(r) << c.name;
        EXPECT_FALSE(r->transportOk) << c.name;
        EXPECT_FALSE(r->success()) << c.name;
        // What arrived before the failure is not handed over: a refused or cut-off download leaves
        // an empty body.
        EXPECT_TRUE(r->body.empty()) << c.name;
        EXPECT_FALSE(r->error.empty()) << c.name;
        // A first character of zero means an empty string, so only the cases that name a message
        // compare it.
        if (*c.error) {
            EXPECT_EQ(r->error, c.error) << c.name;
        }
        // Two seconds is less than the three /slow may take, so a client that sat out the server's
        // delay would fail here.
        EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(2)) << c.name;
    }
    // Under the cap the same downloads succeed.
    auto fits = fetch({.url = url("/big-chunked"), .maxResponseBytes = 10000});
    ASSERT_TRUE(fits);
    EXPECT_TRUE(fits->success());
    EXPECT_EQ(fits->body.size(), 10000u);
}

TEST_F(HttpClientTest, CancelledCallbackNeverRuns) {
    HttpClient client;
    bool cancelledRan = false;
    // Nothing polls between these sends and the cancels. Even if /hello has been answered by then,
    // its callback has not been delivered, and both requests still count as in flight.
    RequestId fast =
        client.send({.url = url("/hello")}, [&](const HttpResponse&) { cancelledRan = true; });
    RequestId slow =
        client.send({.url = url("/slow")}, [&](const HttpResponse&) { cancelledRan = true; });
    EXPECT_NE(fast, slow);
    EXPECT_EQ(client.inFlight(), 2u);
    client.cancel(fast);
    client.cancel(slow);
    client.cancel(12345);  // unknown: ignored
    EXPECT_EQ(client.inFlight(), 0u);

    // A later request completing proves the worker went past the cancelled ones.
    bool laterRan = false;
    client.send({.url = url("/hello")}, [&](const HttpResponse&) { laterRan = true; });
    pumpUntil(client, [&] { return laterRan; });
    EXPECT_TRUE(laterRan);
    EXPECT_FALSE(cancelledRan);
}

TEST_F(HttpClientTest, PollNeverWaitsForTheNetwork) {
    HttpClient client;
    int done = 0;
    for (int i = 0; i < 20; ++i) {
        // Even turns fetch the 10000-byte body and odd ones the two-byte body, ten of each, so
        // answers of different sizes overlap.
        client.send({.url = url(i % 2 ? "/hello" : "/big")}, [&](const HttpResponse& r) {
            EXPECT_TRUE(r.success());
            ++done;
        });
    }
    auto longest = pumpUntil(client, [&] { return done == 20; });
    EXPECT_EQ(done, 20);
    // Not a speed figure (bench/http_bench measures that): only that poll() never sits waiting
    // on sockets, which would take at least one round of the transfers it overlaps.
    EXPECT_LT(longest, std::chrono::milliseconds(50));
}

TEST_F(HttpClientTest, DestructorCancelsWithoutWaitingForTheServer) {
    bool ran = false;
    auto start = SteadyClock::now();
    {
        // The inner scope destroys the client while /slow is still pending. The clock is read
        // after the brace, so the time includes the destructor, and its one-second limit is well
        // below the server's three.
        HttpClient client;
        client.send({.url = url("/slow")}, [&](const HttpResponse&) { ran = true; });
        client.poll();
    }
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(1));
    // Checked after the client is gone, so a callback run from inside the destructor would be
    // caught as well.
    EXPECT_FALSE(ran);
}

// Certificates are always verified: a self-signed server fails unless its certificate is the
// request's trust anchor.
TEST(HttpsTest, UntrustedCertificateIsRefused) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that share a temporary directory from overwriting each
    // other's key and certificate.
    fs::path dir = fs::path(::testing::TempDir()) / ("mirel_tls_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The subjectAltName entry carries the IP address the client connects to, so the trusted
    // request can pass the host check as well as the chain check. -nodes leaves the key without a
    // passphrase, which lets the server load it unattended.
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl command unavailable";

    httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    // Asserted before the thread starts: returning from the test with a joinable std::thread would
    // terminate the program.
    ASSERT_TRUE(server.is_valid());
    server.Get("/x", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secure", "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    ::testing::internal::CaptureStderr();

    std::optional<HttpResponse> untrusted, trusted;
    {
        // Both requests go to the same address through one client, so the certificate accepted for
        // the second must not make the first one trusted.
        HttpClient client;
        const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/x";
        client.send({.url = url}, [&](const HttpResponse& r) { untrusted = r; });
        client.send({.url = url, .caFile = (dir / "cert.pem").string()},
                    [&](const HttpResponse& r) { trusted = r; });
        auto deadline = SteadyClock::now() + std::chrono::seconds(5);
        while ((!untrusted || !trusted) && SteadyClock::now() < deadline) {
            client.poll();
            std::this_thread::yield();
        }
    }  // the client closes its connections, so the server can stop at once
    server.stop();
    thread.join();
    ::testing::internal::GetCapturedStderr();
    fs::remove_all(dir);

    // These checks wait until the thread is joined and the capture ended, as a failed assertion
    // returns from the test at once.
    ASSERT_TRUE(untrusted && trusted);
    EXPECT_FALSE(untrusted->transportOk);
    EXPECT_TRUE(trusted->success()) << trusted->error;
    EXPECT_EQ(trusted->body, "secure");
}

}  // namespace
}  // namespace platform
