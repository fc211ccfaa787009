// JSON for the whole app: member order is kept as written (the headless protocol and the saved
// files compare as text). Every document from outside goes through parseJson, the game's face of
// the one entry point in base/json.h, which refuses texts that are too large or nest too deeply
// before a value is built. Parsing never throws to the caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace platform {

using Json = base::Json;
using JsonLimits = base::JsonLimits;

// Parsed document, or empty when the text is not valid JSON, is longer than limits.maxBytes or
// nests deeper than limits.maxDepth; *why (when given) then says which, in a few words.
std::optional<Json> parseJson(std::string_view text, std::string* why = nullptr,
                              const JsonLimits& limits = {});

}  // namespace platform
