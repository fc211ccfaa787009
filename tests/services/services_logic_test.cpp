// The pure pieces of the service glue: address choice, app-link queries, score conversion,
// version comparison, the update and games-service replies, and the services configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../fake_device.h"
#include "platform/desktop/games_service.h"
#include "services/in_app_update_manager.h"
#include "services/ip_manager.h"
#include "services/leaderboard_manager.h"
#include "services/services_config.h"
#include "services/social_event_manager.h"

using namespace platform;

namespace {

// Stands for a reply that arrived, whatever its status. Tests of a lost connection use a default
// HttpResponse instead and set only its error.
HttpResponse reply(long status, std::string body) {
    HttpResponse r;
    r.transportOk = true;
    r.status = status;
    r.body = std::move(body);
    return r;
}

}  // namespace

TEST(IPManager, KeepsTheLastAddressOfTheFamilyAndIsEmptyWithoutOne) {
    mirel::testing::FakeDevice device;
    device.list = {{"lo", ADDRESSFAM::IPv4, "127.0.0.1"},
                   {"eth0", ADDRESSFAM::IPv4, "192.168.1.20"},
                   {"wlan0", ADDRESSFAM::IPv4, "10.0.0.7"}};
    // All three entries are IPv4, so the order of the list decides: wlan0 comes last and wins over
    // both the loopback address and eth0.
    EXPECT_EQ(device.GetIP(ADDRESSFAM::IPv4), "10.0.0.7");
    EXPECT_EQ(device.GetIP(ADDRESSFAM::IPv6), "");  // a device without an IPv6 address
}

TEST(IPManager, ASystemWithoutIPv6ReportsNoneEvenWithAddresses) {
    mirel::testing::FakeDevice device;
    device.list = {{"eth0", ADDRESSFAM::IPv6, "2001:db8::5"},
                   {"eth0", ADDRESSFAM::IPv4, "192.0.2.1"}};
    EXPECT_EQ(device.GetIP(ADDRESSFAM::IPv6), "2001:db8::5");
    // The IPv6 entry stays in the list, so the empty result below comes from this flag alone, and
    // the IPv4 answer must not change with it.
    device.ipv6 = false;
    EXPECT_EQ(device.GetIP(ADDRESSFAM::IPv6), "");
    EXPECT_EQ(device.GetIP(ADDRESSFAM::IPv4), "192.0.2.1");
}

TEST(IPManager, TheDevicesOwnAddressesAreReadableText) {
    // These are the addresses of the machine running the test, so only their form can be checked.
    // A machine that reports none passes.
    for (auto& a : IPManager::DeviceAddresses()) {
        EXPECT_FALSE(a.text.empty());
        EXPECT_NE(a.text.find(a.family == ADDRESSFAM::IPv4 ? '.' : ':'), std::string::npos)
            << a.text;
    }
}

TEST(AppLinkQuery, FindsTheQueryOfValidAddressesOnly) {
    // The optional separates two outcomes: an empty string is a valid address without a query,
    // while nullopt means the text is not an address at all. The fragment after # is not part of
    // the query, and a scheme may not begin with a digit.
    struct Case {
        const char* url;
        std::optional<std::string> query;
    } cases[] = {
        {"https://mirel.example/app?request_ids=12,13&x=1#top", "request_ids=12,13&x=1"},
        {"mirelapp://open?ref=mail", "ref=mail"},
        {"https://mirel.example/path", ""},
        {"not a link", std::nullopt},
        {"://missing-scheme?request_ids=1", std::nullopt},
        {"1http://x?request_ids=1", std::nullopt},
        {"https:", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(AppLinkQuery(c.url), c.query) << c.url;
}

TEST(LeaderboardScore, DropsTheFractionAndStaysInTheSigned64BitRange) {
    // Converting a double outside the int64_t range is undefined in C++, so the limits need
    // explicit handling. 1e19 is above the maximum of about 9.22e18 and must give max, infinity
    // does the same, and NaN has no order and gives 0. The fraction is cut towards zero: -1.5
    // becomes -1, where rounding down would give -2.
    const int64_t max = std::numeric_limits<int64_t>::max(),
                  min = std::numeric_limits<int64_t>::min();
    struct Case {
        double in;
        int64_t out;
    } cases[] = {{1234.0, 1234},
                 {1234.99, 1234},
                 {-1.5, -1},
                 {0.0, 0},
                 {1e19, max},
                 {-1e19, min},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), max}};
    for (auto& c : cases) EXPECT_EQ(LeaderboardManager::ScoreFromDouble(c.in), c.out) << c.in;
}

