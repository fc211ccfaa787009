// Event loops answering later: an answer given from another thread reaches its connection at
// once, whether its loop sleeps or is busy with other connections; the loops' tick is set to a
// minute, so an answer left waiting for it would time the client out. And the default number of
// loops follows the cores this process may run on.
#include <gtest/gtest.h>
#include <sched.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/event_server.h"
#include "server/http_server.h"
#include "server_fixture.h"

namespace mirel::server::testing {
namespace {

// Answers each POST /later with its body, from a thread of its own, in the order they came.
class LaterServer {
public:
    explicit LaterServer(std::size_t loops) {
        Router router;
        router.postAsync("/later", 1024, [this](const HttpRequest& req, Respond respond) {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(req.body, std::move(respond));
            ready_.notify_one();
        });
        EventServerOptions o;
        o.threads = loops;
        o.tickMilliseconds = 60 * 1000;
        http_ = std::make_unique<EventServer>(o, std::move(router));
        std::string error;
        port_ = http_->bind(&error);
        EXPECT_GT(port_, 0) << error;
        serving_ = std::thread([this] { http_->run(); });
        answering_ = std::thread([this] { answer(); });
    }
    ~LaterServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        answering_.join();
        http_->stop();
        serving_.join();
    }
    int port() const { return port_; }

private:
    void answer() {
        std::unique_lock lock(mutex_);
        while (true) {
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            auto [body, respond] = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            HttpResponse res;
            res.body = std::move(body);
            respond(std::move(res));
            lock.lock();
        }
    }

    std::unique_ptr<EventServer> http_;
    int port_ = -1;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<std::string, Respond>> queue_;
    bool stopping_ = false;
    std::thread serving_, answering_;
};

std::string later(const std::string& body) {
    return "POST /later HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

TEST(HttpEventLoops, AnAnswerFromAnotherThreadWakesASleepingLoop) {
    LaterServer server(1);
    RawConnection c(server.port(), 10);
    // Between requests the loop has nothing to do and sleeps; the answers come after it has.
    for (int i = 0; i < 300; ++i) {
        const std::string body = "n" + std::to_string(i);
        ASSERT_TRUE(c.send(later(body)));
        const auto r = c.read();
        ASSERT_EQ(r.status, 200) << "request " << i << " was not answered in time";
        EXPECT_EQ(r.body, body);
    }
}

TEST(HttpEventLoops, AnswersReachBusyLoopsAndPipelinedRequestsInOrder) {
    LaterServer server(2);
    constexpr int kConnections = 8, kRequests = 40;
    std::vector<std::unique_ptr<RawConnection>> conns;
    for (int i = 0; i < kConnections; ++i) {
        conns.push_back(std::make_unique<RawConnection>(server.port(), 10));
        std::string all;
        for (int j = 0; j < kRequests; ++j)
            all += later(std::to_string(i) + "/" + std::to_string(j));
        ASSERT_TRUE(conns.back()->send(all));
    }
    for (int i = 0; i < kConnections; ++i) {
        for (int j = 0; j < kRequests; ++j) {
            const auto r = conns[static_cast<std::size_t>(i)]->read();
            ASSERT_EQ(r.status, 200) << "connection " << i << ", request " << j;
            EXPECT_EQ(r.body, std::to_string(i) + "/" + std::to_string(j));
        }
    }
}

TEST(HttpEventLoops, TheDefaultNumberFollowsTheCoresThisProcessMayUse) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    auto only = [&](std::size_t n) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &some);
        return ::sched_setaffinity(0, sizeof some, &some) == 0;
    };
    ASSERT_TRUE(only(1));
    EXPECT_EQ(defaultThreads(), 2u);  // never fewer than two: a handler may wait for a database
    if (cpus.size() >= 3) {
        ASSERT_TRUE(only(3));
        EXPECT_EQ(defaultThreads(), 3u);
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace mirel::server::testing
