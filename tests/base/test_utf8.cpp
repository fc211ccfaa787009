// The one UTF-8 decoder: every shortest form up to U+10FFFF, and nothing else — no overlong
// forms, no surrogates, no code points past U+10FFFF, no sequence cut short. And the counts and
// steps, which go by lead bytes and so never stop on a stray byte.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

TEST(Utf8, DecodesShortestFormsAndRefusesEveryOtherSequence) {
    struct Case {
        const char* what;
        std::string bytes;
        char32_t codePoint;  // when well-formed
        std::size_t size;    // 0: malformed
    };
    const Case cases[] = {
        {"ASCII", "A", U'A', 1},
        {"U+0000", std::string(1, '\0'), 0, 1},
        {"the last of one byte", "\x7F", 0x7F, 1},
        {"the first of two bytes", "\xC2\x80", 0x80, 2},
        {"the last of two", "\xDF\xBF", 0x7FF, 2},
        {"the first of three", "\xE0\xA0\x80", 0x800, 3},
        {"the last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
        {"the first after them", "\xEE\x80\x80", 0xE000, 3},
        {"U+FFFF", "\xEF\xBF\xBF", 0xFFFF, 3},
        {"the first of four", "\xF0\x90\x80\x80", 0x10000, 4},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"only the first character counts", "\xC3\xA9tude", 0xE9, 2},
        {"'/' overlong in two bytes", "\xC0\xAF", 0, 0},
        {"U+007F overlong in two", "\xC1\xBF", 0, 0},
        {"U+07FF overlong in three", "\xE0\x9F\xBF", 0, 0},
        {"U+FFFF overlong in four", "\xF0\x8F\xBF\xBF", 0, 0},
        {"the first surrogate", "\xED\xA0\x80", 0, 0},
        {"the last surrogate", "\xED\xBF\xBF", 0, 0},
        {"U+110000", "\xF4\x90\x80\x80", 0, 0},
        {"a lead byte past F4", "\xF5\x80\x80\x80", 0, 0},
        {"a five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0},
        {"a continuation byte alone", "\x80", 0, 0},
        {"a sequence cut short", "\xE2\x82", 0, 0},
        {"a sequence broken by ASCII", "\xE2Z\xAC", 0, 0},
        {"nothing", "", 0, 0},
    };
    for (const Case& c : cases) {
        const Utf8Char d = decodeUtf8(c.bytes);
        EXPECT_EQ(d.bytes, c.size) << c.what;
        if (c.size) {
            EXPECT_EQ(d.codePoint, c.codePoint) << c.what;
        }
        // A whole well-formed text is UTF-8; one that starts ill-formed is not.
        if (c.size == c.bytes.size()) {
            EXPECT_TRUE(isUtf8(c.bytes)) << c.what;
        } else if (!c.size) {
            EXPECT_FALSE(isUtf8(c.bytes)) << c.what;
        }
    }
    EXPECT_TRUE(isUtf8(""));
    EXPECT_TRUE(isUtf8("S\xC3\xA3o Paulo \xF0\x9F\x83\x8F"));
    EXPECT_FALSE(isUtf8("S\xC3\xA3o Paulo \xED\xA0\x80"));
}

TEST(Utf8, CountsAndStepsByLeadBytes) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x83\x8F";  // a é € and a card
    EXPECT_EQ(utf8Length(text), 4u);
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i = nextCharacter(text, i)) starts.push_back(i);
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 1, 3, 6}));
    // A stray continuation byte goes with the character before it; one at the start is a
    // character of its own for a step, and none for the count.
    EXPECT_EQ(nextCharacter("\x80\x80z", 0), 2u);
    EXPECT_EQ(utf8Length("\x80\x80z"), 1u);
    EXPECT_FALSE(isCharacterStart('\xA9'));
    EXPECT_TRUE(isCharacterStart('\xC3'));
}

}  // namespace
}  // namespace base
