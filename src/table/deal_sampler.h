// The determinizer of the Strong robot: the public picture of a game at one seat's decision, and
// whole deals drawn at random that agree with it — every card the seat has not seen is dealt to
// the hands that may hold it and to the talon, in the numbers each holds, the trump card under the
// talon while it is there. Relies on engine/round_model.h; draws from its own generator only.
#pragma once

#include <array>
#include <cstdint>

#include "engine/round_model.h"

// A small, fast generator for the search (xoshiro256**), seeded through splitmix64. The search
// never touches the game's shared generator, so Classic games replay the same with or without it.
class SearchRng {
public:
    explicit SearchRng(uint64_t seed);
    uint64_t next();
    // Uniform in 0 .. n-1 (n > 0).
    uint32_t below(uint32_t n) { return uint32_t((next() >> 32) * n >> 32); }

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

    int seat() const { return open.pending.seat; }
    // The unseen cards fill exactly the unknown places of the other hands and the talon.
    bool consistent() const;
};

class DealSampler {
public:
    // A complete round state agreeing with `point`: the unseen cards shuffled into the other
    // hands (ahead of the cards known in them, as a dealt hand comes before later cards) and the
    // talon (the trump card last while it is there).
    static RoundState sample(const DecisionPoint& point, SearchRng& rng);
};
