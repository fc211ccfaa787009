// The data folder under the faults a player meets: a second game or a tool that writes while a
// game runs on it (a real second process), a read-only folder and a full disk (real filesystems,
// mounted in a mount namespace of the test's own), and a megabyte-long name in the store.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "driven.h"
#include "platform/core/json.h"
#include "platform/core/prefs_store.h"
#include "platform/media/image.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using mirel::e2e::Driven;
using mirel::e2e::readText;
using mirel::e2e::runShell;
using platform::Json;

class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mirel-folder-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The game headless on `data`, its standard error kept in a file of the test's.
    std::vector<std::string> game(const fs::path& data) const {
        return {"/bin/sh", "-c",
                "exec " + std::string(MIREL_BINARY) +
                    " --headless --script - --offline --data-dir " + data.string() + " 2>" +
                    (dir_ / "stderr.txt").string()};
    }
    std::string stderrText() const { return readText((dir_ / "stderr.txt").string()); }
    // The tool on `data`: its exit code, standard output and error together in *out.
    int tool(const fs::path& data, const std::string& args, std::string* out = nullptr) const {
        return runShell(
            std::string(MIREL_BINARY) + " --data-dir " + data.string() + " " + args + " 2>&1", out);
    }

    // A tmpfs of `kib` KiB at `where`, seen by this process and the games it starts only. False
    // when this process may not mount (not root, or no mount namespaces here).
    bool mountTmpfs(const fs::path& where, int kib) {
        if (!privateMounts_) {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                why_ = std::string("cannot make a mount namespace: ") + std::strerror(errno);
                return false;
            }
            privateMounts_ = true;
        }
        fs::create_directories(where);
        const std::string size = "size=" + std::to_string(kib) + "k";
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, size.c_str()) != 0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return false;
        }
        mounts_.push_back(where);
        return true;
    }
    bool remountReadOnly(const fs::path& where) {
        return ::mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills the filesystem holding `where` to the last byte.
    static void fill(const fs::path& where) {
        std::ofstream f(where / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (f.write(block.data(), std::streamsize(block.size()))) {
        }
        std::ofstream g(where / "filler2", std::ios::binary);
        while (g.put('x')) {
        }
    }
    // The storage warning the game shows, if it showed one.
    static Json storageDialog(const Json& state) {
        for (const Json& d : state["dialogs"])
            if (d.value("title", "") == "Progress not saved") return d;
        return nullptr;
    }

    fs::path dir_;
    std::string why_;
    bool privateMounts_ = false;
    std::vector<fs::path> mounts_;
};

// A second game on a folder in use says so and stops; the tools that write are refused while
// the reading ones still read; the lock goes with the game, also when the game is killed.
TEST_F(DataFolder, OneGameAtATimeAndNoWritingToolWhileItRuns) {
    const fs::path data = dir_ / "d";
    ASSERT_EQ(tool(data, "prefs set music 0 --int"), 0);
    {
        Driven first(game(data));
        ASSERT_TRUE(first.ok("wait 1"));
        {
            Driven second(game(dir_ / "d"));
            EXPECT_NE(second.finish(), 0);
        }
        EXPECT_NE(stderrText().find("is in use by another running Mirel (process "),
                  std::string::npos)
            << stderrText();
        std::string out;
        for (const char* writing :
             {"prefs set music 1 --int", "prefs delete music", "consent reset"}) {
            SCOPED_TRACE(writing);
            EXPECT_EQ(tool(data, writing, &out), 2);
            EXPECT_NE(out.find("is in use by a running game"), std::string::npos) << out;
        }
        EXPECT_EQ(tool(data, "prefs get music", &out), 0);
        EXPECT_EQ(out, "0\n");
        EXPECT_TRUE(first.ok("quit"));
        EXPECT_EQ(first.finish(), 0);
    }
    EXPECT_EQ(tool(data, "prefs set music 1 --int"), 0);
    // Killed outright, the game leaves nothing that keeps the next one out.
    {
        Driven killed(game(data));
        ASSERT_TRUE(killed.ok("wait 1"));
        ::kill(killed.pid(), SIGKILL);
        killed.finish();
    }
    Driven next(game(data));
    EXPECT_TRUE(next.ok("wait 1"));
    EXPECT_TRUE(next.ok("quit"));
    EXPECT_EQ(next.finish(), 0);
}

// In a window, the second game says so in a message box, and ends, failing, once it is closed.
// The box is found by its title with xwininfo (xdotool does not match the title's UTF-8 form).
TEST_F(DataFolder, ASecondGameInAWindowSaysSoInAMessageBox) {
    using mirel::e2e::runCommand;
    if (runCommand("command -v xdotool").empty() || runCommand("command -v xwininfo").empty())
        GTEST_SKIP() << "xdotool or xwininfo is not installed";
    mirel::e2e::PrivateXServer x;
    if (x.display().empty())
        GTEST_SKIP() << "Xvfb cannot start here; the window path is not tested";
    const fs::path data = dir_ / "d";
    Driven first(game(data));
    ASSERT_TRUE(first.ok("wait 1"));
    Driven second(
        {MIREL_BINARY, "--offline", "--data-dir", data.string()},
        {"DISPLAY=" + x.display(), "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    const std::string search = "DISPLAY=" + x.display() +
                               " xwininfo -root -tree 2>/dev/null | grep '\"Mirel is already "
                               "running\"' | awk '{print $1}'";
    std::string box;
    ASSERT_TRUE(mirel::e2e::waitFor(30, [&] { return !(box = runCommand(search)).empty(); }))
        << "no message box";
    box = box.substr(0, box.find('\n'));
    runCommand("DISPLAY=" + x.display() + " xdotool key --window " + box + " Return 2>/dev/null");
    ASSERT_TRUE(mirel::e2e::waitFor(10, [&] { return runCommand(search).empty(); }))
        << "the message box stays";
    EXPECT_NE(second.finish(), 0);
    EXPECT_TRUE(first.ok("quit"));
}

// A store that cannot be read or written: a read-only folder holding one, and a fresh install on
// a full disk. The player is told once; no fresh install is counted, no starting keys given.
TEST_F(DataFolder, AStoreThatCannotBeUsedIsToldAndGivesNothingAway) {
    struct Case {
        const char* what;
        bool readOnly;
    };
    for (const Case c : {Case{"read-only folder", true}, Case{"full disk", false}}) {
        SCOPED_TRACE(c.what);
        const fs::path root = dir_ / (c.readOnly ? "ro" : "full");
        if (!mountTmpfs(root, 1024)) GTEST_SKIP() << why_;
        const fs::path data = root / "d";
        if (c.readOnly) {
            ASSERT_EQ(tool(data, "prefs set chip 777"), 0);
            ASSERT_TRUE(remountReadOnly(root));
        } else {
            fs::create_directories(data / "data");
            fs::create_directories(data / "cache");
            fill(root);
        }
        Driven app(game(data));
        ASSERT_TRUE(app.ok("wait 4"));
        const Json s = app.send("state")["result"];
        const Json told = storageDialog(s);
        ASSERT_TRUE(told.is_object()) << s["dialogs"].dump();
        EXPECT_NE(told["message"].get<std::string>().find("can be saved"), std::string::npos);
        EXPECT_EQ(s["dialogs"].size(), 1u);  // told once
        EXPECT_EQ(s["profile"]["chip"], 0);  // no starting keys over what could not be read
        EXPECT_EQ(s["liststr"], Json::array());
        EXPECT_TRUE(app.ok("press ok"));
        EXPECT_TRUE(app.ok("quit"));
        app.finish();
        EXPECT_NE(stderrText().find("this run's progress could not be saved"), std::string::npos);
    }
}

// The disk fills while the game runs: the next save fails, and the player is told, once.
TEST_F(DataFolder, ASaveThatFailsOnAFullDiskIsTold) {
    const fs::path root = dir_ / "full";
    if (!mountTmpfs(root, 2048)) GTEST_SKIP() << why_;
    const fs::path data = root / "d";
    Driven app(game(data));
    ASSERT_TRUE(app.ok("wait 4"));
    EXPECT_FALSE(storageDialog(app.send("state")["result"]).is_object());
    fill(root);
    // Going to the background saves everything; then the music setting, saved at once.
    ASSERT_TRUE(app.ok("pause"));
    ASSERT_TRUE(app.ok("resume"));
    ASSERT_TRUE(app.ok("wait 0.1"));
    Json s = app.send("state")["result"];
    const Json told = storageDialog(s);
    ASSERT_TRUE(told.is_object()) << s["log"].dump();
    EXPECT_NE(told["message"].get<std::string>().find("could not be saved"), std::string::npos);
    ASSERT_TRUE(app.ok("pause"));
    ASSERT_TRUE(app.ok("resume"));
    ASSERT_TRUE(app.ok("wait 0.1"));
    EXPECT_EQ(app.send("state")["result"]["dialogs"].size(), 1u);  // once
    EXPECT_TRUE(app.ok("quit"));
    app.finish();
    EXPECT_NE(stderrText().find("this run's progress could not be saved"), std::string::npos);
}

// Peak resident memory of a process (VmHWM), in MiB; -1 when it cannot be read.
long peakMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

// A megabyte of name in the store: the game starts, draws the lobby and the profile, and keeps
// the name it would have let the player type. The memory limit is generous (a sanitizer build
// takes several times what a release build does); bench/hostile_input_bench measures the figure.
TEST_F(DataFolder, AMegabyteOfNameIsDrawnAsTheNameItCanBe) {
    const fs::path data = dir_ / "d";
    {
        ASSERT_EQ(tool(data, "prefs list"), 0);
        platform::PrefsStore store;
        ASSERT_TRUE(store.open(data / "data" / "prefs.db"));
        store.setString("username", std::string(1u << 20, 'W'));
        ASSERT_TRUE(store.save());
    }
    Driven app(game(data));
    ASSERT_TRUE(app.ok("wait 4"));
    for (const char* shot : {"lobby.png", "profile.png"}) {
        if (std::string(shot) == "profile.png") {
            if (!app.send("state")["result"]["alerts"].empty()) {  // the sign-in invitation
                ASSERT_TRUE(app.ok("press gcancel"));
                ASSERT_TRUE(app.ok("wait 0.5"));
            }
            const Json pressed = app.send("press profile");
            ASSERT_TRUE(pressed.value("ok", false)) << pressed.dump();
            ASSERT_TRUE(app.ok("wait 1"));
        }
        ASSERT_TRUE(app.ok("screenshot " + (dir_ / shot).string()));
        auto picture = platform::Image::load((dir_ / shot).string());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), 1280);
    }
    const Json s = app.send("state")["result"];
    EXPECT_EQ(s["profile"]["username"], std::string(20, 'W'));
    const long peak = peakMiB(app.pid());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 1000) << "MiB at its peak";
    std::cout << "peak resident memory with a 1 MiB name: " << peak << " MiB\n";
    EXPECT_TRUE(app.ok("quit"));
    EXPECT_EQ(app.finish(), 0);
}

}  // namespace
