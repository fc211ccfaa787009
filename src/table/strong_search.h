// StrongSearch: the Strong robot's choice. Where every card's place is known (two seats with the
// talon empty, or any table where the unseen cards can lie in one place only) the exact end-game
// solver (table/endgame_solver) keeps only the answers that reach the best value. Otherwise, over
// many deals sampled from what the seat knows and what play has shown (table/deal_sampler), every
// remaining answer is played out to the end of the game by the rules model; in each deal every
// other seat plays one rule drawn from several (Classic, Cautious, and Classic with random
// mistakes), so the choice does not rest on any one way of playing, and the answer with the best
// mean result wins. All answers are tried on the same deals and the same rules, so they are
// compared on equal luck. Pure computation on plain data: safe to run on a worker thread.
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
    int seat = -1;           // the seat that asked
    bool solved = false;     // the end-game solver decided (among its best answers)
    long solverNodes = 0;    // positions the solver visited
};

class StrongSearch {
public:
    // The answer for the pending decision of `point`. With a zero budget, an inconsistent point
    // or a single legal answer it answers at once (the Classic rule, or that answer). A stop
    // request ends the search with the best answer so far. With a fixed number of deals the
    // answer depends only on the point and the seed.
    static CardId choose(const DecisionPoint& point, const SearchBudget& budget, uint64_t seed,
                         std::stop_token stop = {}, SearchReport* report = nullptr);

    // What a finished game is worth to `seat`: at two seats a win 1, a draw (nobody left holding
    // cards) 0.5, a loss 0; at three or four above all not being the last one holding cards
    // (1), and a little more for going out first (1.25).
    static double utility(const RoundState& end, int seat);

    // Processor time used by the calling thread, in seconds.
    static double threadCpuSeconds();
};
