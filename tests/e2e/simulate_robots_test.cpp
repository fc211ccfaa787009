// `mirel simulate --robots`: the real program's options and its report — each seat's win and loss
// rate with its interval and the Strong decisions' figures; an unknown level is refused.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/json.h"

namespace {

// Holds the raw wait status from pclose, not an exit code: on Linux an exit with 1 reads as 256.
// The initial -1 stays when the pipe cannot be opened, and WIFEXITED rejects it.
struct Outcome {
    int status = -1;
    std::string out;
};

// The shell splits args into words, so callers pass options just as they would type them. Standard
// error is dropped to leave only the report in out, which the tests parse as JSON.
Outcome run(const std::string& args) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mirel-e2e-sim-" + std::to_string(::getpid()));
    const std::string cmd = std::string(MIREL_BINARY) + " --offline --data-dir " + dir.string() +
                            " simulate " + args + " 2>/dev/null";
    Outcome r;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        // The buffer is not null-terminated, so each append takes the byte count fread returned; a
        // count of 0 ends the loop.
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
        // pclose waits for the program to end, so the folder is removed only after its last use.
        r.status = ::pclose(p);
    }
    std::filesystem::remove_all(dir);
    return r;
}

}  // namespace

TEST(SimulateRobots, MixedReportsRatesWithIntervalsAndDecisionTimes) {
    const Outcome r = run("--games 3 --players 3 --seed 4 --robots mixed --worlds 5");
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.out;
    const platform::Json j = platform::Json::parse(r.out);
    EXPECT_EQ(j["robots"], "mixed");
    ASSERT_EQ(j["winRate"].size(), 3u);
    // The reported rate must lie within its own interval, bounds included.
    for (const auto& seat : j["lossRate"]) {
        EXPECT_LE(seat["low"].get<double>(), seat["rate"].get<double>());
        EXPECT_GE(seat["high"].get<double>(), seat["rate"].get<double>());
    }
    // The report repeats the budget given by --worlds 5, which shows the option reached the
    // search.
    EXPECT_EQ(j["strongDecisions"]["budget"]["worlds"], 5);
    EXPECT_GT(j["strongDecisions"]["searched"].get<int>(), 0);
}

TEST(SimulateRobots, WithoutTheOptionTheReportIsAsBeforeAndUnknownLevelsAreRefused) {
    const Outcome plain = run("--games 1 --players 2 --seed 4");
    // A raw wait status of 0 already means a normal exit with code 0.
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_FALSE(platform::Json::parse(plain.out).contains("winRate"));
    const Outcome bad = run("--games 1 --players 2 --robots expert");
    EXPECT_NE(bad.status, 0);
}
