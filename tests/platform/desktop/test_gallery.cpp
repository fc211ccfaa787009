// The desktop photo sources: the in-app path prompt, a chooser program started without a shell,
// and the camera that always reports a cancel.
#include "platform/desktop/gallery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/media/widgets.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
struct EnvVar {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
    // optional keeps "was not set" apart from "was set but empty", so the destructor knows whether
    // to restore or to unset.
    EnvVar(const char* n, const std::string& v) : name(n) {
        if (const char* old = std::getenv(n)) before = old;
        ::setenv(n, v.c_str(), 1);
    }
    ~EnvVar() {
        if (before)
            ::setenv(name, before->c_str(), 1);
        else
            ::unsetenv(name);
    }
    const char* name;
    std::optional<std::string> before;
};

// Gives each test a Gallery in an engine's overlay and a scratch folder whose bin subfolder can
// stand in for a PATH entry. The gallery component belongs to the engine's object tree, so
// gallery_ is a plain pointer that is valid as long as engine_ lives.
class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mirel-gallery-" + std::to_string(::getpid()));
        // Clears what an aborted earlier run with the same process id may have left, so that no
        // old chooser script is found.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        gallery_ = &engine_.overlayRoot().createChild("Gallery").addComponent<Gallery>();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Finds a button by its command word among those now under the gallery. It has to be asked
    // again for each prompt, as the prompt's objects go away when it closes, and it gives null
    // when there is no match.
    Button* button(const std::string& word) {
        std::vector<Button*> all;
        gallery_->object().getComponentsInChildren(all);
        for (Button* b : all)
            if (b->command == word) return b;
        return nullptr;
    }
    InputField* field() {
        Object* o = gallery_->object().find("Prompt/Panel/Path");
        return o ? o->getComponent<InputField>() : nullptr;
    }
    // A stand-in chooser program: records its arguments one per line, prints `answer`, exits `rc`.
    void fakeChooser(const std::string& name, const std::string& answer, int rc) {
        fs::path p = dir_ / "bin" / name;
        std::ofstream(p) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir_ / "args").string()
                         << "'\n"
                         << "printf '%s\\n' '" << answer << "'\nexit " << rc << "\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    // Steps frames until the answer comes (the chooser is a real process, so bounded by real time).
    bool runUntil(const bool& flag) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!flag && std::chrono::steady_clock::now() < until) engine_.step(kFrameSeconds);
        return flag;
    }

    Engine engine_;
    Gallery* gallery_ = nullptr;
    fs::path dir_;
};

TEST_F(GalleryTest, ThePromptAnswersWithTheTypedPathOrACancel) {
    // Fixes the home folder so that "~/" expands to a known path. The destructor puts the real one
    // back even if an ASSERT leaves the test early.
    EnvVar home("HOME", "/home/ana");
    gallery_->useDesktopChooser = false;
    struct Case {
        std::string typed, word, expected;
    };
    // The cases cover trimming of blanks around the path, expansion of "~/", and the rule that an
    // empty answer means cancel, whichever way it came about.
    const Case cases[] = {
        {"  /pics/me.png ", "ok", "/pics/me.png"},
        {"~/Pictures/me.png", "ok", "/home/ana/Pictures/me.png"},
        {"", "ok", ""},  // nothing typed counts as a cancel
        {"/pics/me.png", "cancel", ""},
        {"~/Pictures/me.png", "enter", "/home/ana/Pictures/me.png"},  // Enter in the field
    };
    for (const Case& c : cases) {
        int calls = 0;
        std::string got = "unset";
        gallery_->pickImage("Select a PNG image", "image/png", [&](const std::string& p) {
            ++calls;
            got = p;
        });
        ASSERT_TRUE(field()) << c.typed;
        EXPECT_TRUE(field()->focused());
        field()->setText(c.typed);
        if (c.word == "enter") {
            engine_.input().keyDown("return");
        } else {
            ASSERT_TRUE(button(c.word));
            button(c.word)->press();
        }
        engine_.step(kFrameSeconds);
        // Exactly one answer per pick: neither the button nor Enter may report twice, and stepping
        // the frame must not add another.
        EXPECT_EQ(calls, 1) << c.typed;
        EXPECT_EQ(got, c.expected) << c.typed;
        EXPECT_FALSE(gallery_->object().find("Prompt")) << "the prompt closes";
        EXPECT_EQ(gallery_->history().back().via, "prompt");
    }
}

