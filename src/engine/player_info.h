// The records of a person at the table that the seats show: the profile or robot record, and a
// seat of the table set-up (that record and the seat's picture). Plain data kept by the global
// state (the profile and the table set-up); here because the seats read them. Relies on
// platform/image.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/image.h"

// One person at the table: the user (userId 0) or a robot (userId names its picture U_<n>).
struct PlayerInfo {
    int32_t userId = 0;
    std::string username = "Guest";
    std::string profileUrl;  // for the user: path of the picture file
    int64_t chip = 50;       // shown to the user as keys
    int64_t highestChip = 0;
};

// One seat of a table: the seated person's own record and the seat's picture (may be null).
struct TablePlayerUIInfo {
    std::shared_ptr<PlayerInfo> detail = std::make_shared<PlayerInfo>();
    std::shared_ptr<platform::Sprite> pp;
};
