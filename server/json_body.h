// Request bodies as JSON, parsed without recursion into a document no deeper than a limit and
// with each member name given once per object, so that a hostile body can neither exhaust the
// stack nor say two things at once. Relies on nlohmann::json's SAX interface.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mirel::server {

using Json = nlohmann::ordered_json;

inline constexpr std::size_t kJsonDepthLimit = 32;  // nested objects and arrays

enum class JsonBodyError { None, Syntax, TooDeep, DuplicateKey };

// The document, or none with the reason in *error.
std::optional<Json> parseJsonBody(std::string_view text, JsonBodyError* error,
                                  std::size_t depthLimit = kJsonDepthLimit);

}  // namespace mirel::server
