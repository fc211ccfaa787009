// StrongSearch: the Strong robot's choice. Over many deals sampled from what the seat knows
// (table/deal_sampler), every answer the rules allow is played out to the end of the game with
// the Classic rule for every seat afterwards (engine/round_model); the answer with the best mean
// result wins. All answers are tried on the same deals, so they are compared on equal luck.
// Pure computation on plain data: safe to run on a worker thread.
#pragma once

#include <cstdint>
#include <stop_token>

#include "engine/round_model.h"
#include "table/deal_sampler.h"

struct SearchBudget {
    int worlds = 0;         // a fixed number of sampled deals (reproducible), or, when 0,
    double cpuSeconds = 0;  // a limit on this thread's processor time
    bool zero() const { return worlds <= 0 && cpuSeconds <= 0; }
};

struct SearchReport {
    int worlds = 0;          // deals sampled
    int answers = 0;         // legal answers compared
    double cpuSeconds = 0;   // processor time of the thread that searched
    double wallSeconds = 0;  // elapsed time of the search
};

class StrongSearch {
public:
    // The answer for the pending decision of `point`. With a zero budget, an inconsistent point
    // or a single legal answer it answers at once (the Classic rule, or that answer). A stop
    // request ends the search with the best answer so far.
    static CardId choose(const DecisionPoint& point, const SearchBudget& budget, uint64_t seed,
                         std::stop_token stop = {}, SearchReport* report = nullptr);

    // What a finished game is worth to `seat`: at two seats a win; at three or four above all not
    // being the last one holding cards, and a little more for going out first.
    static double utility(const RoundState& end, int seat);

    // Processor time used by the calling thread, in seconds.
    static double threadCpuSeconds();
};
