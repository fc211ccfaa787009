// Settings: reading and writing the player's choices in the preference store.
#include "state/settings.h"

#include "platform/core/log.h"
#include "platform/core/prefs_store.h"

using namespace platform;

// Translates the player's choices between typed fields and the integer entries of the preference
// store. Loading accepts only a stored 1 as on, so sound, on when its key is missing, goes off for
// a stored 2. Saving writes the same keys back as 0 or 1, and the deck as its size. The house
// rules can also be replaced in memory, behind the same deck-size test that loading uses.
void Settings::load(PrefsStore& store) {
    vibrate_ = store.getInt("vibrate", 0) == 1;
    sound_ = store.getInt("sound", 1) == 1;
    music_ = store.getInt("music", 0) == 1;
    haptic_ = store.getInt("haptic", 1) == 1;
    fourColourDeck_ = store.getInt("fourColourDeck", 0) == 1;
    largeCards_ = store.getInt("largeCards", 0) == 1;
    // Anything but the integer 0 or 1 (a text value reads as -1) means Classic robots.
    const int32_t level = store.hasKey("robotLevel") ? store.getInt("robotLevel", -1) : 0;
    robotLevel_ = level == 1 ? RobotLevel::Strong : RobotLevel::Classic;
    // A missing key was already read as 0, so a fresh store logs nothing; a stored 2 logs and
    // gives Classic.
    if (level != 0 && level != 1)
        logWarn("GS: the stored robot level is not 0 or 1; Classic robots");
    // This replaces the whole struct, deck included, so the deck has to be set after it.
    houseRules_ = {.passingOn = store.getInt("rulePassingOn", 0) == 1,
                   .everyoneAdds = store.getInt("ruleEveryoneAdds", 0) == 1,
                   .handLimit = store.getInt("ruleHandLimit", 0) == 1};
    // Anything but 24, 36 or 52 (a text value reads as -1) means the 36-card deck.
    const int32_t deck = store.getInt("ruleDeck", 36);
    // The size is tested before the narrowing to uint8_t: 280 narrowed first would become 24.
    houseRules_.deck = uint8_t(deckSizeAllowed(deck) ? deck : 36);
    if (!deckSizeAllowed(deck)) logWarn("GS: the stored deck size is not 24, 36 or 52; 36 cards");
}

void Settings::save(PrefsStore& store) const {
    store.setInt("music", music_ ? 1 : 0);
    store.setInt("haptic", haptic_ ? 1 : 0);
    store.setInt("vibrate", vibrate_ ? 1 : 0);
    store.setInt("sound", sound_ ? 1 : 0);
    store.setInt("robotLevel", robotLevel_ == RobotLevel::Strong ? 1 : 0);
    store.setInt("rulePassingOn", houseRules_.passingOn ? 1 : 0);
    store.setInt("ruleEveryoneAdds", houseRules_.everyoneAdds ? 1 : 0);
    store.setInt("ruleHandLimit", houseRules_.handLimit ? 1 : 0);
    // Written as a plain number, since load reads the size itself and not a flag.
    store.setInt("ruleDeck", houseRules_.deck);
    store.setInt("fourColourDeck", fourColourDeck_ ? 1 : 0);
    store.setInt("largeCards", largeCards_ ? 1 : 0);
}

bool Settings::setHouseRules(const Rules& rules) {
    if (!deckSizeAllowed(rules.deck)) return false;
    houseRules_ = rules;
    return true;
}

Json Settings::stateJson() const {
    return {{"isSoundOn", sound_},
            {"isMusic", music_},
            {"isVibrateOn", vibrate_},
            {"isHaptic", haptic_},
            {"robotLevel", robotLevelName(robotLevel_)},
            {"houseRules", rulesCode(houseRules_)}};
}
