// The determinizer: random deals consistent with a seat's knowledge.
#include "table/deal_sampler.h"

#include <algorithm>

namespace {

// Turns what one seat knows into a full random deal. A seed expands into four words of generator
// state, which drive a shuffle of the unseen cards. One cursor then walks the shuffled pool,
// filling the other hands in seat order and leaving the rest for the talon. The same point and
// generator state give the same deal.
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
    // k must stay within 1 to 63, since a shift by 64 is undefined.
    return (x << k) | (x >> (64 - k));
}

}  // namespace

SearchRng::SearchRng(uint64_t seed) {
    // Each call advances seed, so the four words differ and the state cannot be all zero, where
    // the generator would stick.
    for (uint64_t& v : s_) v = splitmix(seed);
}

uint64_t SearchRng::next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    // Taken before s_[1] changes below.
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
    // Chaining through h makes the argument order matter.
    x = h ^ b;
    h = splitmix(x);
    x = h ^ c;
    return splitmix(x);
}

bool DecisionPoint::consistent() const {
    // The trump card is known, so its place is not counted: a talon of 5 with the trump leaves 4,
    // and a hand of 6 with 2 seen adds 4, so 8 cards must be unseen.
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

RoundState DealSampler::sample(const DecisionPoint& point, SearchRng& rng) {
    std::array<CardId, kDeckSize> pool{};
    const int n = point.unseen.size();
    std::copy(point.unseen.begin(), point.unseen.end(), pool.begin());
    // Fisher-Yates: i + 1 lets a card stay where it is, which an even shuffle needs.
    for (int i = n - 1; i > 0; --i) std::swap(pool[size_t(i)], pool[rng.below(uint32_t(i + 1))]);

    RoundState s = point.open;
    int next = 0;
    for (int seat = 0; seat < s.players; ++seat) {
        if (seat == point.seat()) continue;
        const CardRow known = s.hands[size_t(seat)];
        // Clamped so that a point that is not consistent() still yields a state of real cards.
        const int unknown = std::clamp(point.handSizes[size_t(seat)] - known.size(), 0, n - next);
        // Sorts this seat's slice only; the shuffle has already settled which cards it gets.
        std::sort(pool.begin() + next, pool.begin() + next + unknown, handOrderBefore);
        CardRow hand;
        for (int k = 0; k < unknown; ++k) hand.push(pool[size_t(next++)]);
        for (CardId c : known) hand.push(c);
        s.hands[size_t(seat)] = hand;
    }
    s.talonHead = 0;
    s.talonEnd = 0;
    while (next < n) s.talon[s.talonEnd++] = pool[size_t(next++)];
    // Added separately because the pool does not count it: 4 cards left over plus the trump make a
    // talon of 5.
    if (point.trumpInTalon) s.talon[s.talonEnd++] = point.trumpCard;
    return s;
}
