// Robot roster loading: valid rosters, the accepted chip forms, each rejected element and the
// roster shipped with the build.
#include "state/roster.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

using Roster = std::vector<std::shared_ptr<PlayerInfo>>;

TEST(ParseRoster, BuildsRecordsInOrderWithDefaults) {
    Roster out;
    std::string error;
    // Three robots are the fewest that are accepted, so the rosters in these tests hold at least
    // that many wherever loading should succeed.
    ASSERT_TRUE(ParseRoster(R"([{"id": 7, "un": "Mila Hart", "chip": 1250},
        {"id": 2, "un": "Oren", "chip": "9000000000"}, {"id": 3, "un": "Tess", "chip": -4}])",
                            out, &error))
        << error;
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]->userId, 7);
    EXPECT_EQ(out[0]->username, "Mila Hart");
    EXPECT_EQ(out[0]->chip, 1250);
    // The text has no such member, so the record keeps its default; the same goes for highestChip.
    EXPECT_EQ(out[0]->profileUrl, "");
    EXPECT_EQ(out[0]->highestChip, 0);
    EXPECT_EQ(out[1]->chip, 9'000'000'000);  // digits in a string, beyond 32 bits
    EXPECT_EQ(out[2]->chip, -4);
    EXPECT_TRUE(error.empty());
}

TEST(ParseRoster, AppendsToExistingRoster) {
    // The record already in the list must stay in front: one old and three new make four, and
    // index 3 is the last robot read. The null error pointer is allowed here as well.
    Roster out{std::make_shared<PlayerInfo>()};
    ASSERT_TRUE(ParseRoster(R"([{"id":1,"un":"a","chip":1},{"id":2,"un":"b","chip":2},
        {"id":3,"un":"c","chip":3}])",
                            out, nullptr));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3]->userId, 3);
}

TEST(ParseRoster, RejectsBadElementsNamingIndexAndKeepsTheRest) {
    struct Case {
        const char* element;
        const char* reason;
    };
    // A chip may be digits in a string, but an id may not, so "4" is refused as an id. 4294967296
    // is 2^32, too large for a 32-bit id, and the twenty nines exceed 64 bits. "12a" must fail as
    // a whole and not be read as 12, and 2.5 is not cut to 2.
    const Case cases[] = {
        {R"({"id": 1.5, "un": "x", "chip": 1})", "\"id\""},
        {R"({"id": "4", "un": "x", "chip": 1})", "\"id\""},
        {R"({"id": 4294967296, "un": "x", "chip": 1})", "\"id\""},
        {R"({"un": "x", "chip": 1})", "\"id\""},
        {R"({"id": 4, "un": 5, "chip": 1})", "\"un\""},
        {R"({"id": 4, "un": "x", "chip": "12a"})", "\"chip\""},
        {R"({"id": 4, "un": "x", "chip": ""})", "\"chip\""},
        {R"({"id": 4, "un": "x", "chip": 2.5})", "\"chip\""},
        {R"({"id": 4, "un": "x", "chip": "99999999999999999999"})", "\"chip\""},
        {R"({"id": 4, "un": "x"})", "\"chip\""},
        {R"(17)", "not an object"},
    };
    // Three good robots come first, so the minimum is met and a failure can only come from the
    // added element. They also put that element at index 3, counted from zero, which is the number
    // the error must name.
    const std::string good = R"({"id":1,"un":"a","chip":1},{"id":2,"un":"b","chip":2},
        {"id":3,"un":"c","chip":3})";
    for (const auto& c : cases) {
        Roster out;
        std::string error;
        // A false result does not mean an empty roster: the three good robots are still added, so
        // a caller has to look at the list as well.
        EXPECT_FALSE(ParseRoster("[" + good + "," + c.element + "]", out, &error)) << c.element;
        EXPECT_EQ(out.size(), 3u) << c.element;
        EXPECT_NE(error.find("element 3"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ParseRoster, RejectsWholeTextAndShortRosters) {
    // Empty text is not JSON at all, while "[]" parses and fails only on the minimum of three. The
    // reason gives the count that was found.
    const std::pair<const char*, const char*> cases[] = {
        {"[{\"id\": 1,", "not valid JSON"},
        {"", "not valid JSON"},
        {R"({"id": 1, "un": "a", "chip": 1})", "not a JSON array"},
        {"[]", "only 0 robots"},
        {R"([{"id":1,"un":"a","chip":1},{"id":2,"un":"b","chip":2}])", "only 2 robots"},
    };
    for (const auto& [text, reason] : cases) {
        Roster out;
        std::string error;
        EXPECT_FALSE(ParseRoster(text, out, &error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
    Roster out;
    EXPECT_FALSE(ParseRoster("nope", out, nullptr));  // no error sink is fine
    EXPECT_TRUE(out.empty());
}

TEST(ParseRoster, ShippedRosterLoads) {
    // The three parent_path calls go from this file to tests/state, then tests, then the project
    // root. Moving the file to another depth means changing their number.
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                      "config/robots.json";
    std::ifstream in(path);
    // A file that cannot be opened stops the test here with its path; otherwise the empty text
    // would be reported as bad JSON.
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    Roster out;
    std::string error;
    ASSERT_TRUE(ParseRoster(text.str(), out, &error)) << error;
    EXPECT_GE(out.size(), 3u);
    for (const auto& robot : out) EXPECT_GT(robot->userId, 0);
}

}  // namespace
