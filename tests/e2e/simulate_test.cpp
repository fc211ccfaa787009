// `mirel simulate` with the network on: the result screen's adverts come up over the table and
// seat 0's player closes them, so every game ends; and they change none of the figures or the
// event log of the seeded run played offline. The simulation benchmark reports a failed run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "driven.h"
#include "platform/core/json.h"

namespace {

namespace fs = std::filesystem;

using mirel::e2e::readText;
using mirel::e2e::runShell;

class SimulateOnline : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mirel-simulate-test-" + std::to_string(::getpid()) +
                                            "-" + std::to_string(GetParam()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(SimulateOnline, EndsEveryGameAndTheAdvertsChangeNoFigure) {
    // The app's own view of the machine's network decides whether adverts can come at all.
    {
        mirel::e2e::Driven probe(
            {MIREL_BINARY, "--headless", "--script", "-", "--data-dir", (dir_ / "probe").string()});
        if (!probe.send("state")["result"].value("network", false))
            GTEST_SKIP()
                << "this machine has no usable network interface, so no advert is ever shown";
    }
    const std::string players = std::to_string(GetParam());
    platform::Json figures[2];
    std::string logs[2];
    for (int online = 0; online < 2; ++online) {
        fs::path log = dir_ / (online ? "online.jsonl" : "offline.jsonl");
        std::string out;
        int rc = runShell(std::string(MIREL_BINARY) + " simulate --games 5 --players " + players +
                              " --seed 5 --log " + log.string() + (online ? "" : " --offline") +
                              " 2>/dev/null",
                          &out);
        ASSERT_EQ(rc, 0) << (online ? "online" : "offline") << ": " << out;
        auto j = platform::parseJson(out);
        ASSERT_TRUE(j && j->is_object()) << out;
        figures[online] = *j;
        logs[online] = readText(log.string());
    }
    EXPECT_GT(figures[1]["advertsClosed"].get<int>(), 0) << figures[1].dump();
    EXPECT_EQ(figures[0]["advertsClosed"], 0);
    for (const char* key : {"games", "wins", "losses", "draws", "averageBouts", "takesPerGame",
                            "throwInsPerGame", "averageGameSeconds"})
        EXPECT_EQ(figures[0][key], figures[1][key]) << key;
    EXPECT_FALSE(logs[0].empty());
    EXPECT_EQ(logs[0], logs[1]);
}

INSTANTIATE_TEST_SUITE_P(Seats, SimulateOnline, ::testing::Values(2, 4));

// A program that fails makes the benchmark fail with a message naming the run, never quietly.
TEST(SimulateBench, AFailedRunStopsItLoudly) {
    const fs::path script = fs::path(__FILE__).parent_path().parent_path().parent_path() / "bench" /
                            "simulate_bench.sh";
    ASSERT_TRUE(fs::exists(script)) << script;
    std::string out;
    int rc = runShell("bash " + script.string() + " /bin/false 3 2>&1", &out);
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find("FAILED: /bin/false simulate --games 3 --players 2"), std::string::npos)
        << out;
}

}  // namespace
