// The house rules' names and codes.
#include "platform/core/i18n.h"

using platform::N_;
#include "engine/house_rules.h"

#include "platform/core/i18n.h"

namespace {

// One on/off rule: on points to its member in Rules, so the functions below can read or set it in
// a loop. The code is stored and parsed; the label is a message id, translated only when shown.
struct Switch {
    bool Rules::*on;
    const char* code;
    const char* label;
};

// The order here is the order in codes and labels. A new switch also needs its bit in everyRuleSet
// and its test in Rules::isDefault.
constexpr Switch kSwitches[] = {
    {&Rules::passingOn, "passing-on", N_("Passing on").id},
    {&Rules::everyoneAdds, "everyone-adds", N_("Everyone adds").id},
    {&Rules::handLimit, "hand-limit", N_("Hand limit").id},
};

}  // namespace

std::string rulesCode(const Rules& rules) {
    std::string out;
    for (const Switch& s : kSwitches) {
        if (!(rules.*s.on)) continue;
        if (!out.empty()) out += '+';
        out += s.code;
    }
    // 36 is the default and goes unnamed: hand limit with 24 cards gives "hand-limit+deck-24".
    if (rules.deck != 36) {
        if (!out.empty()) out += '+';
        out += "deck-" + std::to_string(rules.deck);
    }
    return out.empty() ? "standard" : out;
}

std::optional<Rules> parseRulesCode(std::string_view code) {
    Rules rules;
    size_t at = 0;
    // For "hand-limit,deck-24" at goes 0, 11, 19 and stops past the length of 18. An empty code
    // gets one pass with an empty word.
    while (at <= code.size()) {
        size_t end = code.find_first_of(",+", at);
        if (end == std::string_view::npos) end = code.size();
        const std::string_view word = code.substr(at, end - at);
        at = end + 1;
        // Skipping "standard" does not clear switches that were read before it.
        if (word.empty() || word == "standard") continue;
        if (word == "deck-24" || word == "deck-36" || word == "deck-52") {
            // The sixth character tells the three sizes apart; of two deck words the later one
            // wins.
            rules.deck = uint8_t(word[5] == '2' && word[6] == '4' ? 24 : word[5] == '3' ? 36 : 52);
            continue;
        }
        bool known = false;
        for (const Switch& s : kSwitches)
            if (word == s.code) {
                rules.*s.on = true;
                known = true;
            }
        if (!known) return std::nullopt;
    }
    return rules;
}

std::string rulesLabel(const Rules& rules) {
    std::string out;
    for (const Switch& s : kSwitches) {
        if (!(rules.*s.on)) continue;
        if (!out.empty()) out += " \u00b7 ";
        out += platform::tr(s.label);
    }
    if (rules.deck != 36) {
        if (!out.empty()) out += " \u00b7 ";
        out += platform::trCount("{n} card", "{n} cards", rules.deck);
    }
    return out.empty() ? platform::tr("Standard rules") : out;
}

std::vector<Rules> everyRuleSet() {
    std::vector<Rules> out;
    // 36 comes first so that set 0 opens the list with the default. Three decks times eight sets
    // make 24 entries; set 5, for example, is passing on with the hand limit.
    for (const uint8_t deck : {uint8_t(36), uint8_t(24), uint8_t(52)})
        for (int set = 0; set < 8; ++set)
            out.push_back({.passingOn = (set & 1) != 0,
                           .everyoneAdds = (set & 2) != 0,
                           .handLimit = (set & 4) != 0,
                           .deck = deck});
    return out;
}
