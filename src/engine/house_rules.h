// The house rules a game can be played by, their names as the table, the settings and the
// statistics show them, and the short code that the preference store, the statistics, `simulate
// --rules` and the event log use. The default (every switch off) is the game's own rule set.
// Relies on the standard library only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Rules {
    bool passingOn = false;     // a defender who has beaten nothing may pass the attack on
    bool everyoneAdds = false;  // every seat but the defender may add, not only the attacker
    bool handLimit = false;     // a bout holds at most as many attack cards as the defender held
    bool isDefault() const { return !passingOn && !everyoneAdds && !handLimit; }
    bool operator==(const Rules&) const = default;
};

// "standard", or the switches that are on joined by "+" in a fixed order:
// "passing-on+everyone-adds+hand-limit".
std::string rulesCode(const Rules& rules);
// The rules of a code, or of a comma- or plus-separated list of switch names in any order
// ("standard" or "" for none); nothing for a word it does not know.
std::optional<Rules> parseRulesCode(std::string_view code);
// What a player reads: "Standard rules", or the switches' names joined with " · ".
std::string rulesLabel(const Rules& rules);
// Every rule set there is, the default first.
std::vector<Rules> everyRuleSet();
