// Whole files: the bounded read, and the durable write that replaces a file whole, with the
// mode asked for, never through a link placed at its temporary name, and leaving nothing behind.
// And the owned descriptor under both.
#include "base/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"

namespace fs = std::filesystem;

namespace base {
namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("mirel_base_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir_;
};

TEST_F(FileTest, DurableWriteReplacesWholeFilesAndLeavesNoTemporaries) {
    const fs::path file = dir_ / "state.json";
    ASSERT_TRUE(writeFileDurably(file, "old"));
    ASSERT_TRUE(writeFileDurably(file, std::string("new\0bytes", 9)));
    EXPECT_EQ(readFile(file, 1 << 20), std::string("new\0bytes", 9));

    std::string why;
    EXPECT_FALSE(writeFileDurably(dir_ / "no" / "such" / "folder", "x", &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    // A failure late in the steps (the name is a folder: the rename fails) says which step.
    fs::create_directory(dir_ / "taken");
    EXPECT_FALSE(writeFileDurably(dir_ / "taken", "x", &why));
    EXPECT_NE(why.find("taken: rename failed"), std::string::npos) << why;
    EXPECT_EQ(names(), (std::vector<std::string>{"state.json", "taken"}));
}

TEST_F(FileTest, DurableWriteGivesTheModeAndNeverWritesThroughAPlantedLink) {
    const mode_t oldMask = ::umask(022);
    const fs::path secret = dir_ / "token";
    ASSERT_TRUE(writeFileDurably(secret, "s3cr3t\n", nullptr, 0600));
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFileDurably(dir_ / "open", "x"));
    EXPECT_EQ(fs::status(dir_ / "open").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    ::umask(oldMask);

    // Links at the temporary names this process would use next, to a file that must stay as
    // it is: none is written through, and without a free name the write fails with the old
    // file in place.
    const fs::path victim = dir_ / "victim";
    std::ofstream(victim) << "keep";
    const std::string stem = secret.string() + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int n = 0; n < 1000; ++n) fs::create_symlink(victim, stem + std::to_string(n));
    std::string why;
    EXPECT_FALSE(writeFileDurably(secret, "new", &why));
    EXPECT_NE(why.find("no free temporary name"), std::string::npos) << why;
    EXPECT_EQ(readFile(victim, 100), "keep");
    EXPECT_EQ(readFile(secret, 100), "s3cr3t\n");
}

TEST_F(FileTest, WritesOfOneFileFromTwoThreadsEachLeaveAWholeFile) {
    const fs::path file = dir_ / "shared";
    const std::string a(200000, 'a'), b(200000, 'b');
    std::thread other([&] {
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(writeFileDurably(file, a));
    });
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(writeFileDurably(file, b));
    other.join();
    const auto text = readFile(file, 1 << 20);
    ASSERT_TRUE(text);
    EXPECT_TRUE(*text == a || *text == b);
    EXPECT_EQ(names(), (std::vector<std::string>{"shared"}));
}

TEST_F(FileTest, ReadSaysWhyAFileCannotBeHad) {
    std::ofstream(dir_ / "five") << "12345";
    struct Case {
        const char* what;
        fs::path path;
        std::size_t maxBytes;
        ReadFailure failure;
    };
    const Case cases[] = {
        {"a file within the bound", dir_ / "five", 5, ReadFailure::None},
        {"a byte over it", dir_ / "five", 4, ReadFailure::TooLarge},
        {"no such file", dir_ / "missing", 5, ReadFailure::Missing},
        {"a folder on its path that is a file", dir_ / "five" / "x", 5, ReadFailure::Missing},
        {"a folder", dir_, 5, ReadFailure::CannotOpen},
    };
    for (const Case& c : cases) {
        std::string why;
        ReadFailure failure = ReadFailure::ReadError;
        const auto text = readFile(c.path, c.maxBytes, &why, &failure);
        EXPECT_EQ(failure, c.failure) << c.what;
        EXPECT_EQ(text.has_value(), c.failure == ReadFailure::None) << c.what;
        if (!text) {
            EXPECT_EQ(why.rfind("cannot read " + c.path.string() + ": ", 0), 0u) << why;
        }
    }
    // What the size does not tell (a pipe) is held to the bound as it arrives. The write end
    // stays open: opening a pipe with no writer would wait for one.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    ASSERT_EQ(::write(writeEnd.get(), "123456", 6), 6);
    const fs::path pipe = "/proc/self/fd/" + std::to_string(readEnd.get());
    ReadFailure failure = ReadFailure::None;
    EXPECT_FALSE(readFile(pipe, 5, nullptr, &failure));
    EXPECT_EQ(failure, ReadFailure::TooLarge);
}

TEST(UniqueFd, ClosesOnceWhenItEndsOrIsReplacedAndNotWhenReleased) {
    auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
    int first = -1, second = -1;
    {
        UniqueFd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        first = a.get();
        ASSERT_TRUE(a);
        UniqueFd b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(b.get(), first);
        b = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));  // the first one closes
        second = b.get();
        EXPECT_FALSE(isOpen(first));
        EXPECT_TRUE(isOpen(second));
    }
    EXPECT_FALSE(isOpen(second));
    UniqueFd c(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int kept = c.release();
    EXPECT_FALSE(c);
    EXPECT_TRUE(isOpen(kept));
    EXPECT_TRUE(UniqueFd(kept).close());
    EXPECT_FALSE(isOpen(kept));
}

}  // namespace
}  // namespace base
