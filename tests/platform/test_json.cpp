// The app's one JSON entry point: documents nested too deeply or too large are refused before a
// value is built (copying or printing a value 100,000 levels deep overflows the stack), with a
// reason; brackets inside strings do not count; everything else parses as before.
#include "platform/json.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

std::string nested(int levels, char open = '[', char close = ']') {
    return std::string(size_t(levels), open) + std::string(size_t(levels), close);
}

TEST(ParseJson, RefusesDeepOrLargeDocumentsWithAReasonAndParsesTheRest) {
    struct Case {
        const char* name;
        std::string text;
        const char* refusal;  // nullptr: parses
    };
    const Case cases[] = {
        {"64 levels", nested(64), nullptr},
        {"65 levels", nested(65), "nested deeper than 64 levels"},
        {"objects count too", "{\"a\":" + nested(64) + "}", "nested deeper than 64 levels"},
        // The reply that crashed every start: 100,000 levels in 200 KB.
        {"100,000 levels", nested(100000), "nested deeper than 64 levels"},
        {"unclosed 100,000 levels", std::string(100000, '['), "nested deeper than 64 levels"},
        {"brackets in strings",
         "[\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\\\"[[\"]", nullptr},
        {"an escaped backslash, then the end of the string", "[\"\\\\\"," + nested(64) + "]",
         "nested deeper than 64 levels"},
        {"over 1 MiB", "\"" + std::string(1 << 20, 'x') + "\"", "larger than 1048576 bytes"},
        {"not JSON", "{\"a\":}", "not valid JSON"},
        {"a number out of range", "[1e999]", "not valid JSON"},
        {"invalid UTF-8", "[\"\xff\"]", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto j = parseJson(c.text, &why);
        if (!c.refusal) {
            ASSERT_TRUE(j) << why;
            EXPECT_EQ(Json(*j), *j);  // copies and compares without trouble
        } else {
            EXPECT_FALSE(j);
            EXPECT_EQ(why, c.refusal);
        }
    }
    // Limits are parameters.
    EXPECT_TRUE(parseJson(nested(100), nullptr, {.maxDepth = 100}));
    EXPECT_FALSE(parseJson("[1,2,3]", nullptr, {.maxBytes = 6}));
}

}  // namespace
}  // namespace platform
