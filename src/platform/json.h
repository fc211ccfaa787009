// JSON for the whole app: member order is kept as written (the headless protocol and the saved
// files compare as text). Relies on nlohmann::json; parsing never throws to the caller.
// Every document from outside goes through parseJson, which refuses texts that are too large or
// nest too deeply before a value is built: copying, printing and comparing values recurse once
// per level, so a document nested 100,000 levels would overflow the stack long after parsing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::ordered_json;

struct JsonLimits {
    std::size_t maxBytes = 1 << 20;  // the whole text
    int maxDepth = 64;               // arrays and objects inside one another
};

// Parsed document, or empty when the text is not valid JSON, is longer than limits.maxBytes or
// nests deeper than limits.maxDepth; *why (when given) then says which, in a few words.
std::optional<Json> parseJson(std::string_view text, std::string* why = nullptr,
                              const JsonLimits& limits = {});

// The deepest nesting of arrays and objects in `text`, counted outside strings; counting stops
// once it passes `stopAbove`. Exact for valid JSON, never below the parser's own for any text.
int jsonNesting(std::string_view text, int stopAbove);

}  // namespace platform
