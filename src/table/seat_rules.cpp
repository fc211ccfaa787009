// The seat rules: names, and the Cautious rule on compact cards.
#include "table/seat_rules.h"

#include <array>

namespace {

constexpr int kSmallTop = 10;  // a small card: not a trump, rank 10 or lower
constexpr int kBigTrump = 13;  // king and ace of trumps

bool small(CardId c, int trump) {
    return suitOf(c) != trump && rankOf(c) <= kSmallTop;
}

// Whether a is a better card to give away than b: a non-trump before a trump, then the lower
// rank; equal cards keep hand order (the first one wins).
bool cheaper(CardId a, CardId b, int trump) {
    const bool ta = suitOf(a) == trump, tb = suitOf(b) == trump;
    if (ta != tb) return !ta;
    return rankOf(a) < rankOf(b);
}

uint32_t rankBits(const CardRow& table) {
    uint32_t bits = 0;
    for (CardId c : table) bits |= 1u << rankOf(c);
    return bits;
}

CardId attack(const RoundState& s, const CardRow& hand) {
    const int trump = s.trump;
    if (s.table.empty()) {
        CardId best = kNoCardId;
        for (CardId c : hand)
            if (best == kNoCardId || cheaper(c, best, trump)) best = c;
        return best;
    }
    const uint32_t ranks = rankBits(s.table);
    const bool keep = s.talonSize() > 0;
    CardId best = kNoCardId, forced = kNoCardId;
    for (CardId c : hand) {
        if (!((ranks >> rankOf(c)) & 1u)) continue;
        if (forced == kNoCardId || cheaper(c, forced, trump)) forced = c;
        if (keep && !small(c, trump)) continue;
        if (best == kNoCardId || cheaper(c, best, trump)) best = c;
    }
    if (best != kNoCardId || forced == kNoCardId) return best;
    // Only kept cards would do: a pass, or a declined throw-in where the rules allow one.
    if (s.pending.turn == Turn::ThrowIn && !RoundModel::legal(s, s.pending.seat, kNoCardId))
        return forced;
    return kNoCardId;
}

CardId defence(const RoundState& s, const CardRow& hand) {
    if (s.table.empty()) return kNoCardId;
    const int trump = s.trump;
    // The first attack card not yet beaten (the last card on the table in a plain bout).
    CardId toBeat = RoundModel::cardToBeat(s);
    if (toBeat == kNoCardId) toBeat = s.table.back();
    CardId inSuit = kNoCardId, trumpBeater = kNoCardId;
    for (CardId c : hand) {
        if (!RoundModel::beats(c, toBeat, trump)) continue;
        if (suitOf(c) == suitOf(toBeat)) {
            if (inSuit == kNoCardId || rankOf(c) < rankOf(inSuit)) inSuit = c;
        } else if (trumpBeater == kNoCardId || rankOf(c) < rankOf(trumpBeater)) {
            trumpBeater = c;
        }
    }
    // A trump attack card is beaten in suit, so `inSuit` may be a trump too.
    const CardId beater = inSuit != kNoCardId ? inSuit : trumpBeater;
    if (beater == kNoCardId) return kNoCardId;
    if (s.talonSize() > 0 && suitOf(beater) == trump && rankOf(beater) >= kBigTrump &&
        small(toBeat, trump))
        return kNoCardId;
    return beater;
}

}  // namespace

const char* seatRuleName(SeatRule rule) {
    switch (rule) {
        case SeatRule::Classic:
            return "classic";
        case SeatRule::Cautious:
            return "cautious";
        case SeatRule::Strong:
            return "strong";
        case SeatRule::Previous:
            return "previous";
    }
    return "classic";
}

std::optional<SeatRule> seatRuleNamed(std::string_view name) {
    for (SeatRule r : {SeatRule::Classic, SeatRule::Cautious, SeatRule::Strong, SeatRule::Previous})
        if (name == seatRuleName(r)) return r;
    return std::nullopt;
}

namespace seat_rules {

CardId cautiousAnswer(const RoundState& s) {
    if (!s.pending.open()) return kNoCardId;
    const CardRow& hand = s.hands[size_t(s.pending.seat)];
    return s.pending.turn == Turn::Defend ? defence(s, hand) : attack(s, hand);
}

}  // namespace seat_rules
