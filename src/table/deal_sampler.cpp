// The determinizer: random deals consistent with a seat's knowledge.
#include "table/deal_sampler.h"

#include <algorithm>
#include <bit>

namespace {

// How much less likely a deal is for each card in a place play suggested it is not in.
constexpr double kDoubtfulWeight = 0.4;
// Tries at placing cards by constraint; the loop in sample() makes one more pass after these,
// which ignores the constraints.
constexpr int kTries = 3;

// Advances `x` in place, so calling it again on the same variable yields the next value of a
// sequence.
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// `k` must be from 1 to 63: with 0 the right shift would be by 64, which is undefined.
uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// Whether the card memory's layout of `seat` describes the hand the point counts.
bool usableLayout(const DecisionPoint& p, int seat) {
    const HandLayout& l = p.layouts[size_t(seat)];
    // The known cards must agree too: a hand of 6 with 2 seen cards needs a layout of 6 with 4
    // unknown places. A seat that fails here is dealt without its layout.
    return l.size > 0 && l.size == p.handSizes[size_t(seat)] &&
           l.unknown() == p.handSizes[size_t(seat)] - p.open.hands[size_t(seat)].size();
}

// An unknown place of a hand with a layout.
struct Place {
    int8_t seat = 0;
    int8_t index = 0;
    // Card bits, already narrowed to the unseen cards, so their count measures how constrained the
    // place really is.
    uint64_t excluded = 0;
};

}  // namespace

SearchRng::SearchRng(uint64_t seed) {
    // An all-zero state would yield zeros for ever; the four successive outputs are distinct, so
    // at most one of them is zero.
    for (uint64_t& v : s_) v = splitmix(seed);
}

uint64_t SearchRng::next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    // Saved before s_[1] changes; the lines below each use words already updated, so their order
    // matters.
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

uint64_t mixSeed(uint64_t a, uint64_t b, uint64_t c) {
    uint64_t x = a;
    uint64_t h = splitmix(x);
    // The hash so far replaces the advanced `x`, so each number is mixed on top of those before it
    // and the order of the arguments counts.
    x = h ^ b;
    h = splitmix(x);
    x = h ^ c;
    return splitmix(x);
}

bool DecisionPoint::consistent() const {
    // The trump under the talon is known, so it is no hidden place. With two seats of 6 cards,
    // nothing seen and a talon of 24 with the trump, 23 + 6 = 29 cards must be unseen.
    int places = talonCount - (trumpInTalon ? 1 : 0);
    if (places < 0) return false;
    for (int i = 0; i < open.players; ++i) {
        if (i == seat()) {
            if (open.hands[size_t(i)].size() != handSizes[size_t(i)]) return false;
            continue;
        }
        const int unknown = handSizes[size_t(i)] - open.hands[size_t(i)].size();
        if (unknown < 0) return false;
        places += unknown;
    }
    return places == unseen.size();
}

bool DecisionPoint::fullyKnown() const {
    if (!consistent()) return false;
    const int talonPlaces = talonCount - (trumpInTalon ? 1 : 0);
    if (talonPlaces > 1) return false;  // the order of the talon is not known
    // At most 1 here. A hand counts once however many unknown cards it has, since their order
    // within it does not matter: one hand with 3 unknown cards is known, but one such hand and a
    // hidden talon card are not.
    int containers = talonPlaces;
    for (int i = 0; i < open.players; ++i)
        if (i != seat() && handSizes[size_t(i)] > open.hands[size_t(i)].size()) ++containers;
    return containers <= 1;
}

