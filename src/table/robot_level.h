// The robots' playing level, as the settings offer it and the statistics count it: Classic is the
// fixed greedy rule of RobotMove, Strong the search of StrongSearch. Plain enumeration, no deps.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class RobotLevel : int32_t { Classic = 0, Strong = 1 };

inline const char* robotLevelName(RobotLevel level) {
    return level == RobotLevel::Strong ? "Strong" : "Classic";
}

// "classic" / "strong" in any case, or "Classic" / "Strong"; nothing else.
inline std::optional<RobotLevel> robotLevelFromName(std::string_view name) {
    auto same = [name](std::string_view word) {
        if (name.size() != word.size()) return false;
        for (size_t i = 0; i < name.size(); ++i)
            if ((name[i] | 0x20) != word[i]) return false;
        return true;
    };
    if (same("classic")) return RobotLevel::Classic;
    if (same("strong")) return RobotLevel::Strong;
    return std::nullopt;
}
