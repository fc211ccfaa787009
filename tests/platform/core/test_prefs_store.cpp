// Preference store: values survive a reopen only through save(), a damaged or unusable file (or
// one whose table has another shape) is left untouched while the store runs on defaults, rows of
// other kinds read as missing, and a process that dies without closing leaves the last saved
// values.
#include "platform/core/prefs_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int linesMentioning(const std::string& text) {
    auto lines = recentLogLines(500);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("mirel_prefs_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ / "prefs.db";
        clearRecentLogLines();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    fs::path path_;
};

TEST_F(PrefsStoreTest, SavedValuesSurviveReopenWithTheirKinds) {
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(path_));
        EXPECT_TRUE(store.isPersistent());
        store.setInt("music", 1);
        store.setInt("chip", -2147483647 - 1);
        store.setInt64("big", 5000000000LL);
        store.setString("username", "Guest 'x'; DROP TABLE prefs; --");
        store.setString("gone", "soon");
        store.setInt("kind", 3);
        store.setString("kind", "now text");
        ASSERT_TRUE(store.save());
        store.deleteKey("gone");
        ASSERT_TRUE(store.save());
    }
    PrefsStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.getInt("music"), 1);
    EXPECT_EQ(store.getInt("chip"), -2147483647 - 1);
    EXPECT_EQ(store.getInt64("big"), 5000000000LL);
    EXPECT_EQ(store.getInt("big", 9), 9);  // beyond 32 bits reads as the default
    EXPECT_EQ(store.getString("username"), "Guest 'x'; DROP TABLE prefs; --");
    EXPECT_FALSE(store.hasKey("gone"));
    EXPECT_EQ(store.getString("gone", "def"), "def");
    // The other kind reads as the default.
    EXPECT_EQ(store.getString("kind"), "now text");
    EXPECT_EQ(store.getInt("kind", -1), -1);
    EXPECT_EQ(store.getString("music", "def"), "def");

    auto entries = store.list();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].key, "big");
    EXPECT_EQ(entries[2].key, "kind");
    EXPECT_EQ(entries[2].kind, PrefsStore::Kind::Text);
    EXPECT_EQ(entries[3].key, "music");
    EXPECT_EQ(entries[3].kind, PrefsStore::Kind::Int);
    EXPECT_EQ(entries[3].valueText(), "1");
}

TEST_F(PrefsStoreTest, OnlySaveReachesTheDisk) {
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(path_));
        store.setInt("kept", 1);
        store.setInt("other", 2);
        ASSERT_TRUE(store.save());
        store.setInt("kept", 99);
        store.setString("unsaved", "x");
        store.deleteKey("other");
        EXPECT_TRUE(store.hasUnsavedChanges());
        EXPECT_EQ(store.getInt("kept"), 99);  // reads see staged values at once
    }
    PrefsStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.getInt("kept"), 1);
    EXPECT_EQ(store.getInt("other"), 2);
    EXPECT_FALSE(store.hasKey("unsaved"));

    store.deleteAll();
    store.setInt("after", 7);
    ASSERT_TRUE(store.save());
    PrefsStore again;
    ASSERT_TRUE(again.open(path_));
    ASSERT_EQ(again.list().size(), 1u);
    EXPECT_EQ(again.getInt("after"), 7);
}

// A scratch store (a simulation's throw-away folder) answers its own run from memory and
// leaves the file as it found it, whatever it saved: the run's keys and statistics behave as
// they would on a real store, without a disk write per game.
TEST_F(PrefsStoreTest, AScratchStoreKeepsItsRunInMemoryAndWritesNothing) {
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(path_));
        store.setInt("before", 1);
        ASSERT_TRUE(store.save());
    }
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(path_, PrefsStore::Durability::Scratch));
        EXPECT_TRUE(store.isPersistent());
        EXPECT_EQ(store.getInt("before"), 1);
        store.setInt("chip", 12);
        store.deleteKey("before");
        EXPECT_TRUE(store.save());
        EXPECT_FALSE(store.hasUnsavedChanges());
        EXPECT_TRUE(store.problem().empty());
        EXPECT_EQ(store.getInt("chip"), 12);
        EXPECT_FALSE(store.hasKey("before"));
    }
    PrefsStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.getInt("before"), 1);
    EXPECT_FALSE(store.hasKey("chip"));
}

