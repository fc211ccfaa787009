// The game's call of the JSON entry point: the refusal as a few words for its log.
#include "platform/core/json.h"

namespace platform {

std::optional<Json> parseJson(std::string_view text, std::string* why, const JsonLimits& limits) {
    base::JsonError error = base::JsonError::None;
    auto j = base::parseJson(text, limits, &error);
    if (!j && why) *why = base::jsonErrorText(error, limits);
    return j;
}

}  // namespace platform
