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

#include "platform/image.h"
#include "platform/json.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::vector<platform::Json> answers;
    std::string raw;
};

class HeadlessBinary : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mirel-e2e-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    RunResult run(const std::string& script, const std::string& extraArgs = "") {
        fs::path file = dir_ / "script.txt";
        std::ofstream(file) << script;
        std::string cmd = std::string(MIREL_BINARY) + " --headless --script " + file.string() + " --data-dir " +
                          (dir_ / "data").string() + " " + extraArgs + " 2>" + (dir_ / "stderr.txt").string();
        RunResult r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::string line;
        while (std::fgets(buf, sizeof buf, p)) {
            r.raw += buf;
            line += buf;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                if (auto j = platform::parseJson(line)) r.answers.push_back(*j);
                else ADD_FAILURE() << "not a JSON line: " << line;
                line.clear();
            }
        }
        int status = ::pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    int runTool(const std::string& args, std::string* out = nullptr) {
        std::string cmd = std::string(MIREL_BINARY) + " --data-dir " + (dir_ / "data").string() + " " + args +
                          " 2>/dev/null";
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[4096];
        std::string all;
        while (std::fgets(buf, sizeof buf, p)) all += buf;
        int status = ::pclose(p);
        if (out) *out = all;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    EXPECT_EQ(runTool("prefs set chip 42 --int"), 0);
    std::string out;
    EXPECT_EQ(runTool("prefs get username", &out), 0);
    EXPECT_EQ(out, "Mila\n");
    EXPECT_EQ(runTool("prefs list", &out), 0);
    EXPECT_NE(out.find("chip\tint\t42"), std::string::npos) << out;
    EXPECT_EQ(runTool("prefs set chip notanumber --int"), 1);
    EXPECT_EQ(runTool("prefs delete username"), 0);
    EXPECT_EQ(runTool("prefs get username"), 1);

    // The game sees what the tool stored.
    RunResult r = run("state\n");
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0]["result"]["prefs"]["chip"], 42);
}

}  // namespace
