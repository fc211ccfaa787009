// The Classic robots' rule, written once for any card type: the round engine's CARD records (the
// robot strategy) and the rules model's compact cards (the search's play-outs and the model's own
// default answer) both instantiate it. Each choice is one pass over the hand and allocates
// nothing. Header-only; relies on the standard library.
//
// Attack: on an empty table every card is a candidate; otherwise only cards whose rank is on the
// table (any suit, attack or cover card), and no candidate means "no card". The reference is the
// lowest non-trump candidate (the lowest of all when every candidate is a trump; among equals the
// last one in hand order). The answer is the first candidate of the reference's suit.
// Defence: beat the last table card with the first higher card of its suit if there is one, else
// with the first trump (a trump is beaten only by a higher trump), else "no card".
//
// A card type's traits give `Card`, `suit(c)` (0..3, or 4 for none), `rank(c)` and `none()`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace classic_rule {

inline constexpr int32_t kTopRank = 14;  // no rank of the deck exceeds this

// The ranks lying on a table, as bits for ranks 0..63; any other rank (never dealt) is looked up
// card by card.
template <class Traits, class Table>
class RankSet {
public:
    explicit RankSet(const Table& table) : table_(table) {
        for (const auto& c : table)
            if (inRange(Traits::rank(c))) bits_ |= uint64_t{1} << Traits::rank(c);
    }
    bool contains(int32_t rank) const {
        if (inRange(rank)) return (bits_ >> rank) & 1u;
        for (const auto& c : table_)
            if (Traits::rank(c) == rank) return true;
        return false;
    }

private:
    static bool inRange(int32_t rank) { return rank >= 0 && rank < 64; }
    const Table& table_;
    uint64_t bits_ = 0;
};

// A lead on an empty table, else a card of a rank on the table; Traits::none() when there is none.
template <class Traits, class Hand, class Table>
typename Traits::Card attack(const Hand& hand, const Table& table, int trump) {
    using Card = typename Traits::Card;
    const RankSet<Traits, Table> ranks(table);
    const bool any = table.empty();
    bool onlyTrumps = true, haveLowest = false, haveOther = false;
    int32_t lowestBound = kTopRank, otherBound = kTopRank;
    Card lowest = Traits::none(), lowestOther = Traits::none();
    std::array<Card, 5> firstOfSuit;
    firstOfSuit.fill(Traits::none());
    std::array<bool, 5> seenSuit{};
    for (const Card& c : hand) {
        const int32_t rank = Traits::rank(c);
        if (!any && !ranks.contains(rank)) continue;
        const int suit = Traits::suit(c);
        if (suit >= 0 && suit < 5 && !seenSuit[size_t(suit)]) {
            seenSuit[size_t(suit)] = true;
            firstOfSuit[size_t(suit)] = c;
        }
        if (rank <= lowestBound) {
            lowest = c;
            lowestBound = rank;
            haveLowest = true;
        }
        if (suit != trump) {
            onlyTrumps = false;
            if (rank <= otherBound) {
                lowestOther = c;
                otherBound = rank;
                haveOther = true;
            }
        }
    }
    const bool haveReference = onlyTrumps ? haveLowest : haveOther;
    if (!haveReference) return Traits::none();
    const int suit = Traits::suit(onlyTrumps ? lowest : lowestOther);
    return suit >= 0 && suit < 5 ? firstOfSuit[size_t(suit)] : Traits::none();
}

// A card of the hand that beats `toBeat`; Traits::none() when there is none.
template <class Traits, class Hand>
typename Traits::Card defenceAgainst(const Hand& hand, const typename Traits::Card& toBeat,
                                     int trump) {
    using Card = typename Traits::Card;
    const int beatSuit = Traits::suit(toBeat);
    const int32_t beatRank = Traits::rank(toBeat);
    bool haveTrump = false;
    Card firstTrump = Traits::none();
    for (const Card& c : hand) {
        const int suit = Traits::suit(c);
        if (suit == beatSuit) {
            // The first beater in suit wins over any trump, wherever that trump stands.
            if (Traits::rank(c) > beatRank) return c;
        } else if (suit == trump && !haveTrump) {
            firstTrump = c;
            haveTrump = true;
        }
    }
    return firstTrump;
}

// A card of the hand that beats the last table card; Traits::none() when there is none.
template <class Traits, class Hand, class Table>
typename Traits::Card defence(const Hand& hand, const Table& table, int trump) {
    if (table.empty()) return Traits::none();
    return defenceAgainst<Traits>(hand, *(table.end() - 1), trump);
}

}  // namespace classic_rule
