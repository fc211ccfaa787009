// The status line under the table: what the table waits for, in plain words ("Beat the 8♦ or
// take", "Ivo takes: throw in more or pass", "Your attack"). The text is worked out from what
// the table shows at one moment (the lit turn ring, the roles, the cards on the table), so the
// round engine never has to report anything to it. Relies on engine/card.h only.
#pragma once

#include <string>
#include <vector>

#include "engine/card.h"

// What the status line reads from the table at one moment. Seat 0 is the user. Kept by its
// owner from one moment to the next, so that its lists and texts reuse their storage.
struct TableMoment {
    bool dealing = false;            // the deal animation is under way
    bool over = false;               // the result is showing
    int turn = -1;                   // the seat whose turn ring is lit; -1 none
    bool take = false;               // the defender has taken and the others throw in
    int slot = 0;                    // the next attack slot (the round engine's _tableDeckInex)
    std::vector<std::string> names;  // display names by seat
    std::vector<UserStatus> roles;   // by seat
    std::vector<int> handSizes;      // by seat
    std::vector<const CARD*> table;  // in the order played; each card's _deckindex names its seat
    const CARD* toBeat = nullptr;    // the attack card to beat next (null: the last one played)
    // Attack cards on the table not yet beaten, as the rules keep them; -1: count the defender's
    // cards on the table as the covers (while a take's cards are still flying off).
    int openAttacks = -1;
    int boutCap = 5;                 // beaten attack cards that end a bout by themselves
    bool userMayPassOn = false;      // the user defends and may pass the attack on
};

// Writes the line for this moment into `out`, reusing its storage; empty when nothing needs
// saying (the result is up). False, with `out` left as it was, when the moment is a step between
// two turns, where the line keeps what it said last.
bool TableStatusText(const TableMoment& m, std::string& out);

// Appends a card as players write it: "8♦", "10♠", "Q♥", "A♣".
void AppendCardLabel(std::string& out, const CARD& card);