TEST_F(PrefsStoreTest, CorruptFileIsLeftAloneAndReportedOnce) {
    const std::string garbage = "this is not a database\x01\x02\x03 but it is the user's file";
    std::string bytes = garbage;
    while (bytes.size() < 8192) bytes += garbage;
    { std::ofstream(path_, std::ios::binary) << bytes; }

    ::testing::internal::CaptureStderr();
    PrefsStore store;
    EXPECT_FALSE(store.open(path_));
    EXPECT_FALSE(store.isPersistent());
    EXPECT_EQ(store.getInt("music", 5), 5);
    store.setInt("music", 1);  // works in memory for this run
    EXPECT_EQ(store.getInt("music"), 1);
    EXPECT_TRUE(store.save());
    store.close();
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(linesMentioning(path_.string()), 1);
    EXPECT_EQ(readBytes(path_), bytes);
    EXPECT_FALSE(fs::exists(dir_ / "prefs.db-wal"));
}

// The store holds the games-service player secret: under the usual umask its file and SQLite's
// -wal and -shm files are the user's alone from their creation, and an older world-readable
// file is closed to others without a byte of it changing.
TEST_F(PrefsStoreTest, TheFilesArePrivateToTheUser) {
    const mode_t oldMask = ::umask(022);
    auto modeOf = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(path_));
        store.setString("gamesPlayerSecret", "s");
        ASSERT_TRUE(store.save());
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::path p = path_;
            p += suffix;
            ASSERT_TRUE(fs::exists(p)) << p;
            EXPECT_EQ(modeOf(p), fs::perms::owner_read | fs::perms::owner_write) << p;
        }
    }
    fs::path old = dir_ / "old.db";
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(old));
        store.setInt("k", 1);
        ASSERT_TRUE(store.save());
    }
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
    const std::string bytes = readBytes(old);
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(old));
        EXPECT_EQ(store.getInt("k"), 1);
    }
    EXPECT_EQ(modeOf(old), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readBytes(old), bytes);
    ::umask(oldMask);
}

// Runs SQL on a database file as another program would (default journal, its own handle).
void runSql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST_F(PrefsStoreTest, ATableOfAnotherShapeIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        const char* sql;
        const char* reason;
    };
    const Case cases[] = {
        // Every save failed on this one, with the reason "not an error".
        {"no primary key",
         "CREATE TABLE prefs (key TEXT NOT NULL, kind TEXT NOT NULL, value NOT NULL)",
         "no primary key on key"},
        {"other columns", "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind TEXT, val)",
         "the columns (key, kind, val), not (key, kind, value)"},
        {"a column more", "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind TEXT, value, extra)",
         "the columns (key, kind, value, extra)"},
        {"keyed by number", "CREATE TABLE prefs (key INTEGER PRIMARY KEY, kind TEXT, value)",
         "keys by number"},
        {"a view",
         "CREATE TABLE t (a); CREATE VIEW prefs AS SELECT 'k' AS key, 'int' AS kind, 1 AS value",
         "prefs is a view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path_);
        runSql(path_, c.sql);
        const std::string before = readBytes(path_);
        clearRecentLogLines();
        ::testing::internal::CaptureStderr();
        PrefsStore store;
        EXPECT_FALSE(store.open(path_));
        EXPECT_FALSE(store.isPersistent());
        store.setInt("music", 1);
        EXPECT_TRUE(store.save());  // in memory for the rest of the run
        store.close();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesMentioning(c.reason), 1);
        EXPECT_EQ(readBytes(path_), before);  // not even switched to WAL
        EXPECT_FALSE(fs::exists(dir_ / "prefs.db-wal"));
    }
}

TEST_F(PrefsStoreTest, RowsOfOtherKindsReadAsMissingAndTheRestLoads) {
    runSql(
        path_,
        "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind TEXT, value);"
        "INSERT INTO prefs VALUES ('music', 'int', 1), ('username', 'text', 'Ann'),"
        " ('chip', 'int', '12x'), ('rate', 'text', 7), ('flag', 'bool', 1), ('none', 'int', NULL),"
        " ('real', 'int', 2.5), (x'6b6579', 'int', 3), ('blob', 'text', x'00ff');");
    ::testing::internal::CaptureStderr();
    PrefsStore store;
    ASSERT_TRUE(store.open(path_));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.getInt("music"), 1);
    EXPECT_EQ(store.getString("username"), "Ann");
    for (const char* key : {"chip", "rate", "flag", "none", "real", "key", "blob"})
        EXPECT_FALSE(store.hasKey(key)) << key;
    EXPECT_EQ(store.list().size(), 2u);
    EXPECT_EQ(linesMentioning("7 rows have a kind or value of another type"), 1);
    store.setInt("chip", 5);  // the app's own value replaces the unreadable one
    EXPECT_TRUE(store.save());
    PrefsStore again;
    ASSERT_TRUE(again.open(path_));
    EXPECT_EQ(again.getInt("chip"), 5);
}

