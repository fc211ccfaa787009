// The backend configuration: rebasing every address on --backend, lenient reading of
// config/backend.json, the access token's sources, and the bounded, masked record of requests.
#include "state/backend_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"

namespace {

using platform::Json;

TEST(BackendConfig, RebaseReplacesSchemeHostAndPortOnly) {
    struct Case {
        const char* url;
        const char* base;
        const char* out;
    } cases[] = {
        {"http://127.0.0.1:8420/MoreGames", "http://10.0.0.2:9000", "http://10.0.0.2:9000/MoreGames"},
        {"http://127.0.0.1:8420/MoreGames", "https://h.example/", "https://h.example/MoreGames"},
        {"http://127.0.0.1:8420/", "http://h:1", "http://h:1/"},
        {"http://127.0.0.1:8420", "http://h:1/", "http://h:1/"},
        {"https://a/rules/?x=1", "http://b/api/", "http://b/api/rules/?x=1"},
        {"not an address", "http://b/", "not an address"},
    };
    for (auto& c : cases) EXPECT_EQ(RebaseUrl(c.url, c.base), c.out) << c.url << " on " << c.base;
}

TEST(BackendConfig, ParseKeepsDefaultsForMissingOrMistypedMembers) {
    BackendConfig def;
    // Good and bad members are mixed in one object to show that each is judged alone: the number
    // for moreGameServerURL, the negative timeout and the text for imageMaxBytes fall back while
    // the rest are taken.
    BackendConfig c = ParseBackendConfig(Json::parse(R"({
        "_server": 0, "_serverUrls": ["http://l/", "http://v/"], "moreGameServerURL": 5,
        "connectTimeoutSeconds": -1, "totalTimeoutSeconds": 9, "imageMaxBytes": "big", "game_keyword": "kw"})"));
    EXPECT_EQ(c._server, ChooseSERVER::Local);
    EXPECT_EQ(c._serverUrls, (std::vector<std::string>{"http://l/", "http://v/"}));
    EXPECT_EQ(c.moreGameServerURL, def.moreGameServerURL);
    EXPECT_EQ(c.connectTimeoutSeconds, def.connectTimeoutSeconds);
    EXPECT_EQ(c.totalTimeoutSeconds, 9);
    EXPECT_EQ(c.imageMaxBytes, def.imageMaxBytes);
    EXPECT_EQ(c.game_keyword, "kw");
    EXPECT_EQ(ParseBackendConfig(Json::parse(R"({"_server": 7, "_serverUrls": []})"))._server, def._server);
}

TEST(BackendConfig, MistypedOrOutOfRangeMembersAreReportedByNameAndKeepTheirDefaults) {
    const BackendConfig def;
    // Each case holds a single member, so the name expected in the log can be read from the first
    // key. 3601 and 67108865 are one above the largest accepted values.
    const char* cases[] = {
        R"({"connectTimeoutSeconds": 1e308})", R"({"connectTimeoutSeconds": "5"})", R"({"totalTimeoutSeconds": 3601})",
        R"({"totalTimeoutSeconds": 0})",       R"({"imageMaxBytes": -1})",          R"({"imageMaxBytes": 1e12})",
        R"({"imageMaxBytes": 67108865})",      R"({"_server": "1"})",               R"({"_server": 2})",
        R"({"_serverUrls": "http://x/"})",     R"({"_serverUrls": ["http://x/", 2]})", R"({"game_keyword": null})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const Json j = Json::parse(text);
        const std::string member = j.begin().key();
        // Cleared for each case, so the single line expected below can only come from this parse.
        platform::clearRecentLogLines();
        BackendConfig c = ParseBackendConfig(j);
        // All the fields are compared, not only the bad one, so a rejected member that disturbed
        // another would show up too.
        EXPECT_EQ(c.connectTimeoutSeconds, def.connectTimeoutSeconds);
        EXPECT_EQ(c.totalTimeoutSeconds, def.totalTimeoutSeconds);
        EXPECT_EQ(c.imageMaxBytes, def.imageMaxBytes);
        EXPECT_EQ(c._server, def._server);
        EXPECT_EQ(c._serverUrls, def._serverUrls);
        EXPECT_EQ(c.game_keyword, def.game_keyword);
        auto lines = platform::recentLogLines(10);
        // Stops here when the count is wrong, because the next line reads lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("backend.json: \"" + member + "\""), std::string::npos) << lines[0];
    }
    // The largest accepted values are taken.
    BackendConfig top = ParseBackendConfig(Json::parse(R"({"connectTimeoutSeconds": 3600, "imageMaxBytes": 67108864})"));
    EXPECT_EQ(top.connectTimeoutSeconds, 3600);
    // 64 << 20 is 67108864, the value given above, so the limit itself is still accepted.
    EXPECT_EQ(top.imageMaxBytes, 64u << 20);
}

TEST(BackendConfig, EachKindOfRequestHasItsReplyLimit) {
    BackendConfig c;
    // An unusual value shows that the icon limit follows the configuration, while the other kinds
    // have fixed limits: 262144 bytes for the catalogue and 16384 for the small replies.
    c.imageMaxBytes = 12345;
    EXPECT_EQ(MaxReplyBytes("icon", c), 12345u);
    EXPECT_EQ(MaxReplyBytes("catalogue", c), 256u << 10);
    for (const char* kind : {"count", "counter", "tap", "feedback"}) EXPECT_EQ(MaxReplyBytes(kind, c), 16u << 10) << kind;
}

// Environment variables and registered secrets belong to the whole process, so the fixture sets
// them up before each test and clears them afterwards.
class AccessToken : public ::testing::Test {
protected:
    void SetUp() override {
        // Opening an ofstream creates a file but not its folder, so the folder has to exist before
        // a test writes the token.
        std::filesystem::create_directories(dir_ / "mirel");
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        // A token set in the shell that runs the tests would win over the file, so it is removed
        // first.
        unsetenv("MIREL_TOKEN");
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("MIREL_TOKEN");
        // ReadAccessToken registers what it reads, and without this later tests would find those
        // texts masked.
        platform::clearSecrets();
        std::filesystem::remove_all(dir_);
    }
    // The process id keeps test programs running at the same time out of each other's folder.
    std::filesystem::path dir_ = std::filesystem::temp_directory_path() / ("mirel-token-" + std::to_string(::getpid()));
};

TEST_F(AccessToken, EnvironmentFirstThenTheFirstLineOfTheUserFile) {
    EXPECT_EQ(ReadAccessToken(), "");  // neither: an empty token
    // The temporary stream closes at the end of this statement, so the text is on file before it
    // is read. The spaces around the token are trimmed and the second line is ignored.
    std::ofstream(dir_ / "mirel" / "token") << "  fileTokenfileTokenfileToken0123 \nsecond line\n";
    EXPECT_EQ(ReadAccessToken(), "fileTokenfileTokenfileToken0123");
    setenv("MIREL_TOKEN", "", 1);  // set but empty: not set
    EXPECT_EQ(ReadAccessToken(), "fileTokenfileTokenfileToken0123");
    // The file is still there, so this shows that the environment wins over it.
    setenv("MIREL_TOKEN", "envTokenenvTokenenvTokenenvToken", 1);
    EXPECT_EQ(ReadAccessToken(), "envTokenenvTokenenvTokenenvToken");
    // Registered as a secret: the log and every masked record hide it.
    EXPECT_EQ(platform::maskSecrets("t=envTokenenvTokenenvTokenenvToken"), "t=***");
}

TEST(BackendRecorder, KeepsTheLastHundredMaskedAndFinishesByIdentity) {
    // Registered before begin, because the record is already masked when it is stored, as the
    // check on its url shows.
    platform::registerSecret("s3cr3ts3cr3ts3cr3ts3cr3ts3cr3t00");
    BackendRecorder r;
    uint64_t first = r.begin("count", "GET", "http://h/?token=s3cr3ts3cr3ts3cr3ts3cr3ts3cr3t00", "");
    EXPECT_EQ(r.records().front().url, "http://h/?token=***");
    // With the first request this makes 121 records, more than the recorder keeps, so the oldest
    // ones, first included, are dropped.
    for (int i = 0; i < 120; ++i) r.begin("icon", "GET", "http://h/" + std::to_string(i), "");
    EXPECT_EQ(r.records().size(), BackendRecorder::kCapacity);
    r.finish(first, true, 200, "");  // evicted: nothing to update, nothing breaks
    uint64_t last = r.records().back().id;
    // The flag tells whether a reply came, not whether it was good: true with 503 is an "http
    // error", while false is "failed".
    r.finish(last, true, 503, "");
    EXPECT_EQ(r.records().back().outcome, "http error");
    EXPECT_EQ(r.records().back().status, 503);
    r.finish(r.records().front().id, false, 0, "Couldn't connect");
    EXPECT_EQ(r.records().front().outcome, "failed");
    // Secrets outlast the recorder, so they are cleared for the tests that follow.
    platform::clearSecrets();
}

}  // namespace
