// The plain records of the global state: statistics, the profile and roster, the card tints, plus
// their JSON forms for the driver's `state` report. The person and seat records (PlayerInfo,
// TablePlayerUIInfo) are the round engine's, from engine/player_info.h. Relies on platform/json.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/player_info.h"
#include "engine/robot_level.h"
#include "platform/core/json.h"
#include "platform/media/image.h"

// Which base address of the counter endpoint is used.
enum class ChooseSERVER : int32_t { Local = 0, Live = 1 };

// The user's game counters. soloGamePlay and soloGameWon count every game; the per-level pairs
// split them by the robots' level of each game (games from before levels existed count as
// Classic), and `byRules` by the house rules (rulesCode; games from before house rules existed
// count as "standard").
struct Statistics {
    struct Count {
        int32_t played = 0, won = 0;
        bool operator==(const Count&) const = default;
    };
    int32_t soloGamePlay = 0, soloGameWon = 0, soloGameNil = 0, soloGameNilSuccess = 0;
    int32_t classicGamePlay = 0, classicGameWon = 0, strongGamePlay = 0, strongGameWon = 0;
    std::map<std::string, Count> byRules;

    int32_t& played(RobotLevel level) {
        return level == RobotLevel::Strong ? strongGamePlay : classicGamePlay;
    }
    int32_t& won(RobotLevel level) {
        return level == RobotLevel::Strong ? strongGameWon : classicGameWon;
    }
};

// The user's profile, statistics and the robot roster. Seats refer to these very records (a
// chip change on the profile shows on the user's seat at once), so the profile and every robot
// are shared records rather than values; `myInfo` is never null.
struct PlayersData {
    std::shared_ptr<PlayerInfo> myInfo = std::make_shared<PlayerInfo>();
    Statistics statistics;
    std::vector<std::shared_ptr<PlayerInfo>> RoboPlayerDetails;  // current shuffled order
};

// Card tints as RRGGBBAA text, turned into colours by HexToColor.
struct CardColor {
    std::string Normal = "FFFFFFFF";         // a playable card
    std::string NormalDisable = "BABABAFF";  // a card that may not be played now
    std::string Selected = "A7FFFFFF";       // a lifted card
    std::string Trump = "A7FFBDFF";          // a playable card of the trump suit
};

// Objects keyed by the record's field names; chips are JSON numbers.
platform::Json toJson(const PlayerInfo& info);
platform::Json toJson(const Statistics& stats);
