// The one JSON entry point for every document from outside, in the game and in the server. Size
// and depth are refused before a value grows past them: copying, printing and comparing a value
// recurse once per level, so a document nested 100,000 levels would overflow the stack long
// after parsing. Members keep the order they were written in (the headless protocol and the
// saved files compare as text). Never throws. Relies on nlohmann::json's SAX parser, which
// itself does not recurse.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace base {

using Json = nlohmann::ordered_json;

struct JsonLimits {
    std::size_t maxBytes = 1 << 20;  // the whole text
    int maxDepth = 64;               // arrays and objects inside one another
    // A member name given twice in one object refuses the document; otherwise the last value
    // given counts (in the first one's place).
    bool uniqueMembers = false;
};

enum class JsonError { None, TooLarge, TooDeep, DuplicateMember, Syntax };

// The document, or none when the text is not valid JSON or breaks a limit; *error (when given)
// then says which.
std::optional<Json> parseJson(std::string_view text, const JsonLimits& limits = {},
                              JsonError* error = nullptr);

// The refusal in a few words: "larger than 1048576 bytes", "nested deeper than 64 levels",
// "a member is given twice", "not valid JSON"; empty for None.
std::string jsonErrorText(JsonError error, const JsonLimits& limits);

}  // namespace base
