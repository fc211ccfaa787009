// A timed sequence awaiting a web request: it resumes on the main thread in the frame that
// delivers the reply, and a sequence destroyed meanwhile is never resumed.
#include "platform/core/web_request.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <optional>
#include <thread>

#include "../../loopback_server.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace {

using namespace platform;

class LoopbackServer {
public:
    LoopbackServer() {
        server_.set_keep_alive_max_count(1);
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content("late", "text/plain");
        });
        run_.emplace(server_);
    }
    std::string url(const std::string& path) const { return run_->url(path); }

private:
    httplib::Server server_;
    std::optional<mirel::testing::ServerThread> run_;  // after the server: stops it first
};

struct Fetcher : Component {
    HttpClient* client = nullptr;
    std::string url;
    std::string body;
    bool resumed = false;
    std::thread::id resumedOn;
    Sequence fetch() {
        HttpRequest req;
        req.url = url;
        HttpResponse r = co_await WebRequest(*client, req);
        resumed = true;
        resumedOn = std::this_thread::get_id();
        body = r.body;
    }
};

// Steps frames (polling the client as the app's frame hook does) until done or a real deadline.
template <class Done>
void pump(Engine& e, HttpClient& c, Done done, double seconds = 5) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
        c.poll();
        e.step(kFrameSeconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(WebRequestAwait, SequenceResumesWithTheReplyOnTheMainThread) {
    LoopbackServer server;
    HttpClient client;
    Engine e;
    auto& f = e.screenRoot().createChild("F").addComponent<Fetcher>();
    f.client = &client;
    f.url = server.url("/hello");
    f.startCoroutine(f.fetch());
    EXPECT_FALSE(f.resumed);
    pump(e, client, [&] { return f.resumed; });
    ASSERT_TRUE(f.resumed);
    EXPECT_EQ(f.body, "hi");
    EXPECT_EQ(f.resumedOn, std::this_thread::get_id());
}

TEST(WebRequestAwait, DestroyedSequenceIsNeverResumedAndItsRequestIsCancelled) {
    LoopbackServer server;
    HttpClient client;
    Engine e;
    Object& o = e.screenRoot().createChild("F");
    auto& f = o.addComponent<Fetcher>();
    f.client = &client;
    f.url = server.url("/slow");
    f.startCoroutine(f.fetch());
    EXPECT_EQ(client.inFlight(), 1u);
    destroy(o);
    e.step(kFrameSeconds);  // the object and its sequence go at the end of this frame
    EXPECT_EQ(client.inFlight(), 0u);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        client.poll();
        e.step(kFrameSeconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SUCCEED();  // under the sanitizers a resumed dead frame would have been reported
}

}  // namespace
