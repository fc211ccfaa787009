// JSON for the whole app: member order is kept as written (the headless protocol and the saved
// files compare as text). Relies on nlohmann::json; parsing never throws to the caller.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::ordered_json;

// Parsed document, or empty when text is not valid JSON. Compact output is j.dump().
inline std::optional<Json> parseJson(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

}  // namespace platform
