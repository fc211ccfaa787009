// The status line's wording; see table_status.h.
#include "table/table_status.h"

namespace {

int firstWithRole(const TableMoment& m, UserStatus role) {
    for (size_t i = 0; i < m.roles.size(); ++i)
        if (m.roles[i] == role) return int(i);
    return -1;
}

std::string nameOf(const TableMoment& m, int seat) {
    if (seat == 0) return "You";
    return seat > 0 && size_t(seat) < m.names.size() ? m.names[size_t(seat)] : std::string("A robot");
}

int handOf(const TableMoment& m, int seat) {
    return seat >= 0 && size_t(seat) < m.handSizes.size() ? m.handSizes[size_t(seat)] : 0;
}

}  // namespace

std::string CardLabel(const CARD& card) {
    static const char* kRanks[] = {"J", "Q", "K", "A"};
    std::string rank = card.card_value >= 11 && card.card_value <= 14 ? kRanks[card.card_value - 11]
                                                                        : std::to_string(card.card_value);
    switch (card.card_type) {
        case CardType::L: return rank + "\u2665";  // hearts
        case CardType::S: return rank + "\u2660";  // spades
        case CardType::F: return rank + "\u2666";  // diamonds
        case CardType::K: return rank + "\u2663";  // clubs
        case CardType::N: break;
    }
    return rank;
}

std::optional<std::string> TableStatusText(const TableMoment& m) {
    if (m.over) return std::string();
    if (m.dealing) return std::string("Dealing the cards");
    const int defender = firstWithRole(m, UserStatus::DEFENCE);
    const bool turnAttacks = m.turn >= 0 && size_t(m.turn) < m.roles.size() && m.roles[size_t(m.turn)] == UserStatus::ATTACK;

    if (m.table.empty()) {
        // A new bout: only its attacker has something to do. Between bouts the line keeps
        // saying how the last one ended.
        if (!turnAttacks) return std::nullopt;
        return m.turn == 0 ? std::string("Your attack") : nameOf(m, m.turn) + " attacks";
    }

    // The defender's cards on the table are the covers; every other card is an attack card.
    int covers = 0;
    for (const CARD* c : m.table)
        if (c && defender >= 0 && c->_deckindex == defender) ++covers;
    const int open = int(m.table.size()) - 2 * covers;  // attack cards not yet beaten

    if (defender < 0) {
        // The roles are reset once the hands are refilled, while the swept cards still lie on
        // the table; the first card of a bout is followed by its defence turn in the same step.
        if (m.turn < 0) return std::string("All beaten: the cards go to the discard");
        return std::nullopt;
    }
    if (m.take || (m.turn < 0 && open > 0)) {
        if (m.turn < 0) return defender == 0 ? std::string("You take the cards") : nameOf(m, defender) + " takes the cards";
        if (m.turn == 0) return nameOf(m, defender) + " takes: throw in more or pass";
        return nameOf(m, m.turn) + " throws in: " + (defender == 0 ? std::string("you take") : nameOf(m, defender) + " takes");
    }
    if (open > 0) {
        const std::string card = m.table.back() ? CardLabel(*m.table.back()) : std::string("card");
        if (defender == 0) return "Beat the " + card + " or take";
        return nameOf(m, defender) + " must beat the " + card + " or take";
    }
    // Everything is beaten: the bout ends by itself after five beaten cards or when the defender
    // or the attacker has run out; otherwise the attacker may add a card of a rank on the table.
    int attacker = turnAttacks ? m.turn : firstWithRole(m, UserStatus::ATTACK);
    if (m.turn < 0 || attacker < 0 || m.slot >= 5 || handOf(m, defender) == 0 || handOf(m, attacker) == 0)
        return std::string("All beaten: the cards go to the discard");
    if (attacker == 0) return std::string("Add a card of a rank on the table, or pass");
    return nameOf(m, attacker) + " may add a card or pass";
}
