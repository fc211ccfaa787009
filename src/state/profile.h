// Profile: the player's record (name, picture, keys), the game statistics, the robot roster
// and the start-up counters, with their keys in the preference store. The keys (the game's
// currency) change in one place, addKeys, which every earner and spender calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/robot_level.h"
#include "platform/media/image.h"
#include "state/records.h"

// The longest name, in characters, that the profile lets a player type; a stored one is read
// back no longer.
inline constexpr std::size_t kUsernameCharacters = 20;

class Profile {
public:
    // A fresh record with `initialKeys` keys (what a fresh install starts with) and no roster.
    void reset(int64_t initialKeys);

    // The record, statistics and roster. Seats refer to the very PlayerInfo records kept here.
    const PlayersData& data() const { return data_; }
    const std::shared_ptr<PlayerInfo>& me() const { return data_.myInfo; }
    int64_t keys() const { return data_.myInfo->chip; }
    int64_t initialKeys() const { return initialKeys_; }

    // Adds n keys (n below zero spends them): the count stays within 0 and the largest count a
    // key count can hold, whatever n is. The change and `why` are logged (`why` names the earner
    // or spender and is no secret), and the record is saved, so that keys paid or spent are kept
    // even if the app dies before its next pause. Returns the change made.
    int64_t addKeys(int64_t n, std::string_view why);
    // Brings the keys to `keys` through addKeys.
    int64_t setKeys(int64_t keys, std::string_view why) {
        return addKeys(keys - data_.myInfo->chip, why);
    }

    // The name as typed (saved with the rest at the next pause).
    void setUsername(std::string name);
    // The player's picture, stored at picturePath(); the record points there and is saved.
    const std::shared_ptr<platform::Sprite>& picture() const { return picture_; }
    void setPicture(std::shared_ptr<platform::Sprite> picture);
    // The default picture (resource "UI/default_profile") and the picture file's path.
    const std::shared_ptr<platform::Sprite>& defaultPicture() const { return defaultPicture_; }
    const std::string& picturePath() const { return picturePath_; }
    // Loads the default picture and sets the picture file's path (the persistent data folder).
    void preparePaths();
    // Writes the default picture as the picture file on a fresh install, then shows that file's
    // picture (the default one when it cannot be read; the file then stays as it is).
    void loadPicture();
    // Picture upload is locked until a rewarded advert has been watched in this run.
    bool pictureLocked() const { return pictureLocked_; }
    void unlockPicture() { pictureLocked_ = false; }

    // One finished game against robots of `level` under the rules with code `rules`; won or not.
    void countGame(RobotLevel level, const std::string& rules);
    void countWin(RobotLevel level, const std::string& rules);

    // The robot roster: appended to once per run, reshuffled for every new table.
    void appendRobots(std::vector<std::shared_ptr<PlayerInfo>> robots);
    void shuffleRobots();

    // --- the preference store ---
    // The older stored form (the key "myProfile", one JSON text): true when it was read and now
    // is the record; false when it is not readable JSON (the separate keys then stand).
    bool takeOlderForm(const std::string& text);
    // Reads the record and the statistics from their separate keys.
    void load();
    PlayerInfo LoadPlayerInfo() const;
    Statistics LoadStatistics() const;
    void SavePlayerInfo() const;
    void SaveStatistics() const;
    // The first, repeated and daily launch counters, collected into launchCounters().
    void CountLaunch();
    const std::vector<std::string>& launchCounters() const { return launchCounters_; }
    std::string guestName() const;

private:
    PlayersData data_;
    int64_t initialKeys_ = 50;
    std::shared_ptr<platform::Sprite> picture_;
    std::shared_ptr<platform::Sprite> defaultPicture_;
    std::string picturePath_;
    bool pictureLocked_ = true;
    std::vector<std::string> launchCounters_;
};
