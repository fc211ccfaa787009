// The rules a seat can play by, on compact cards: the Classic rule of the robots, the Cautious
// rule (a second fixed rule that keeps its strength for the end of the game, used as an opponent
// in the benchmark and as one of the opponent models of the Strong search's play-outs), the
// Strong search and the previous Strong search (kept for the benchmark, not offered in the game).
// Relies on engine/round_model.h.
//
// The Cautious rule, for the decision pending in a round state:
// - lead: the lowest non-trump card (the first of that rank in hand order), else the lowest trump;
// - add or throw in: among the cards of a rank on the table, while the talon lasts only the small
//   ones (not a trump, rank 10 or lower), once it is empty any; the lowest non-trump, else the
//   lowest trump; none: pass, or decline a throw-in where that is allowed (seat 0), else the
//   lowest card of a rank on the table, since a robot never declines;
// - defend: the lowest higher card of the attack card's suit, else the lowest trump that beats
//   it; but while the talon lasts never a king or ace of trumps on a small card: take instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/round_model.h"

enum class SeatRule : uint8_t { Classic, Cautious, Strong, Previous };

// "classic", "cautious", "strong", "previous".
const char* seatRuleName(SeatRule rule);
std::optional<SeatRule> seatRuleNamed(std::string_view name);
// Whether a seat of this rule searches (and so keeps a card memory).
inline bool seatRuleSearches(SeatRule rule) {
    return rule == SeatRule::Strong || rule == SeatRule::Previous;
}

namespace seat_rules {

// The Cautious rule's answer to the pending decision of `s` (a card, or kNoCardId).
CardId cautiousAnswer(const RoundState& s);

}  // namespace seat_rules
