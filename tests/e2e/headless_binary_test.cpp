// The real mirel binary driven through its script driver over a pipe: the first screen's
// button, a screenshot that decodes at 1280x720, state and tree answers, error exits, and the
// preference tool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driven.h"
#include "platform/core/json.h"
#include "platform/media/image.h"

namespace {

namespace fs = std::filesystem;
using mirel::e2e::runShell;

// Each test writes a command script into a folder of its own, runs the whole program on it as a
// child process, and judges that run by its exit code and the JSON lines it printed. run() takes
// the script path: file, shell command, pipe, then one parsed answer per output line. runTool()
// takes the subcommand path and hands back an exit code and plain text. Both name the same data
// folder, so what one call stores the next one reads, and the order of calls inside a test
// matters.
struct RunResult {
    int exitCode = -1;
    std::vector<platform::Json> answers;
    std::string raw;
};

class HeadlessBinary : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test processes running at the same time; the test name
        // separates the tests within one process.
        dir_ = fs::temp_directory_path() / ("mirel-e2e-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an earlier run could otherwise bring
        // stored preferences into this test.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    RunResult run(const std::string& script, const std::string& extraArgs = "") {
        fs::path file = dir_ / "script.txt";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the shell starts the program. A second run() in the same test replaces
        // the script.
        std::ofstream(file) << script;
        std::string cmd = std::string(MIREL_BINARY) + " --headless --script " + file.string() + " --data-dir " +
                          (dir_ / "data").string() + " " + extraArgs + " 2>" + (dir_ / "stderr.txt").string();
        RunResult r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::string line;
        // fgets returns at most 4095 characters, so a long answer comes in pieces: one of 10000
        // characters takes three reads. `line` collects them and is parsed only once its newline
        // has arrived.
        while (std::fgets(buf, sizeof buf, p)) {
            r.raw += buf;
            line += buf;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                // A line that does not parse fails the test but does not end the loop, so the pipe
                // is still read to its end and later answers are kept.
                if (auto j = platform::parseJson(line)) r.answers.push_back(*j);
                else ADD_FAILURE() << "not a JSON line: " << line;
                line.clear();
            }
        }
        int status = ::pclose(p);
        // An exit code can be read only after a normal exit; any other ending gives -1, which no
        // exit code (0 to 255) can equal.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    // Standard error is dropped so that `out` holds standard output alone and can be compared
    // exactly. runShell replaces the text in `out`, so one string can serve several calls.
    int runTool(const std::string& args, std::string* out = nullptr) {
        return runShell(std::string(MIREL_BINARY) + " --data-dir " + (dir_ / "data").string() + " " + args +
                            " 2>/dev/null",
                        out);
    }

    fs::path dir_;
};

TEST_F(HeadlessBinary, ClicksTheFirstButtonAndTakesAScreenshot) {
    fs::path shot = dir_ / "shot.png";
    RunResult r = run("state\n"
                      "wait 3.2\n"
                      "press play2\n"
                      "wait 2\n"
                      "screenshot " + shot.string() + "\n"
                      "state\n"
                      "key f12\n"
                      "tree Overlay\n"
                      "press close\n"
                      "quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.raw;
    // Answers are matched to script lines by position, so the count must hold before any index is
    // used: 0 is the first state, 2 is `press play2`, 5 is the second state, 7 the tree and 8
    // `press close`.
    ASSERT_EQ(r.answers.size(), 10u) << r.raw;
    for (auto& a : r.answers) EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    EXPECT_EQ(r.answers[0]["result"]["screen"], "Splash");
    EXPECT_EQ(r.answers[2]["result"]["target"], "Play2");
    EXPECT_EQ(r.answers[5]["result"]["screen"], "Play");
    EXPECT_EQ(r.answers[5]["result"]["chip"], 49);  // the table's entry key
    // The log viewer opens in the overlay layer and closes with its button.
    EXPECT_EQ(r.answers[7]["result"]["children"][0]["name"], "LogViewer") << r.answers[7].dump();
    EXPECT_EQ(r.answers[8]["result"]["target"], "Overlay/LogViewer/Close");

    std::string err;
    auto img = platform::Image::load(shot.string(), &err);
    ASSERT_TRUE(img) << err;
    EXPECT_EQ(img->width(), 1280);
    EXPECT_EQ(img->height(), 720);
}

TEST_F(HeadlessBinary, ACommandThatCannotActStopsTheRunWithAnError) {
    RunResult r = run("click NoSuchObject\nstate\n");
    EXPECT_NE(r.exitCode, 0);
    // Two lines went in and one answer came out: the failed click ended the run before `state` was
    // reached.
    ASSERT_EQ(r.answers.size(), 1u) << r.raw;
    EXPECT_FALSE(r.answers[0]["ok"].get<bool>());
    EXPECT_NE(r.answers[0]["error"].get<std::string>().find("NoSuchObject"), std::string::npos);

    // --keep-going answers every line and still exits non-zero.
    RunResult k = run("press nosuchword\nbogus\nstate\n", "--keep-going");
    EXPECT_NE(k.exitCode, 0);
    ASSERT_EQ(k.answers.size(), 3u) << k.raw;
    EXPECT_FALSE(k.answers[0]["ok"].get<bool>());
    EXPECT_FALSE(k.answers[1]["ok"].get<bool>());
    EXPECT_TRUE(k.answers[2]["ok"].get<bool>());
}

TEST_F(HeadlessBinary, PrefsToolRoundTrips) {
    EXPECT_EQ(runTool("prefs set username Mila"), 0);
    EXPECT_EQ(runTool("prefs set soloGameWon 42 --int"), 0);
    std::string out;
    EXPECT_EQ(runTool("prefs get username", &out), 0);
    EXPECT_EQ(out, "Mila\n");
    EXPECT_EQ(runTool("prefs list", &out), 0);
    // A row of the list is name, type and value with tabs between them, so this checks the stored
    // type as well as the number.
    EXPECT_NE(out.find("soloGameWon\tint\t42"), std::string::npos) << out;
    // The refused value must leave the old one in place; the state read at the end of this test
    // still expects 42.
    EXPECT_EQ(runTool("prefs set soloGameWon notanumber --int"), 1);
    EXPECT_EQ(runTool("prefs delete username"), 0);
    EXPECT_EQ(runTool("prefs get username"), 1);

    // The game sees what the tool stored.
    RunResult r = run("state\n");
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0]["result"]["prefs"]["soloGameWon"], 42);
    EXPECT_EQ(r.answers[0]["result"]["statistics"]["soloGameWon"], 42);
}

