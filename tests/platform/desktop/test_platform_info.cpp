// Platform information and actions, the data folders and the logged file writes, and JSON order.
#include "platform/desktop/platform_info.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "../../scoped_env.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("mirel_info_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

using DeviceIdTest = TempFolder;

TEST_F(DeviceIdTest, CreatedOnceAndReadBackAfterRestart) {
    std::string first = loadOrCreateDeviceId(dir_);
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(loadOrCreateDeviceId(dir_), first);  // a later run reads the same file

    fs::path other = dir_ / "other";
    fs::create_directories(other);
    EXPECT_NE(loadOrCreateDeviceId(other), first);  // another install gets its own
}

TEST_F(DeviceIdTest, BrokenFileIsReplaced) {
    { std::ofstream(dir_ / "device_id") << "not-an-id"; }
    ::testing::internal::CaptureStderr();
    std::string id = loadOrCreateDeviceId(dir_);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_NE(err.find("device id file"), std::string::npos) << err;
    EXPECT_EQ(loadOrCreateDeviceId(dir_), id);
}

TEST(NetworkTest, OverrideWinsOverTheInterfaces) {
    setNetworkOverride(false);
    EXPECT_FALSE(isNetworkReachable());
    setNetworkOverride(true);
    EXPECT_TRUE(isNetworkReachable());
    setNetworkOverride(std::nullopt);
    EXPECT_FALSE(networkOverride().has_value());
}

TEST(NetworkTest, AddressesAreEmptyOrValidNonLoopback) {
    in_addr v4{};
    std::string a4 = deviceIPv4();
    if (!a4.empty()) {
        EXPECT_EQ(inet_pton(AF_INET, a4.c_str(), &v4), 1) << a4;
        EXPECT_NE(a4.rfind("127.", 0), 0u) << a4;
    }
    in6_addr v6{};
    std::string a6 = deviceIPv6();
    if (!a6.empty()) {
        EXPECT_EQ(inet_pton(AF_INET6, a6.c_str(), &v6), 1) << a6;
        EXPECT_NE(a6, "::1");
    }
}

