// The script driver in-process: word splitting, answers for each kind of command, and the
// virtual clock's fast mode giving the same state as frame-by-frame stepping.
#include "app/script_driver.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../loopback_server.h"
#include "app/app.h"
#include "app_fixture.h"
#include "platform/core/engine.h"
#include "platform/core/http_client.h"
#include "platform/core/object.h"

namespace {

using mirel::ScriptDriver;

TEST(ScriptDriverWords, SplitsOnBlanksAndKeepsQuotedGroups) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"wait 1.5", {"wait", "1.5"}},
        {"  click   A/B  ", {"click", "A/B"}},
        {"type Panel/Name \"Mila Hart\"", {"type", "Panel/Name", "Mila Hart"}},
        {"type F \"say \\\"hi\\\"\"", {"type", "F", "say \"hi\""}},
        {"type F \"\"", {"type", "F", ""}},
    };
    for (auto& c : cases) EXPECT_EQ(ScriptDriver::tokenize(c.line), c.words) << c.line;
}

TEST(ScriptDriverWords, LinesAreReadAsTheDriverReadsThem) {
    struct Case {
        std::string line;
        std::vector<std::string> words;  // empty: nothing to run
    };
    const Case cases[] = {
        {"wait 1\r\n", {"wait", "1"}},
        {"   ", {}},
        {"\t# a comment \"with quotes", {}},
        {"press # not a comment here", {"press", "#", "not", "a", "comment", "here"}},
        {"type F \"unclosed \\", {"type", "F", "unclosed \\"}},
        {std::string("key \0x", 6), {"key", std::string("\0x", 2)}},
    };
    for (auto& c : cases) EXPECT_EQ(mirel::parseScriptLine(c.line), c.words) << c.line;
    EXPECT_EQ(mirel::scriptNumber("2.5"), 2.5);
    for (const char* bad : {"", "1e999", "nan", "inf", "2s", "0x"}) EXPECT_FALSE(mirel::scriptNumber(bad)) << bad;
}

class InProcessApp : public ::testing::Test {
protected:
    void open(bool fast) {
        app_.reset();
        std::filesystem::remove_all(dir_.path);
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 5);
        ASSERT_TRUE(app_);
        app_->fastMode = fast;
    }
    void TearDown() override { app_.reset(); }
    mirel::testing::ScratchDir dir_{"mirel-app"};
    std::unique_ptr<mirel::App> app_;
};

TEST_F(InProcessApp, FastAndFrameByFrameWaitsReachTheSameState) {
    // The same seeded table, once stepping every frame and once skipping idle frames.
    platform::Json states[2];
    for (int fast = 0; fast < 2; ++fast) {
        open(fast == 1);
        ScriptDriver d(*app_, false);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(d.execute("wait 3.2"));
        ASSERT_TRUE(d.execute("press play4"));
        ASSERT_TRUE(d.execute("wait 9.5"));
        testing::internal::GetCapturedStdout();
        platform::Json s = app_->stateJson();
        ASSERT_TRUE(s.contains("round"));
        states[fast] = s["round"];
    }
    EXPECT_EQ(states[0].dump(), states[1].dump());
}

// A web request runs in real time, so a wait may not outrun the wall clock while one is in
// flight; but the virtual time skipped before the request went out owes nothing.
TEST_F(InProcessApp, AWaitPacesToTheWallClockOnlyFromTheRequestOn) {
    using Clock = std::chrono::steady_clock;
    httplib::Server server;
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        res.set_header("Connection", "close");  // no kept-alive socket to hold up the stop
        res.set_content("late", "text/plain");
    });
    mirel::testing::ServerThread thread(server);
    open(true);
    mirel::App& app = *app_;
    app.advance(1);  // the start-up requests are answered (or refused) by now

    // Sent 3 s into a wait, answered 0.4 s later.
    struct Reply {
        double sentAt = -1, at = -1;
        std::string body;
    } reply;
    auto& clock = app.engine().clock();
    app.engine().scheduler().at(platform::TimeBase::Real, clock.realtime() + 3, [&] {
        reply.sentAt = clock.realtime();
        platform::HttpRequest req;
        req.url = thread.url("/slow");
        app.http().send(req, [&](const platform::HttpResponse& r) {
            reply.at = clock.realtime();
            reply.body = r.body;
        });
    });
    auto start = Clock::now();
    app.advance(5);
    double wall = std::chrono::duration<double>(Clock::now() - start).count();

    EXPECT_EQ(reply.body, "late");
    // The reply arrived in step with the wall clock.
    EXPECT_GE(reply.at - reply.sentAt, 0.4 - 1e-6);
    EXPECT_LT(wall, 1.6) << "the wait slept through the 3 s before the request";
}

TEST_F(InProcessApp, InactiveAndMissingTargetsAnswerErrors) {
    open(true);
    ScriptDriver d(*app_, true);
    testing::internal::CaptureStdout();
    d.execute("wait 3.2");
    testing::internal::GetCapturedStdout();
    app_->engine().findPath("Play4")->setActive(false);
    testing::internal::CaptureStdout();
    d.execute("click Play4");
    d.execute("press play4");
    d.execute("wait -1");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("object is inactive: Play4"), std::string::npos) << out;
    EXPECT_NE(out.find("no active interactable button with command word 'play4'"), std::string::npos) << out;
    EXPECT_NE(out.find("wait needs a positive time"), std::string::npos) << out;
    EXPECT_TRUE(d.failed());
}

}  // namespace
