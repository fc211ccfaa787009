// The determinizer of the Strong robot: the public picture of a game at one seat's decision, and
// whole deals drawn at random that agree with it — every card the seat has not seen is dealt to
// the hands that may hold it and to the talon, in the numbers each holds, the trump card under the
// talon while it is there. Where the card memory gave a hand's layout, the sampled hand has that
// layout's order and respects what play showed of its unknown places. Relies on
// engine/round_model.h and table/card_memory.h; draws from its own generator only.
#pragma once

#include <array>
#include <cstdint>

#include "engine/round_model.h"
#include "table/card_memory.h"

// A small, fast generator for the search (xoshiro256**), seeded through splitmix64. The search
// never touches the game's shared generator, so Classic games replay the same with or without it.
class SearchRng {
public:
    explicit SearchRng(uint64_t seed);
    uint64_t next();
    // Uniform in 0 .. n-1 (n > 0).
    uint32_t below(uint32_t n) { return uint32_t((next() >> 32) * n >> 32); }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * 0x1.0p-53; }

private:
    std::array<uint64_t, 4> s_{};
};

// One seed from several numbers (the run's seed, the game, the decision), well mixed.
uint64_t mixSeed(uint64_t a, uint64_t b, uint64_t c = 0);

// What a seat may know when it is asked for a card.
struct DecisionPoint {
    // The round as the seat sees it: its own hand complete, every other hand holding only the
    // cards seen going into it (in that order), an empty talon; table, roles, counters, draw
    // order, finishing order and the pending decision as on the table.
    RoundState open;
    std::array<int, kMaxSeats> handSizes{};  // every seat's number of cards
    int talonCount = 0;
    CardId trumpCard = 0;
    bool trumpInTalon = false;  // the trump card still lies under the talon
    CardRow unseen;             // the cards whose place the seat does not know
    // Other seats' hands in their real order, from the card memory; a seat whose layout is empty
    // gets its unknown cards sorted ahead of its known ones.
    std::array<HandLayout, kMaxSeats> layouts{};

    int seat() const { return open.pending.seat; }
    // The unseen cards fill exactly the unknown places of the other hands and the talon.
    bool consistent() const;
    // Every unseen card has exactly one place it can go (or none is unseen): every sampled deal
    // is the real one, as far as the game's future goes.
    bool fullyKnown() const;
};

class DealSampler {
public:
    // A complete round state agreeing with `point`: the unseen cards shuffled into the other
    // hands and the talon (the trump card last while it is there). A hand with a layout keeps
    // its order and gets no card one of its places cannot hold (when the unseen cards allow it);
    // `weight`, when given, is how likely the deal is by what play suggested, 1 at most.
    static RoundState sample(const DecisionPoint& point, SearchRng& rng, double* weight = nullptr);
    // As sample() but blind to the layouts: the unknown cards of a hand sorted ahead of its known
    // ones (the previous Strong search's determinizer, kept for comparison).
    static RoundState sampleSorted(const DecisionPoint& point, SearchRng& rng);
};