TEST(OpenUrlTest, OnlyWebAndStoreAddressesReachTheOpener) {
    std::vector<std::string> launched;
    UrlOpener opener([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org/?a=1;b", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"market://details?id=org.mirel.cardgame", true},
        {"store:org.mirel.cardgame", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"", false},
        {"-https://x", false},
        {" https://x", false},
        {"httpx://x", false},
    };
    ::testing::internal::CaptureStderr();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(openUrl(c.url), c.accepted) << c.url;
        if (c.accepted) expected.push_back(c.url);
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(launched, expected);
    EXPECT_EQ(openedUrls(), expected);

    {
        UrlOpener failing([](const std::string&) { return false; });
        std::vector<std::string> told;
        failing.onLaunchFailed = [&](const std::string& url) { told.push_back(url); };
        EXPECT_FALSE(openUrl("https://x"));  // accepted, but the launcher failed
        EXPECT_EQ(failing.opened(), std::vector<std::string>{"https://x"});
        EXPECT_EQ(told, std::vector<std::string>{"https://x"});
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(openUrl("file:///etc/passwd"));  // refused: not a launch that failed
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(told.size(), 1u);
    }
    // Gone: openUrl goes through the test's opener again.
    EXPECT_TRUE(openUrl("https://example.org/again"));
    EXPECT_EQ(launched.back(), "https://example.org/again");
}

TEST(OpenUrlTest, WithoutAnOpenerNothingIsOpened) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(openUrl("https://example.org/privacy"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(openedUrls().empty());
}

TEST(LocalTimeTest, OverrideIsTheAppsClock) {
    mirel::testing::ScopedEnv utc("TZ", "UTC");
    // 2024-02-29 23:59:30 UTC, a Thursday.
    auto leapNight = WallClock::from_time_t(1709251170);
    setNowOverride(leapNight);
    EXPECT_EQ(localNow(), leapNight);
    advanceNowOverride(std::chrono::seconds(45));
    LocalDateTime t = localDateTimeNow();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 15);
    EXPECT_EQ(t.weekday, 5);
    setNowOverride(std::nullopt);
}

TEST(VibrationTest, CallsAreCountedWithoutAController) {
    setControllerRumbleEnabled(false);
    int v = vibrationCount(), h = hapticCount();
    vibrate();
    vibrate();
    hapticImpulse();
    EXPECT_EQ(vibrationCount(), v + 2);
    EXPECT_EQ(hapticCount(), h + 1);
}

TEST(BuildIdentityTest, ComesFromTheBuild) {
    EXPECT_EQ(appVersion(), MIREL_VERSION);
    EXPECT_EQ(packageId(), MIREL_PACKAGE_ID);
    EXPECT_EQ(platformCode(), "Linux");
}

using PathsTest = TempFolder;

TEST_F(PathsTest, DataDirHoldsDataAndCacheFolders) {
    ASSERT_TRUE(Paths::init(dir_));
    EXPECT_EQ(Paths::persistentDataPath(), dir_ / "data");
    EXPECT_EQ(Paths::temporaryCachePath(), dir_ / "cache");
    EXPECT_TRUE(fs::is_directory(dir_ / "data"));
    EXPECT_TRUE(fs::is_directory(dir_ / "cache"));
}

// The folders hold the player's secret and profile: every folder the app makes is the user's
// alone (0700) under the usual umask, and one an older version left open is closed.
TEST_F(PathsTest, TheFoldersArePrivateToTheUser) {
    const mode_t oldMask = ::umask(022);
    mirel::testing::OnExit restoreMask([oldMask] { ::umask(oldMask); });
    const auto ownerOnly = fs::perms::owner_all;
    auto modeOf = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    const fs::path base = dir_ / "new" / "deeper";
    ASSERT_TRUE(Paths::init(base));
    for (const fs::path& p : {dir_ / "new", base, base / "data", base / "cache"}) EXPECT_EQ(modeOf(p), ownerOnly) << p;

    fs::create_directories(dir_ / "old" / "data");
    fs::permissions(dir_ / "old" / "data", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    ASSERT_TRUE(Paths::init(dir_ / "old"));
    EXPECT_EQ(modeOf(dir_ / "old" / "data"), ownerOnly);

    // The XDG folders, when the variables name folders that do not exist yet.
    {
        mirel::testing::ScopedEnv data("XDG_DATA_HOME", (dir_ / "xdg-data").string());
        mirel::testing::ScopedEnv cache("XDG_CACHE_HOME", (dir_ / "xdg-cache").string());
        ASSERT_TRUE(Paths::init(std::nullopt));
    }
    EXPECT_EQ(Paths::persistentDataPath(), dir_ / "xdg-data" / "mirel");
    for (const fs::path& p : {dir_ / "xdg-data", dir_ / "xdg-data" / "mirel", dir_ / "xdg-cache" / "mirel"})
        EXPECT_EQ(modeOf(p), ownerOnly) << p;
}

// The game's calls of base/'s write and read (tests/base has their steps): a failure is logged
// unless the caller asked for the reason itself.
TEST_F(PathsTest, AWriteOrReadThatFailsIsLoggedUnlessTheCallerTakesTheReason) {
    fs::path file = dir_ / "state.json";
    ASSERT_TRUE(writeFileAtomic(file, "old"));
    EXPECT_EQ(readFile(file), "old");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(readFile(file, 2).has_value());  // over the cap
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("larger than 2 bytes"),
              std::string::npos);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(writeFileAtomic(dir_ / "no" / "such" / "folder", "x"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
    fs::create_directory(dir_ / "taken");
    std::string why;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(writeFileAtomic(dir_ / "taken", "x", &why));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(why.find("taken: rename failed"), std::string::npos) << why;
}

TEST(JsonTest, KeepsMemberOrderAndRejectsBadText) {
    Json j;
    j["zeta"] = 1;
    j["alpha"] = "two";
    j["mid"] = Json::array({3, 4});
    EXPECT_EQ(j.dump(), R"({"zeta":1,"alpha":"two","mid":[3,4]})");
    auto parsed = parseJson(R"({"b":1,"a":{"y":2,"x":3}})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->dump(), R"({"b":1,"a":{"y":2,"x":3}})");
    EXPECT_FALSE(parseJson("{\"a\":").has_value());
    EXPECT_FALSE(parseJson("").has_value());
}

}  // namespace
}  // namespace platform