// Key counts are decimal text: as an integer the game would read its default and overwrite the
// value at quit, so the tool refuses --int for them and the stored text stays.
TEST_F(HeadlessBinary, PrefsToolRefusesIntegersForKeysTheGameKeepsAsText) {
    ASSERT_EQ(runTool("prefs set chip 5000"), 0);
    std::string err;
    // runTool() throws standard error away, so the shell is called directly. The order of the
    // redirections matters: standard error is first pointed at the pipe, then standard output
    // alone goes to /dev/null. The other way round, both would be lost.
    EXPECT_EQ(runShell(std::string(MIREL_BINARY) + " --data-dir " + (dir_ / "data").string() +
                           " prefs set chip 7 --int 2>&1 >/dev/null",
                       &err),
              1);
    EXPECT_NE(err.find("stores chip as text"), std::string::npos) << err;
    // This key was never stored, so the refusal depends on the key itself and not on an existing
    // text value. The list below must show that no row was created.
    EXPECT_EQ(runTool("prefs set highestChip 9 --int"), 1);
    std::string out;
    EXPECT_EQ(runTool("prefs list", &out), 0);
    EXPECT_NE(out.find("chip\ttext\t5000"), std::string::npos) << out;
    EXPECT_EQ(out.find("highestChip"), std::string::npos) << out;

    RunResult r = run("state\n");
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0]["result"]["chip"], 5000);
}

// The common options work before or after the subcommand words, as the README writes them.
TEST_F(HeadlessBinary, CommonOptionsGoBeforeOrAfterTheSubcommand) {
    const std::string d = (dir_ / "data").string();
    struct Case {
        std::string args;
        std::string expected;  // in the standard output
    };
    // The rows run in order on one folder: the first stores the name that the next four read back,
    // and the consent row relies on nothing having answered that question before.
    const Case cases[] = {
        {"prefs set username Ada --data-dir " + d, ""},
        {"prefs get username --data-dir " + d, "Ada\n"},
        {"prefs --data-dir " + d + " get username", "Ada\n"},
        {"--data-dir " + d + " prefs get username", "Ada\n"},
        {"prefs list --data-dir " + d + " --offline --seed 3", "username\ttext\tAda"},
        {"consent reset --data-dir " + d, "consent: no answer was stored"},
        {"simulate --games 1 --players 2 --data-dir " + d + " --offline --seed 7", "\"seed\":7"},
        {"--seed 8 simulate --games 1 --players 2 --data-dir " + d + " --offline", "\"seed\":8"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(runShell(std::string(MIREL_BINARY) + " " + c.args + " 2>&1", &out), 0) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.args << "\n" << out;
    }
    // The simulated games were played on that folder's profile.
    std::string out;
    // Two rows above simulate one game each, with seeds 7 and 8, so the profile counts 2.
    EXPECT_EQ(runTool("prefs get soloGamePlay", &out), 0);
    EXPECT_EQ(out, "2\n");
}

}  // namespace
