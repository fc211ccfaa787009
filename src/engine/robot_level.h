// The robots' playing level, as the settings offer it and the statistics count it: Classic is the
// fixed greedy rule of RobotMove, Strong the search of StrongSearch. Plain enumeration, no deps.
#pragma once

#include <cstdint>

enum class RobotLevel : int32_t { Classic = 0, Strong = 1 };

inline const char* robotLevelName(RobotLevel level) {
    return level == RobotLevel::Strong ? "Strong" : "Classic";
}