TEST_F(GalleryTest, ASecondPickWhileOneIsOpenIsCancelledAtOnce) {
    gallery_->useDesktopChooser = false;
    std::string first = "unset", second = "unset";
    gallery_->pickImage("t", "image/png", [&](const std::string& p) { first = p; });
    gallery_->pickImage("t", "image/png", [&](const std::string& p) { second = p; });
    // The refused pick is answered inside its own pickImage call, before any frame is stepped, and
    // doesn't disturb the open prompt, which still delivers its path below.
    EXPECT_EQ(second, "");
    EXPECT_EQ(first, "unset");  // the first is still open
    field()->setText("/a.png");
    button("ok")->press();
    EXPECT_EQ(first, "/a.png");
}

TEST_F(GalleryTest, TheCameraReportsACancelOnTheNextFrame) {
    int calls = 0;
    std::string got = "unset";
    gallery_->takePicture(640, [&](const std::string& p) {
        ++calls;
        got = p;
    });
    // The callback must not run inside takePicture itself; the caller gets its answer from the
    // next step.
    EXPECT_EQ(calls, 0);
    engine_.step(kFrameSeconds);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, "");
}

TEST_F(GalleryTest, AChooserOnPathRunsWithoutAShellAndItsAnswerIsTheLine) {
    EnvVar path("PATH", "relative/bin:" + (dir_ / "bin").string() + ":/usr/bin:/bin");
    // A path with blanks and shell characters stays one line, untouched.
    fakeChooser("zenity", "/pics/my photo; $(x).png", 0);
    ASSERT_EQ(Gallery::findOnPath("zenity"), (dir_ / "bin" / "zenity").string());
    bool done = false;
    std::string got;
    gallery_->pickImage("Select a PNG image", "image/png", [&](const std::string& p) {
        got = p;
        done = true;
    });
    EXPECT_TRUE(gallery_->busy());
    ASSERT_TRUE(runUntil(done));
    EXPECT_EQ(got, "/pics/my photo; $(x).png");
    EXPECT_EQ(gallery_->history().back().via, "zenity");
    std::ifstream in(dir_ / "args");
    std::stringstream args;
    args << in.rdbuf();
    // Each argument arrived whole: the title with its blanks is one argument.
    EXPECT_EQ(
        args.str(),
        "--file-selection\n--title=Select a PNG image\n--file-filter=Pictures | *.png *.PNG\n");
}

TEST_F(GalleryTest, AChooserThatFailsOrIsClosedIsACancel) {
    // With only the scratch folder on PATH, zenity can't be found and kdialog is used. The script
    // still runs, since its first line names /bin/sh by full path.
    EnvVar path("PATH", (dir_ / "bin").string());
    // The program prints a usable path but exits with 1, so the test shows that the exit code
    // decides and the output is then ignored.
    fakeChooser("kdialog", "/pics/me.png", 1);
    bool done = false;
    std::string got = "unset";
    gallery_->pickImage("Select a PNG image", "image/png", [&](const std::string& p) {
        got = p;
        done = true;
    });
    ASSERT_TRUE(runUntil(done));
    EXPECT_EQ(got, "");
    EXPECT_EQ(gallery_->history().back().via, "kdialog");
}

// Three reasons to be passed over: a file without the execute bit, a folder that has the right
// name, and a name containing a slash.
TEST_F(GalleryTest, FindOnPathSkipsWhatCannotRun) {
    fs::path plain = dir_ / "bin" / "zenity";
    std::ofstream(plain) << "not executable\n";
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(dir_ / "bin2" / "zenity");  // a directory of that name
    EnvVar path("PATH", (dir_ / "bin").string() + ":" + (dir_ / "bin2").string());
    EXPECT_EQ(Gallery::findOnPath("zenity"), "");
    EXPECT_EQ(Gallery::findOnPath("../bin/zenity"), "");
}

}  // namespace
}  // namespace platform
