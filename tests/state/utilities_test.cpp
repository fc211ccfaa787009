// Shared helpers: chip text, short names, colour parsing, address clean-up and lenient integer
// reading, as tables of inputs and expected outputs.
#include "state/utilities.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace {

// Each test passes literal inputs to one helper and compares the result exactly, so a changed
// format or fallback shows up as a failing row. The table loops stream the input into the failure
// message to identify that row. The tests depend on each other for nothing; only the bad-colour
// one touches shared state, the platform's recent log lines.
struct NumberCase {
    int64_t num;
    const char* text;
};

TEST(FormatNumber, PicksDivisorPatternAndRounding) {
    // The suffix is chosen before rounding: 999'999 is 999.999 thousand, rounds to 1000 and stays
    // K. Below 100'000 two decimals are kept, from there up to a million one, so 100'050 gives
    // 100.1K; trailing zeros go. Negatives are never shortened, and the int64 minimum is included
    // because its magnitude does not fit the type.
    const NumberCase cases[] = {
        {0, "0"},
        {999, "999"},
        {-5, "-5"},
        {-999, "-999"},
        {-1500, "-1,500"},
        {-1'234'567, "-1,234,567"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
        {1'000, "1K"},
        {1'234, "1.23K"},
        {1'004, "1K"},
        {1'005, "1.01K"},  // a half rounds away from zero on the exact value
        {1'050, "1.05K"},
        {1'500, "1.5K"},
        {99'999, "100K"},  // carries without changing the suffix
        {100'000, "100K"},
        {100'050, "100.1K"},
        {123'456, "123.5K"},
        {999'999, "1000K"},
        {1'000'000, "1M"},
        {1'050'000, "1.05M"},
        {1'234'567, "1.23M"},
        {999'999'999, "1000M"},
        {1'000'000'000, "1B"},
        {2'500'000'000, "2.5B"},
        {1'234'567'890'123, "1.23T"},
        {std::numeric_limits<int64_t>::max(), "9223372.04T"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.num), c.text) << c.num;
}

TEST(FilterTxt, ShortensNames) {
    // The first word is cut to ten characters, and the second word's initial is added only when
    // the first has at most eight.
    const std::pair<const char*, const char*> cases[] = {
        {"John Smith", "John S."},
        {"Alexander Smith", "Alexander"},  // nine characters: no initial
        {"Abcdefgh Smith", "Abcdefgh S."},
        {"Maximilianus", "Maximilian"},
        {"Maximilianus Smith", "Maximilian"},
        {"Abcdefghij", "Abcdefghij"},
        {"Ana Maria Lopez", "Ana M."},
        {"", ""},
        {"John  Smith", "John"},  // empty second part: no initial to take
        {"John ", "John"},
        // Counted in characters, not bytes.
        {"Zoë Ångström", "Zoë Å."},
        {"Émilienn Smith", "Émilienn S."},
        {"ÉÉÉÉÉÉÉÉÉÉÉÉ", "ÉÉÉÉÉÉÉÉÉÉ"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(FilterTxt(in), out) << in;
}

TEST(HexToColor, ReadsRrGgBbAa) {
    EXPECT_EQ(HexToColor("A7FFBDFF"), platform::Color::rgba8(167, 255, 189, 255));
    EXPECT_EQ(HexToColor("a7ffbd80"), platform::Color::rgba8(167, 255, 189, 128));
    EXPECT_EQ(HexToColor("00000000"), platform::Color::rgba8(0, 0, 0, 0));
}

TEST(HexToColor, UnreadableGivesWhiteAndWarns) {
    // The last entry has the right length of eight, so a length check alone would not reject it.
    for (const char* bad : {"", "FFFFFF", "GG000000", "A7FF BDFF", "0x112233"}) {
        // Without this, a warning left by the previous input could satisfy the checks below.
        platform::clearRecentLogLines();
        EXPECT_EQ(HexToColor(bad), platform::Color::white()) << bad;
        const auto lines = platform::recentLogLines(1);
        ASSERT_EQ(lines.size(), 1u) << bad;
        EXPECT_NE(lines[0].find("Something Wrong with parse string to Hex !!"), std::string::npos);
    }
}

TEST(GetStringifyURl, DropsBackslashesAndEncodesSpaces) {
    EXPECT_EQ(getStringifyURl(R"(https:\/\/cdn.example\/a b\c  d.png)"),
              "https://cdn.example/a%20bc%20%20d.png");
    EXPECT_EQ(getStringifyURl(""), "");
}

TEST(CheckINTParseAndGetValue, ReadsLenientlyWithDefault) {
    const auto obj = *platform::parseJson(R"({"n": 42, "neg": -7, "q": "17", "sp": " 8 ",
        "word": "abc", "frac": 12.5, "big": 3000000000, "nul": null, "flag": true, "plus": "+3"})");
    // The default 5 is for an absent key only; a value that is present but unreadable gives 0, as
    // does 3000000000, which exceeds int32_t.
    const std::pair<const char*, int32_t> cases[] = {
        {"n", 42},  {"neg", -7}, {"q", 17},   {"sp", 8},   {"word", 0},    {"frac", 0},
        {"big", 0}, {"nul", 0},  {"flag", 0}, {"plus", 3}, {"missing", 5},
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(checkINTParseAndGetValue(obj, key, 5), value) << key;
    EXPECT_EQ(checkINTParseAndGetValue(platform::Json::array({1}), "n", 5), 5);
}

}  // namespace
