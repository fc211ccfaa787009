// The Cautious rule in one table of cases (cards written suit letter + rank; trump K; hands in the
// order the seat holds them), and its names.
#include "table/seat_rules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compact_cards.h"

namespace {

// Runs seat_rules::cautiousAnswer on hand-built positions and checks both the exact answer and
// that RoundModel::legal accepts it. Each case's text becomes card rows in a fresh three-seat
// RoundState, whose bout, role and pending turn are then filled in to fit the table. Passing and
// taking are answers too, given as kNoCardId, and go through the same two checks. A second test
// converts rule names there and back.
struct Case {
    const char* what;
    int seat;
    Turn turn;
    const char* hand;
    const char* table;
    int talon;
    const char* answer;  // "-" for no card
};

CardRow row(const std::string& text) {
    CardRow r;
    std::istringstream in(text);
    for (std::string t; in >> t;) r.push(card(t));
    return r;
}

}  // namespace

TEST(SeatRules, TheCautiousRule) {
    // clang-format off
    const Case cases[] = {
        {"lead: the lowest non-trump", 1, Turn::Lead, "L14 S7 K6 F7", "", 10, "S7"},
        {"lead: only trumps, the lowest", 1, Turn::Lead, "K9 K6", "", 10, "K6"},
        {"add: the lowest small card of a rank on the table", 1, Turn::Add, "L12 K7 L9 F7", "S7 S9", 10, "F7"},
        {"add: only a trump of the ranks while the talon lasts: pass", 1, Turn::Add, "K7 L8", "S7 S9", 10, "-"},
        {"add: a high card is kept while the talon lasts", 1, Turn::Add, "L12 L8", "S12 S13", 10, "-"},
        {"add: the talon empty, a trump goes", 1, Turn::Add, "K7 L8", "S7 S9", 0, "K7"},
        {"throw-in: a robot with only kept cards throws the cheapest", 2, Turn::ThrowIn, "K7 L12", "S7 L7 S12", 10, "L12"},
        {"throw-in: seat 0 with only kept cards declines", 0, Turn::ThrowIn, "K7 L12", "S7 L7 S12", 10, "-"},
        {"defend: the lowest higher card of the suit", 1, Turn::Defend, "L13 L9 K6", "L8", 10, "L9"},
        {"defend: else the lowest trump", 1, Turn::Defend, "K13 K6 S14", "L8", 10, "K6"},
        {"defend: no king of trumps on a small card while the talon lasts", 1, Turn::Defend, "K13 S14", "L8", 10, "-"},
        {"defend: the talon empty, the king goes", 1, Turn::Defend, "K13 S14", "L8", 0, "K13"},
        {"defend: on a high card the ace of trumps may go", 1, Turn::Defend, "K14", "L12", 10, "K14"},
        {"defend: a trump beaten by a higher trump", 1, Turn::Defend, "K8 K12", "K7", 10, "K8"},
        {"defend: nothing beats: take", 1, Turn::Defend, "L6 S6", "L8", 10, "-"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoundState s;
        s.players = 3;
        s.trump = 3;
        // Only the asked seat gets cards; the other hands stay as a new RoundState has them.
        s.hands[size_t(c.seat)] = row(c.hand);
        s.table = row(c.table);
        // The bout as the model keeps it: attack and cover by turns.
        for (int i = 0; i < s.table.size(); ++i) {
            // Attack cards are stored while covers are only counted. The table "S7 L7 S12" gives
            // attacks S7 and S12 and one cover, so S12 is still open.
            if (i % 2 == 0)
                s.bout.attack[size_t(s.bout.attacks++)] = s.table[i];
            else
                ++s.bout.covers;
        }
        // Lead, Add and ThrowIn are all asked of a seat in the attacking role.
        s.roles[size_t(c.seat)] = c.turn == Turn::Defend ? Role::Defence : Role::Attack;
        // Only the end index is set and no talon cards are filled in, so a case can turn on
        // whether the talon lasts but not on what it holds.
        s.talonEnd = uint8_t(c.talon);
        s.pending = {int8_t(c.seat), c.turn};
        const CardId answer = seat_rules::cautiousAnswer(s);
        // The dash is tested first, so it is never parsed as a card.
        EXPECT_EQ(answer, std::string(c.answer) == "-" ? kNoCardId : card(c.answer));
        EXPECT_TRUE(RoundModel::legal(s, c.seat, answer));
    }
}

TEST(SeatRules, NamesRoundTrip) {
    for (SeatRule r : {SeatRule::Classic, SeatRule::Cautious, SeatRule::Strong, SeatRule::Previous})
        EXPECT_EQ(seatRuleNamed(seatRuleName(r)), r);
    // An unknown name must give an empty optional, not some default rule.
    EXPECT_FALSE(seatRuleNamed("mixed").has_value());
}
