// The app's one JSON entry point: size and depth are checked on the raw text (one pass, no
// recursion), then nlohmann's iterative parser builds the value.
#include "platform/json.h"

namespace platform {

int jsonNesting(std::string_view text, int stopAbove) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > stopAbove) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

std::optional<Json> parseJson(std::string_view text, std::string* why, const JsonLimits& limits) {
    auto refuse = [why](std::string reason) -> std::optional<Json> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (text.size() > limits.maxBytes)
        return refuse("larger than " + std::to_string(limits.maxBytes) + " bytes");
    if (jsonNesting(text, limits.maxDepth) > limits.maxDepth)
        return refuse("nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return refuse("not valid JSON");
    return std::optional<Json>(std::move(j));
}

}  // namespace platform