TEST_F(PrefsStoreTest, AFailedSaveNamesWhatFailed) {
    PrefsStore store;
    ASSERT_TRUE(store.open(path_));
    // Another program replaces the table behind the store's back.
    runSql(path_, "DROP TABLE prefs; CREATE TABLE prefs (key TEXT, kind TEXT, value)");
    store.setInt("music", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(store.save());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesMentioning("ON CONFLICT clause does not match"), 1);
    EXPECT_EQ(linesMentioning("not an error"), 0);
    EXPECT_TRUE(store.hasUnsavedChanges());
}

TEST_F(PrefsStoreTest, UnusableLocationRunsInMemory) {
    { std::ofstream(dir_ / "file") << "x"; }
    struct Case {
        const char* name;
        fs::path path;
    };
    const Case cases[] = {
        {"under a regular file", dir_ / "file" / "prefs.db"},
        {"missing folder", dir_ / "missing" / "prefs.db"},
        {"a folder", dir_},
    };
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        clearRecentLogLines();
        PrefsStore store;
        EXPECT_FALSE(store.open(c.path)) << c.name;
        EXPECT_FALSE(store.isPersistent()) << c.name;
        store.setString("k", "v");
        EXPECT_TRUE(store.save()) << c.name;
        EXPECT_EQ(store.getString("k"), "v") << c.name;
        EXPECT_EQ(linesMentioning(c.path.string()), 1) << c.name;
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readBytes(dir_ / "file"), "x");
}

TEST_F(PrefsStoreTest, ProcessDyingWithoutClosingKeepsTheLastSave) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child dies as abruptly as a kill: no destructor, no checkpoint.
        PrefsStore store;
        if (!store.open(path_)) _exit(2);
        // (keys built with append: GCC 12 warns falsely on "k" + to_string at -O3)
        auto key = [](int i) { return std::string("k").append(std::to_string(i)); };
        for (int i = 0; i < 50; ++i) store.setInt(key(i), 1);
        if (!store.save()) _exit(3);
        for (int i = 0; i < 50; ++i) store.setInt(key(i), 2);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    PrefsStore store;
    ASSERT_TRUE(store.open(path_));
    ASSERT_EQ(store.list().size(), 50u);
    for (const auto& entry : store.list()) EXPECT_EQ(entry.intValue, 1) << entry.key;
}

// A process killed outright at arbitrary moments while it saves over and over: every time, the
// store opens and holds one whole save — all three keys from the same round — never a mix, and
// the file is never corrupt.
TEST_F(PrefsStoreTest, KillDuringSavesLeavesOneWholeSave) {
    std::mt19937 gen(12345);
    int lastSeen = -1;
    for (int round = 0; round < 25; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PrefsStore store;
            if (!store.open(path_)) _exit(2);
            for (int i = round * 100000;; ++i) {
                store.setInt("a", i);
                store.setString("b", std::to_string(i));
                store.setInt("c", i);
                if (!store.save()) _exit(3);
            }
        }
        // Let the child get going, then kill it without warning somewhere inside its loop.
        std::this_thread::sleep_for(std::chrono::microseconds(3000 + gen() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped on its own: " << status;

        PrefsStore check;
        ASSERT_TRUE(check.open(path_)) << "round " << round;
        ASSERT_TRUE(check.isPersistent());
        if (!check.hasKey("a")) continue;  // killed before its first save
        int a = check.getInt("a");
        EXPECT_EQ(check.getString("b"), std::to_string(a)) << "round " << round;
        EXPECT_EQ(check.getInt("c"), a) << "round " << round;
        EXPECT_GE(a, lastSeen);
        lastSeen = a;
    }
    EXPECT_GE(lastSeen, 0) << "no save completed in any round";
}

}  // namespace
}  // namespace platform
