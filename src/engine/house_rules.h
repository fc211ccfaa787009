// The house rules a game can be played by, their names as the table, the settings and the
// statistics show them, and the short code that the preference store, the statistics, `simulate
// --rules` and the event log use. The default (every switch off) is the game's own rule set.
// Relies on the standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Rules {
    bool passingOn = false;     // a defender who has beaten nothing may pass the attack on
    bool everyoneAdds = false;  // every seat but the defender may add, not only the attacker
    bool handLimit = false;     // a bout holds at most as many attack cards as the defender held
    uint8_t deck = 36;          // 24 (nine to the ace), 36 (six to the ace) or 52 (two to the ace)
    bool isDefault() const { return !passingOn && !everyoneAdds && !handLimit && deck == 36; }
    bool operator==(const Rules&) const = default;
};

// The lowest rank of a deck of `deck` cards: 9 for 24, 6 for 36, 2 for 52 (an ace is 14).
inline constexpr int lowestRank(int deck) {
    return 15 - deck / 4;
}
// Whether `deck` is one of the sizes a game can be played with.
inline constexpr bool deckSizeAllowed(int deck) {
    return deck == 24 || deck == 36 || deck == 52;
}

// "standard", or the switches that are on joined by "+" in a fixed order, the deck last:
// "passing-on+everyone-adds+hand-limit+deck-24".
std::string rulesCode(const Rules& rules);
// The rules of a code, or of a comma- or plus-separated list of switch names in any order
// ("standard" or "" for none); nothing for a word it does not know.
std::optional<Rules> parseRulesCode(std::string_view code);
// What a player reads: "Standard rules", or the switches' names joined with " · ".
std::string rulesLabel(const Rules& rules);
// Every rule set there is, the default first.
std::vector<Rules> everyRuleSet();