TEST(CompareVersions, ComparesDottedNumbersPartByPart) {
    // Parts compare as numbers, not text: 10 is above 9 in 1.2.10 against 1.2.9, though "10" sorts
    // before "9". Missing parts count as zero, so 1.0 equals 1.0.0. An empty part or one that is
    // not a number gives nullopt, which callers must keep apart from 0, meaning equal.
    struct Case {
        const char *a, *b;
        std::optional<int> cmp;
    } cases[] = {{"1.0.0", "1.0.1", -1},
                 {"1.2.10", "1.2.9", 1},
                 {"1.0", "1.0.0", 0},
                 {"2.0.0", "10.0.0", -1},
                 {"1.0.0", "1.0.0-beta", std::nullopt},
                 {"", "1.0.0", std::nullopt},
                 {"1..0", "1.0", std::nullopt}};
    for (auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.cmp) << c.a << " vs " << c.b;
}

TEST(ServerUpdateService, ANewerReleaseIsAnUpdateThatCanBeOffered) {
    auto newer = ServerUpdateService::ReadReply(
        reply(200, R"({"version":"1.1.0","url":"https://mirel.example/dl"})"), "1.0.0");
    ASSERT_TRUE(newer.info);
    EXPECT_EQ(newer.error, AppUpdateErrorCode::NoError);
    EXPECT_EQ(newer.info->availability, UpdateAvailability::UpdateAvailable);
    // Empty options ask for the plain kind of update, which is allowed here. The immediate kind is
    // refused even though the same release is available.
    EXPECT_TRUE(newer.info->IsUpdateTypeAllowed({}));
    EXPECT_FALSE(
        newer.info->IsUpdateTypeAllowed({.immediate = true, .allowAssetPackDeletion = true}));

    // The link is as good as before, so the equal version alone makes the update unavailable and
    // not allowed.
    auto same = ServerUpdateService::ReadReply(
        reply(200, R"({"version":"1.0.0","url":"https://mirel.example/dl"})"), "1.0.0");
    ASSERT_TRUE(same.info);
    EXPECT_EQ(same.info->availability, UpdateAvailability::UpdateNotAvailable);
    EXPECT_FALSE(same.info->IsUpdateTypeAllowed({}));

    // Without a web address to send the user to there is nothing to offer.
    auto noLink = ServerUpdateService::ReadReply(
        reply(200, R"({"version":"9.0.0","url":"file:///etc/passwd"})"), "1.0.0");
    // Availability follows the version only: 9.0.0 is newer than 1.0.0, so it is still reported.
    // The file: address shows up in IsUpdateTypeAllowed, so a caller has to ask both.
    ASSERT_TRUE(noLink.info);
    EXPECT_EQ(noLink.info->availability, UpdateAvailability::UpdateAvailable);
    EXPECT_FALSE(noLink.info->IsUpdateTypeAllowed({}));
}

TEST(ServerUpdateService, FailedChecksCarryTheirErrorCode) {
    // Only 404 has a code of its own here, for a server without the update check. A server error,
    // a 200 reply lacking a version and a lost connection all give ErrorUnknown.
    EXPECT_EQ(ServerUpdateService::ReadReply(reply(404, "{}"), "1.0.0").error,
              AppUpdateErrorCode::ErrorApiNotAvailable);
    EXPECT_EQ(ServerUpdateService::ReadReply(reply(500, "oops"), "1.0.0").error,
              AppUpdateErrorCode::ErrorUnknown);
    EXPECT_EQ(ServerUpdateService::ReadReply(reply(200, R"({"url":"x"})"), "1.0.0").error,
              AppUpdateErrorCode::ErrorUnknown);
    HttpResponse down;
    down.error = "Couldn't connect to server";
    auto a = ServerUpdateService::ReadReply(down, "1.0.0");
    EXPECT_EQ(a.error, AppUpdateErrorCode::ErrorUnknown);
    EXPECT_FALSE(a.info);
}

TEST(GamesService, RequestsFollowTheServersContract) {
    // This base ends in a slash and the one used for the second sign-in does not. Both must give
    // the same address, with a single slash before games.
    GamesService s("http://127.0.0.1:9/");
    HttpRequest in = s.signInRequest("dev1", "Ann");
    EXPECT_EQ(in.method, "POST");
    EXPECT_EQ(in.url, "http://127.0.0.1:9/games/signin");
    // A first sign-in sends exactly these two members. The playerId and secret are added only when
    // a known player is passed, as in the next request.
    EXPECT_EQ(parseJson(in.body).value(), (Json{{"deviceId", "dev1"}, {"name", "Ann"}}));
    HttpRequest again = GamesService("http://127.0.0.1:9")
                            .signInRequest("dev1", "Ann", GamesPlayer{"p7", "Ann", "s3cr3t"});
    EXPECT_EQ(again.url, "http://127.0.0.1:9/games/signin");
    EXPECT_EQ(parseJson(again.body).value()["playerId"], "p7");
    EXPECT_EQ(parseJson(again.body).value()["secret"], "s3cr3t");

    // The score is -(2^53 + 1), which a double cannot hold: it would become -9007199254740992. The
    // body is compared as text to show that the number stays an integer all the way.
    HttpRequest score = s.scoreRequest({"p7", "Ann", "s3cr3t"}, -9007199254740993);
    EXPECT_EQ(score.body, R"({"playerId":"p7","score":-9007199254740993})");
    // The exact body above has no secret in it, so the header is the only place where the server
    // can find it.
    bool header = false;
    for (auto& [k, v] : score.headers) header |= k == "X-Player-Secret" && v == "s3cr3t";
    EXPECT_TRUE(header);

    // An unescaped & would end the playerId value early, so it becomes %26 and the space %20. The
    // limit of 500 is lowered to 100.
    EXPECT_EQ(s.topRequest("a b&c", 500).url,
              "http://127.0.0.1:9/games/top?playerId=a%20b%26c&limit=100");
}

TEST(GamesService, RepliesAreReadOrGiveTheServicesMessage) {
    // Each failed parse below replaces this text, so it has to be checked before the next call.
    std::string err;
    auto p = GamesService::parseSignIn(
        reply(200, R"({"playerId":"p1","name":"Ann","secret":"0123456789abcdef0123456789abcdef"})"),
        &err);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->playerId, "p1");
    EXPECT_FALSE(GamesService::parseSignIn(
        reply(400, R"({"error":true,"message":"name must be 1-40 characters"})"), &err));
    EXPECT_EQ(err, "name must be 1-40 characters");
    // A 200 status is not enough: a sign-in without its name and secret is refused.
    EXPECT_FALSE(GamesService::parseSignIn(reply(200, R"({"playerId":"p1"})"), &err));
    // The body is not JSON and holds no message to show, so the text falls back to one that names
    // the status.
    EXPECT_FALSE(GamesService::parseSignIn(reply(502, "<html>"), &err));
    EXPECT_NE(err.find("502"), std::string::npos);
    // The player reads no transport jargon, and no essay from the service.
    HttpResponse lost;
    lost.error = "Operation timed out after 10001 milliseconds with 0 bytes received";
    EXPECT_FALSE(GamesService::parseTop(lost, &err));
    EXPECT_EQ(err, "The games service cannot be reached. Check your connection and try again.");
    // A message of 5000 characters is cut to its first 160, followed by an ellipsis.
    const std::string essay(5000, 'x');
    EXPECT_FALSE(GamesService::parseTop(reply(400, R"({"message":")" + essay + "\"}"), &err));
    EXPECT_EQ(err, std::string(160, 'x') + "\u2026");
    // An empty message counts as none, so the player gets the text with the status and not a
    // blank.
    EXPECT_FALSE(GamesService::parseTop(reply(503, R"({"message":""})"), &err));
    EXPECT_NE(err.find("503"), std::string::npos);

    auto top = GamesService::parseTop(
        reply(
            200,
            R"({"top":[{"rank":1,"playerId":"p2","name":"Bo","score":9000000000},{"rank":"x"}],"me":null})"),
        &err);
    ASSERT_TRUE(top);
    ASSERT_EQ(top->top.size(), 1u);  // the malformed entry is left out
    // The score is above the 32-bit range, so this also checks that it is not narrowed.
    EXPECT_EQ(top->top[0].score, 9000000000);
    // A null "me" leaves the optional empty and does not fail the whole reply.
    EXPECT_FALSE(top->me);
    EXPECT_EQ(GamesService::parseScore(reply(200, R"({"error":false,"best":1234})"), &err), 1234);
}

TEST(ServicesConfig, BadMembersKeepTheirDefaultsAndTheBackendReplacesTheServerBases) {
    // Two members are bad in different ways: leaderBoardID has the wrong type, and analyticsSink
    // is a path leading out of its folder where a plain file name is wanted. Each falls back
    // alone, and the good members beside them are kept.
    auto j =
        parseJson(
            R"({"pushAppId":"id","leaderBoardID":7,"analyticsSink":"../../etc/x","socialSink":"s.jsonl"})")
            .value();
    ServicesConfig c = ServicesConfig::fromJson(j, "http://10.0.0.2:9000");
    EXPECT_EQ(c.pushAppId, "id");
    EXPECT_EQ(c.leaderBoardID, "");
    EXPECT_EQ(c.analyticsSink, "analytics.jsonl");
    EXPECT_EQ(c.socialSink, "s.jsonl");
    EXPECT_EQ(c.gamesServiceBase, "http://10.0.0.2:9000");
    EXPECT_EQ(c.updateCheckBase, "http://10.0.0.2:9000");
    // Without the second argument the built-in base stays.
    EXPECT_EQ(ServicesConfig::fromJson(j).gamesServiceBase, "http://127.0.0.1:8420/");
}
