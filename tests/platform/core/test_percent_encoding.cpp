// The one percent-encoder: only unreserved bytes pass in the plain form (whatever the locale
// says is a letter), and the other spellings that the log's secret masking looks for.
#include "platform/core/percent_encoding.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PercentEncode, KeepsOnlyUnreservedBytesAndSpellsTheOtherForms) {
    struct Case {
        const char* in;
        PercentStyle style;
        const char* out;
    } cases[] = {
        {"Others", {}, "Others"},
        {"2026-01-05", {}, "2026-01-05"},
        {"a.b_c~d", {}, "a.b_c~d"},
        {"São Paulo", {}, "S%C3%A3o%20Paulo"},
        {"x&where[os]=iOS#f", {}, "x%26where%5Bos%5D%3DiOS%23f"},
        {"100%/+?", {}, "100%25%2F%2B%3F"},
        {"", {}, ""},
        {"\xff\x7f", {}, "%FF%7F"},
        {"a b/", {.lowerHex = true}, "a%20b%2f"},
        {"a b", {.everyByte = true}, "%61%20%62"},
        {"a b+", {.plusForSpace = true}, "a+b%2B"},
    };
    for (auto& c : cases) EXPECT_EQ(percentEncode(c.in, c.style), c.out) << c.in;
}

}  // namespace
}  // namespace platform
