// The one JSON entry point: documents nested too deeply or too large are refused before a value
// is built (copying or printing a value 100,000 levels deep overflows the stack), with a reason;
// brackets inside strings do not count; a member given twice is refused when asked, else the
// last one counts; everything else parses as nlohmann's own parser would.
#include "base/json.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

std::string nested(int levels, char open = '[', char close = ']') {
    return std::string(size_t(levels), open) + std::string(size_t(levels), close);
}

std::string refusal(std::string_view text, const JsonLimits& limits = {}) {
    JsonError e = JsonError::None;
    auto j = parseJson(text, limits, &e);
    EXPECT_EQ(j.has_value(), e == JsonError::None);
    if (j) {
        EXPECT_EQ(Json(*j), *j);  // copies and compares without trouble
    }
    return jsonErrorText(e, limits);
}

TEST(ParseJson, RefusesDeepOrLargeDocumentsWithAReasonAndParsesTheRest) {
    struct Case {
        const char* name;
        std::string text;
        const char* refusal;  // "": parses
    };
    const Case cases[] = {
        {"64 levels", nested(64), ""},
        {"65 levels", nested(65), "nested deeper than 64 levels"},
        {"objects count too", "{\"a\":" + nested(64) + "}", "nested deeper than 64 levels"},
        // The reply that crashed every start: 100,000 levels in 200 KB.
        {"100,000 levels", nested(100000), "nested deeper than 64 levels"},
        {"unclosed 100,000 levels", std::string(100000, '['), "nested deeper than 64 levels"},
        {"brackets in strings",
         "[\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\\\"[[\"]", ""},
        {"an escaped backslash, then the end of the string", "[\"\\\\\"," + nested(64) + "]",
         "nested deeper than 64 levels"},
        {"over 1 MiB", "\"" + std::string(1 << 20, 'x') + "\"", "larger than 1048576 bytes"},
        {"not JSON", "{\"a\":}", "not valid JSON"},
        {"a number out of range", "[1e999]", "not valid JSON"},
        {"invalid UTF-8", "[\"\xff\"]", "not valid JSON"},
        {"a repeated member, the last one counts", R"({"a":1,"a":2})", ""},
        {"text after the document", R"({"a":1} x)", "not valid JSON"},
        {"nothing", "", "not valid JSON"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.refusal) << c.name;
    // Limits are parameters.
    EXPECT_EQ(refusal(nested(100), {.maxDepth = 100}), "");
    EXPECT_EQ(refusal("[1,2,3]", {.maxBytes = 6}), "larger than 6 bytes");
}

// What the server asks of request bodies: 32 levels and each member name once per object.
TEST(ParseJson, RefusesRepeatedMembersWhenAskedAtAnyDepth) {
    const JsonLimits body{.maxDepth = 32, .uniqueMembers = true};
    const std::string deep32 = std::string(31, '[') + "{}" + std::string(31, ']');
    struct Case {
        const char* what;
        std::string text;
        JsonError error;
    };
    const Case cases[] = {
        {"an object", R"({"a":1,"b":[true,null,"x",1.5],"c":{"a":2}})", JsonError::None},
        {"32 levels", deep32, JsonError::None},
        {"33 levels", "[" + deep32 + "]", JsonError::TooDeep},
        {"32,000 levels", std::string(32000, '['), JsonError::TooDeep},
        {"a repeated member", R"({"a":1,"b":2,"a":1})", JsonError::DuplicateMember},
        {"a repeated member deeper down", R"({"x":[{"k":1,"k":2}]})", JsonError::DuplicateMember},
        {"one name in two objects", R"({"k":{"k":1},"j":{"k":2}})", JsonError::None},
        {"a truncated body", R"({"a":)", JsonError::Syntax},
    };
    for (const Case& c : cases) {
        JsonError e = JsonError::None;
        const auto j = parseJson(c.text, body, &e);
        EXPECT_EQ(e, c.error) << c.what;
        EXPECT_EQ(j.has_value(), c.error == JsonError::None) << c.what;
    }
}

TEST(ParseJson, KeepsMemberOrderAndTheFirstPlaceOfARepeatedMember) {
    EXPECT_EQ(parseJson(R"({"b":1,"a":{"y":2,"x":3}})")->dump(), R"({"b":1,"a":{"y":2,"x":3}})");
    EXPECT_EQ(parseJson(R"({"z":1,"a":2,"z":3})")->dump(), R"({"z":3,"a":2})");
    EXPECT_EQ(parseJson(R"({"z":1,"a":2,"z":3})")->dump(),
              Json::parse(R"({"z":1,"a":2,"z":3})").dump());  // as nlohmann's own parser
    EXPECT_EQ(parseJson("7")->dump(), "7");
}

}  // namespace
}  // namespace base
