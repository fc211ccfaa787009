// The exact end-game solver: alpha-beta over the rules model's own steps (RoundModel::play and
// legalAnswers, so rule variants need nothing here) with a transposition table, for a position in
// which every card's place is known. At two seats it is minimax: the other seat plays its best
// against ours. At three and four seats it is the cautious reading of the same (every other seat
// plays against ours), so a value is what our seat can make sure of whatever the others do.
// Capped in nodes, and optionally in processor time; a capped search reports that it has no
// answer. Pure computation, no shared state: one solver a thread.
#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "engine/round_model.h"

struct SolveLimits {
    long nodes = 60000;     // positions visited, at most
    double cpuSeconds = 0;  // processor time of this thread, at most; 0: no limit but the nodes
};

struct SolveResult {
    bool solved = false;
    double best = 0;               // the value of the position to `seat`
    std::vector<uint8_t> optimal;  // by answer: 1 when it reaches `best`
    long nodes = 0;
};

class EndgameSolver {
public:
    // The exact values of `answers` (the legal answers of the pending decision of `s`, which
    // belongs to `seat`) for `seat`: a finished game is worth StrongSearch::utility.
    static SolveResult solve(const RoundState& s, int seat, const std::vector<CardId>& answers,
                             const SolveLimits& limits, std::stop_token stop = {});
    // The best value a game can be worth to a seat at this table (a win).
    static double topValue(int players);
    // A key of everything in a state that decides how the game can go on.
    static uint64_t key(const RoundState& s);
};