RoundState DealSampler::sampleSorted(const DecisionPoint& point, SearchRng& rng) {
    std::array<CardId, kDeckSize> pool{};
    const int n = point.unseen.size();
    std::copy(point.unseen.begin(), point.unseen.end(), pool.begin());
    // Fisher-Yates: `i` stops at 1, so below() is not asked for a range of zero.
    for (int i = n - 1; i > 0; --i) std::swap(pool[size_t(i)], pool[rng.below(uint32_t(i + 1))]);

    RoundState s = point.open;
    int next = 0;
    for (int seat = 0; seat < s.players; ++seat) {
        if (seat == point.seat()) continue;
        // A copy, because the seat's row is replaced below.
        const CardRow known = s.hands[size_t(seat)];
        // Clamped so that a point that is not consistent() still yields a state of real cards.
        const int unknown = std::clamp(point.handSizes[size_t(seat)] - known.size(), 0, n - next);
        // Sorts this seat's slice alone; the rest of the pool stays shuffled for later seats and
        // the talon.
        std::sort(pool.begin() + next, pool.begin() + next + unknown, handOrderBefore);
        CardRow hand;
        for (int k = 0; k < unknown; ++k) hand.push(pool[size_t(next++)]);
        for (CardId c : known) hand.push(c);
        s.hands[size_t(seat)] = hand;
    }
    s.talonHead = 0;
    s.talonEnd = 0;
    while (next < n) s.talon[s.talonEnd++] = pool[size_t(next++)];
    if (point.trumpInTalon) s.talon[s.talonEnd++] = point.trumpCard;
    return s;
}

