// The location label, as the game keeps it and the server hands it out: counted in characters,
// so a place's name in any script has the same 128 to go on.
#include "base/location.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

std::string times(std::size_t n, const std::string& piece) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(LocationLabel, IsOneTo128PrintableCharactersNotOnlyWhiteSpace) {
    struct Case {
        const char* what;
        std::string label;
        bool usable;
    };
    const Case cases[] = {
        {"a name", "Lisbon", true},
        {"letters of two bytes", "\xC3\x89vora", true},
        {"inner spaces", "S\xC3\xA3o Paulo", true},
        {"signs that mean something in a query", "Nowhere&type=drop", true},
        {"128 ASCII letters", std::string(128, 'x'), true},
        {"129", std::string(129, 'x'), false},
        {"128 letters of two bytes (256 bytes)", times(128, "\xD0\x96"), true},
        {"129 of them", times(129, "\xD0\x96"), false},
        {"128 of four bytes (512 bytes)", times(128, "\xF0\x9F\x83\x8F"), true},
        {"empty", "", false},
        {"only spaces", "   ", false},
        {"only ideographic spaces", "\xE3\x80\x80\xE3\x80\x80", false},
        {"a line break", "Lis\nbon", false},
        {"U+0000", std::string("Lis\0bon", 7), false},
        {"a C1 control", "Lis\xC2\x85mon", false},
        {"DEL", "Lis\x7Fmon", false},
        {"a right-to-left override", "\xE2\x80\xAEsoprot", false},
        {"not UTF-8", "Lisb\xFF", false},
        {"an overlong form", "Lisb\xC0\xAF", false},
        {"a surrogate", "Lisb\xED\xA0\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isLocationLabel(c.label), c.usable) << c.what;
}

}  // namespace
}  // namespace base
