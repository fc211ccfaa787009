// The status line's wording; see table_status.h. Everything is appended to the caller's string,
// so that a table that changes every second costs no allocation once the line has grown.
#include "table/table_status.h"

#include <cstdio>
#include <string_view>

namespace {

int firstWithRole(const TableMoment& m, UserStatus role) {
    for (size_t i = 0; i < m.roles.size(); ++i)
        if (m.roles[i] == role) return int(i);
    return -1;
}

std::string_view nameOf(const TableMoment& m, int seat) {
    if (seat == 0) return "You";
    return seat > 0 && size_t(seat) < m.names.size() ? std::string_view(m.names[size_t(seat)])
                                                     : "A robot";
}

int handOf(const TableMoment& m, int seat) {
    return seat >= 0 && size_t(seat) < m.handSizes.size() ? m.handSizes[size_t(seat)] : 0;
}

// Appends its words one after the other.
template <class... Parts>
bool say(std::string& out, const Parts&... parts) {
    out.clear();
    (out.append(std::string_view(parts)), ...);
    return true;
}

}  // namespace

void AppendCardLabel(std::string& out, const CARD& card) {
    static constexpr std::string_view kRanks[] = {"J", "Q", "K", "A"};
    if (card.card_value >= 11 && card.card_value <= 14) {
        out.append(kRanks[card.card_value - 11]);
    } else {
        char digits[12];
        const int n = std::snprintf(digits, sizeof digits, "%d", card.card_value);
        out.append(digits, size_t(n > 0 ? n : 0));
    }
    switch (card.card_type) {
        case CardType::L:
            out.append("\u2665");
            break;  // hearts
        case CardType::S:
            out.append("\u2660");
            break;  // spades
        case CardType::F:
            out.append("\u2666");
            break;  // diamonds
        case CardType::K:
            out.append("\u2663");
            break;  // clubs
        case CardType::N:
            break;
    }
}

bool TableStatusText(const TableMoment& m, std::string& out) {
    if (m.over) return say(out);
    if (m.dealing) return say(out, "Dealing the cards");
    const int defender = firstWithRole(m, UserStatus::DEFENCE);
    const bool turnAttacks = m.turn >= 0 && size_t(m.turn) < m.roles.size() &&
                             m.roles[size_t(m.turn)] == UserStatus::ATTACK;

    if (m.table.empty()) {
        // A new bout: only its attacker has something to do. Between bouts the line keeps
        // saying how the last one ended.
        if (!turnAttacks) return false;
        return m.turn == 0 ? say(out, "Your attack") : say(out, nameOf(m, m.turn), " attacks");
    }

    // The defender's cards on the table are the covers; every other card is an attack card.
    int covers = 0;
    for (const CARD* c : m.table)
        if (c && defender >= 0 && c->_deckindex == defender) ++covers;
    // Attack cards not yet beaten. A defender's own card is not always a cover: passed on, it
    // attacks the seat that defends now.
    const int open = m.openAttacks >= 0 ? m.openAttacks : int(m.table.size()) - 2 * covers;

    if (defender < 0) {
        // The roles are reset once the hands are refilled, while the swept cards still lie on
        // the table; the first card of a bout is followed by its defence turn in the same step.
        return m.turn < 0 && say(out, "All beaten: the cards go to the discard");
    }
    if (m.take || (m.turn < 0 && open > 0)) {
        if (m.turn < 0)
            return defender == 0 ? say(out, "You take the cards")
                                 : say(out, nameOf(m, defender), " takes the cards");
        if (m.turn == 0) return say(out, nameOf(m, defender), " takes: throw in more or pass");
        if (defender == 0) return say(out, nameOf(m, m.turn), " throws in: you take");
        return say(out, nameOf(m, m.turn), " throws in: ", nameOf(m, defender), " takes");
    }
    if (open > 0) {
        if (defender == 0)
            say(out, "Beat the ");
        else
            say(out, nameOf(m, defender), " must beat the ");
        const CARD* toBeat = m.toBeat ? m.toBeat : m.table.back();
        if (toBeat) AppendCardLabel(out, *toBeat);
        out.append(defender == 0 && m.userMayPassOn ? ", pass it on or take" : " or take");
        return true;
    }
    // Everything is beaten: the bout ends by itself after five beaten cards or when the defender
    // or the attacker has run out; otherwise the attacker may add a card of a rank on the table.
    const int attacker = turnAttacks ? m.turn : firstWithRole(m, UserStatus::ATTACK);
    if (m.turn < 0 || attacker < 0 || m.slot >= m.boutCap || handOf(m, defender) == 0 ||
        handOf(m, attacker) == 0)
        return say(out, "All beaten: the cards go to the discard");
    if (attacker == 0) return say(out, "Add a card of a rank on the table, or pass");
    return say(out, nameOf(m, attacker), " may add a card or pass");
}
