// Settings: the player's choices that the settings and house-rules screens change and the
// preference store keeps: sound effects, music, vibration, haptics, the robots' level, the house
// rules, and the card look (four-colour faces, large cards). The screens change them in memory;
// they are written back with the rest of the profile (GS::SaveData). The language is chosen and
// kept by the platform's translations (platform/i18n.h), not here.
#pragma once

#include "engine/house_rules.h"
#include "engine/robot_level.h"
#include "platform/core/json.h"

namespace platform {
class PrefsStore;
}

class Settings {
public:
    // Reads every setting (preference keys "vibrate", "sound", "music", "haptic" and
    // "fourColourDeck", "largeCards": 1 on, anything else off; "robotLevel": 0 Classic, 1 Strong;
    // "rulePassingOn", "ruleEveryoneAdds", "ruleHandLimit": 0 or 1; "ruleDeck": 24, 36 or 52). A
    // stored value outside its range reads as the default, with one line logged.
    void load(platform::PrefsStore& store);
    // Writes every setting under its key; the caller flushes the store.
    void save(platform::PrefsStore& store) const;

    bool isSoundOn() const { return sound_; }
    bool isMusic() const { return music_; }
    bool isVibrateOn() const { return vibrate_; }
    bool isHaptic() const { return haptic_; }
    // A game keeps the level and the rules it was dealt with: these are for the next one.
    RobotLevel robotLevel() const { return robotLevel_; }
    const Rules& houseRules() const { return houseRules_; }
    // Faces from the four-colour deck; hand and table cards drawn larger (PlayUI::ApplyCardScale).
    bool isFourColourDeck() const { return fourColourDeck_; }
    bool isLargeCards() const { return largeCards_; }

    void setSoundOn(bool on) { sound_ = on; }
    void setMusic(bool on) { music_ = on; }
    void setVibrateOn(bool on) { vibrate_ = on; }
    void setHaptic(bool on) { haptic_ = on; }
    void setRobotLevel(RobotLevel level) { robotLevel_ = level; }
    // A deck size other than 24, 36 or 52 is refused (the rules stay as they were); false then.
    bool setHouseRules(const Rules& rules);
    void setFourColourDeck(bool on) { fourColourDeck_ = on; }
    void setLargeCards(bool on) { largeCards_ = on; }

    // The "settings" member of the driver's `state`.
    platform::Json stateJson() const;

private:
    bool sound_ = true;
    bool music_ = false;
    bool vibrate_ = false;
    bool haptic_ = true;
    RobotLevel robotLevel_ = RobotLevel::Classic;
    Rules houseRules_;
    bool fourColourDeck_ = false;
    bool largeCards_ = false;
};