RoundState DealSampler::sample(const DecisionPoint& point, SearchRng& rng, double* weight) {
    // Set before the early return below, so a deal without layouts weighs 1.
    if (weight) *weight = 1.0;
    std::array<bool, kMaxSeats> laid{};
    bool any = false;
    for (int seat = 0; seat < point.open.players; ++seat)
        if (seat != point.seat() && usableLayout(point, seat)) laid[size_t(seat)] = any = true;
    if (!any) return sampleSorted(point, rng);

    std::array<CardId, kDeckSize> pool{};
    const int n = point.unseen.size();
    std::copy(point.unseen.begin(), point.unseen.end(), pool.begin());
    for (int i = n - 1; i > 0; --i) std::swap(pool[size_t(i)], pool[rng.below(uint32_t(i + 1))]);
    uint64_t unseen = 0;
    for (int i = 0; i < n; ++i) unseen |= cardBit(pool[size_t(i)]);

    // The unknown places that exclude some unseen card, the most constrained first: each takes
    // a random card it may hold; every other place is filled from the shuffled rest.
    std::array<Place, kDeckSize> constrained{};
    int nc = 0;
    for (int seat = 0; seat < point.open.players; ++seat) {
        if (!laid[size_t(seat)]) continue;
        const HandLayout& l = point.layouts[size_t(seat)];
        for (int i = 0; i < l.size; ++i) {
            const HandSlot& h = l.at[size_t(i)];
            // A place whose exclusions touch no unseen card can take anything, so it is left to
            // take().
            if (h.card == kNoCardId && (h.excluded & unseen))
                constrained[size_t(nc++)] = {int8_t(seat), int8_t(i), h.excluded & unseen};
        }
    }
    // Filling the tightest places first makes it less likely that earlier picks use up the few
    // cards they may hold.
    std::stable_sort(constrained.begin(), constrained.begin() + nc,
                     [](const Place& a, const Place& b) {
                         return std::popcount(a.excluded) > std::popcount(b.excluded);
                     });
    std::array<std::array<CardId, kDeckSize>, kMaxSeats> given{};
    for (auto& g : given) g.fill(kNoCardId);
    uint64_t used = 0;
    for (int attempt = 0; attempt <= kTries; ++attempt) {
        used = 0;
        bool ok = true;
        for (int k = 0; k < nc && attempt < kTries; ++k) {
            const Place& p = constrained[size_t(k)];
            // Two places that can hold only the same card leave the second with nothing on every
            // try; the final pass exists for such cases.
            const uint64_t may = unseen & ~used & ~p.excluded;
            if (!may) {
                ok = false;
                break;
            }
            // The j-th card it may hold, in the shuffled pool's order.
            uint32_t j = rng.below(uint32_t(std::popcount(may)));
            CardId pick = kNoCardId;
            for (int i = 0; i < n && pick == kNoCardId; ++i) {
                const CardId c = pool[size_t(i)];
                // `j` counts down on allowed cards only: with j = 1 and allowed cards at positions
                // 2 and 5, position 2 lowers it to 0 and position 5 is picked.
                if ((may & cardBit(c)) && j-- == 0) pick = c;
            }
            given[size_t(p.seat)][size_t(p.index)] = pick;
            used |= cardBit(pick);
        }
        if (ok) break;
        // `used` restarts at zero, so a pick left over from a failed try could be dealt a second
        // time.
        for (int k = 0; k < nc; ++k) {
            const Place& p = constrained[size_t(k)];
            given[size_t(p.seat)][size_t(p.index)] = kNoCardId;
        }
        // The last attempt (attempt == kTries) places nothing by constraint: the conclusions
        // cannot all hold together, so they are let go rather than leave a place empty.
    }
    int next = 0;
    // Hands out the shuffled cards that no constrained place took, each once, to hands and talon
    // alike.
    auto take = [&]() {
        while (next < n && (used & cardBit(pool[size_t(next)]))) ++next;
        return next < n ? pool[size_t(next++)] : CardId(0);
    };

    RoundState s = point.open;
    double w = 1.0;
    for (int seat = 0; seat < s.players; ++seat) {
        if (seat == point.seat()) continue;
        CardRow hand;
        if (laid[size_t(seat)]) {
            const HandLayout& l = point.layouts[size_t(seat)];
            std::array<CardId, kDeckSize> dealt{};
            int nd = 0;
            for (int i = 0; i < l.size; ++i) {
                const HandSlot& h = l.at[size_t(i)];
                CardId c = h.card;
                if (c == kNoCardId) {
                    c = given[size_t(seat)][size_t(i)];
                    if (c == kNoCardId) c = take();
                    // Each doubtful card multiplies the weight: two of them give 0.4 * 0.4 = 0.16.
                    if (h.doubtful & cardBit(c)) w *= kDoubtfulWeight;
                    if (h.dealt) dealt[size_t(nd++)] = c;
                }
                hand.push(c);
            }
            // Dealt hands are sorted: the dealt cards still held keep hand order among themselves.
            std::sort(dealt.begin(), dealt.begin() + nd, handOrderBefore);
            // Walks the places in the same order as above, so `d` meets as many dealt places as
            // were collected; known and later drawn cards keep their index.
            CardRow ordered;
            int d = 0;
            for (int i = 0; i < l.size; ++i)
                ordered.push(l.at[size_t(i)].card == kNoCardId && l.at[size_t(i)].dealt
                                 ? dealt[size_t(d++)]
                                 : hand[i]);
            hand = ordered;
        } else {
            // A reference into `s`, valid because the row is overwritten only after its cards are
            // copied into `hand`.
            const CardRow& known = s.hands[size_t(seat)];
            const int unknown = std::max(0, point.handSizes[size_t(seat)] - known.size());
            std::array<CardId, kDeckSize> cards{};
            for (int k = 0; k < unknown; ++k) cards[size_t(k)] = take();
            std::sort(cards.begin(), cards.begin() + unknown, handOrderBefore);
            for (int k = 0; k < unknown; ++k) hand.push(cards[size_t(k)]);
            for (CardId c : known) hand.push(c);
        }
        s.hands[size_t(seat)] = hand;
    }
    s.talonHead = 0;
    s.talonEnd = 0;
    // A talon of 24 with the trump takes 23 cards here, and the trump then goes on the end.
    for (int k = point.talonCount - (point.trumpInTalon ? 1 : 0); k > 0; --k)
        s.talon[s.talonEnd++] = take();
    if (point.trumpInTalon) s.talon[s.talonEnd++] = point.trumpCard;
    if (weight) *weight = w;
    return s;
}
