// Diagnostic log: secret masking in every form, the ring of recent lines, and that nothing
// reaches stdout (it carries the headless protocol).
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace platform {
namespace {

// The secrets, the ring of lines and its capacity belong to the logger, not to a test object, so
// they carry over from one test to the next unless they are reset here. The log level and the file
// sink are not reset; a test that changes them puts them back itself.
class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clearSecrets();
        clearRecentLogLines();
        setRecentLogCapacity(500);
    }
    void TearDown() override {
        clearSecrets();
        setRecentLogCapacity(500);
    }
};

TEST_F(LogTest, MasksSecretsInEveryForm) {
    // The slash, plus and space each change under percent-encoding, so the plain, upper-hex,
    // lower-hex and plus-for-space spellings of this one secret all differ.
    registerSecret("tok/en+1 x");
    registerSecret("");  // ignored: it would otherwise match everywhere
    struct Case {
        const char* text;
        const char* masked;
    };
    // Two secrets back to back give two masks, hence six asterisks, while a mere prefix of the
    // secret stays readable.
    const Case cases[] = {
        {"plain tok/en+1 x end", "plain *** end"},
        {"https://h/p?access_token=tok%2Fen%2B1%20x&v=2", "https://h/p?access_token=***&v=2"},
        {"lower tok%2fen%2b1%20x", "lower ***"},
        {"form tok%2Fen%2B1+x", "form ***"},
        {"twice tok/en+1 xtok/en+1 x", "twice ******"},
        {"nothing secret here", "nothing secret here"},
        {"partial tok/en+1", "partial tok/en+1"},
    };
    for (const Case& c : cases) EXPECT_EQ(maskSecrets(c.text), c.masked) << c.text;
}

TEST_F(LogTest, LinesAreMaskedAndNeverWrittenToStdout) {
    registerSecret("s3cr3t");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The secret arrives as a format argument, so masking has to cover the finished line and not
    // just the format string.
    logWarn("GET https://api.example/x?t={} failed", "s3cr3t");
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("[warn] GET https://api.example/x?t=*** failed"), std::string::npos) << err;
    EXPECT_EQ(err.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(recentLogLines(1),
              std::vector<std::string>{"[warn] GET https://api.example/x?t=*** failed"});
}

TEST_F(LogTest, RingKeepsInfoAndAboveAndDropsTheOldest) {
    // Four lines of info or above compete for three places, so "one" is pushed out; the debug line
    // takes no place.
    setRecentLogCapacity(3);
    ::testing::internal::CaptureStderr();
    logDebug("d");
    logInfo("one");
    logWarn("two");
    logError("three {}", 3);
    logInfo("four");
    ::testing::internal::GetCapturedStderr();
    // Asking for more lines than are held returns just those held, oldest first.
    EXPECT_EQ(recentLogLines(10),
              (std::vector<std::string>{"[warn] two", "[error] three 3", "[info] four"}));
    EXPECT_EQ(recentLogLines(1), std::vector<std::string>{"[info] four"});
    EXPECT_TRUE(recentLogLines(0).empty());

    registerSecret("four");  // registered late: readers of the ring still never see it
    EXPECT_EQ(recentLogLines(1), std::vector<std::string>{"[info] ***"});
}

TEST_F(LogTest, FileSinkGetsEveryLevelMasked) {
    auto path = std::filesystem::path(::testing::TempDir()) / "mirel_log_test.log";
    // The sink appends to an existing file, so text left by an earlier run could satisfy or break
    // the searches below.
    std::filesystem::remove(path);
    registerSecret("hunter2");
    ASSERT_TRUE(setLogFile(path));
    LogLevel before = logLevel();
    setLogLevel(LogLevel::Error);  // stderr quiet; the file still takes debug
    logDebug("pw=hunter2");
    setLogLevel(before);
    closeLogFile();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[debug] pw=***"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("hunter2"), std::string::npos);
    // The parent here is a regular file, so no folder can be made under it and opening must fail.
    EXPECT_FALSE(setLogFile(path / "not-a-folder" / "x.log"));
}

// The file carries on across runs but never passes 1 MiB: the full file becomes the one
// previous file kept, and the newest lines are always in the current one.
TEST_F(LogTest, TheFileStaysUnderOneMebibyteWithOnePreviousFileKept) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "mirel_log_rotation";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "mirel.log", previous = dir / "mirel.1.log";
    const std::uintmax_t kMiB = 1u << 20;
    const std::string filler(500, 'x');
    int n = 0;
    for (int run = 0; run < 3; ++run) {  // each run appends about 0.9 MiB
        ASSERT_TRUE(setLogFile(file));
        // The counter runs on across runs, so every line is unique and the last is number 5399.
        // Three runs write about 2.7 MiB, more than two files under 1 MiB can hold, so the oldest
        // lines must go.
        for (int i = 0; i < 1800; ++i) logDebug("line {} {}", n++, filler);
        closeLogFile();
        EXPECT_LT(fs::file_size(file), kMiB) << "run " << run;
    }
    ASSERT_TRUE(fs::exists(previous));
    EXPECT_LT(fs::file_size(previous), kMiB);
    // Together the files exceed the limit, so rotation did not simply throw the earlier lines
    // away.
    EXPECT_GT(fs::file_size(file) + fs::file_size(previous), kMiB);
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // The space after the number stops a longer number from matching.
    EXPECT_NE(text.str().find("line " + std::to_string(n - 1) + " "), std::string::npos);
    fs::remove_all(dir);
}

TEST_F(LogTest, ConcurrentWritersLoseNoLines) {
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        // The writer number is captured by value because the loop changes it while the threads
        // run.
        writers.emplace_back([w] {
            for (int i = 0; i < 100; ++i) logInfo("writer {} line {}", w, i);
        });
    }
    for (auto& t : writers) t.join();
    ::testing::internal::GetCapturedStderr();
    // The 400 lines fit the fixture's capacity of 500 and the request for 1000, so a lower count
    // means a lost line, not an evicted one.
    EXPECT_EQ(recentLogLines(1000).size(), 400u);
}

}  // namespace
}  // namespace platform
