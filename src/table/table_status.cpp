// The status line's wording; see table_status.h. Everything is appended to the caller's string,
// so that a table that changes every second costs no allocation once the line has grown.
#include "table/table_status.h"

#include "platform/core/i18n.h"

using platform::N_;

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

int firstWithRole(const TableMoment& m, UserStatus role) {
    for (size_t i = 0; i < m.roles.size(); ++i)
        if (m.roles[i] == role) return int(i);
    return -1;
}

std::string_view nameOf(const TableMoment& m, int seat) {
    if (seat == 0) return platform::tr("You");
    return seat > 0 && size_t(seat) < m.names.size() ? std::string_view(m.names[size_t(seat)])
                                                     : platform::tr("A robot");
}

int handOf(const TableMoment& m, int seat) {
    return seat >= 0 && size_t(seat) < m.handSizes.size() ? m.handSizes[size_t(seat)] : 0;
}

// The line in the player's language: a whole sentence with the seats' names and the card in
// its {placeholders}, so that each language puts them where its words go.
bool say(std::string& out, platform::Msg sentence, std::string_view name = {},
         std::string_view other = {}, std::string_view card = {}) {
    out.clear();
    platform::fillInto(out, platform::tr(sentence),
                       {{"name", name}, {"defender", other}, {"card", card}});
    return true;
}

}  // namespace

static size_t CardLabel(const CARD& card, char (&out)[16]) {
    std::string label;
    AppendCardLabel(label, card);
    const size_t n = std::min(label.size(), sizeof out);
    std::memcpy(out, label.data(), n);
    return n;
}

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
    if (m.over) {
        out.clear();
        return true;
    }
    if (m.dealing) return say(out, N_("Dealing the cards"));
    const int defender = firstWithRole(m, UserStatus::DEFENCE);
    const bool turnAttacks = m.turn >= 0 && size_t(m.turn) < m.roles.size() &&
                             m.roles[size_t(m.turn)] == UserStatus::ATTACK;

    if (m.table.empty()) {
        // A new bout: only its attacker has something to do. Between bouts the line keeps
        // saying how the last one ended.
        if (!turnAttacks) return false;
        return m.turn == 0 ? say(out, N_("Your attack"))
                           : say(out, N_("{name} attacks"), nameOf(m, m.turn));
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
        return m.turn < 0 && say(out, N_("All beaten: the cards go to the discard"));
    }
    if (m.take || (m.turn < 0 && open > 0)) {
        if (m.turn < 0)
            return defender == 0 ? say(out, N_("You take the cards"))
                                 : say(out, N_("{name} takes the cards"), nameOf(m, defender));
        if (m.turn == 0)
            return say(out, N_("{name} takes: throw in more or pass"), nameOf(m, defender));
        if (defender == 0) return say(out, N_("{name} throws in: you take"), nameOf(m, m.turn));
        return say(out, N_("{name} throws in: {defender} takes"), nameOf(m, m.turn),
                   nameOf(m, defender));
    }
    if (open > 0) {
        const CARD* toBeat = m.toBeat ? m.toBeat : m.table.back();
        char label[16] = {};
        size_t length = 0;
        if (toBeat) length = CardLabel(*toBeat, label);
        const std::string_view card(label, length);
        if (defender != 0)
            return say(out, N_("{name} must beat the {card} or take"), nameOf(m, defender), {},
                       card);
        return say(out,
                   m.userMayPassOn ? N_("Beat the {card}, pass it on or take")
                                   : N_("Beat the {card} or take"),
                   {}, {}, card);
    }
    // Everything is beaten: the bout ends by itself after five beaten cards or when the defender
    // or the attacker has run out; otherwise the attacker may add a card of a rank on the table.
    const int attacker = turnAttacks ? m.turn : firstWithRole(m, UserStatus::ATTACK);
    if (m.turn < 0 || attacker < 0 || m.slot >= m.boutCap || handOf(m, defender) == 0 ||
        handOf(m, attacker) == 0)
        return say(out, N_("All beaten: the cards go to the discard"));
    if (attacker == 0) return say(out, N_("Add a card of a rank on the table, or pass"));
    return say(out, N_("{name} may add a card or pass"), nameOf(m, attacker));
}
