// PreviousSearch: the Strong robot's search as it was before it modelled other rules and solved
// end games — sampled deals (unknown cards sorted ahead of known ones) × legal answers × Classic
// play-outs at every seat, a draw worth a win to the seat that went out first. Kept as a level of
// the benchmark only (`mirel simulate --opponents previous`), never offered in the game, so that
// the search can be measured against what it replaced. Relies on table/strong_search.h.
#pragma once

#include <cstdint>
#include <stop_token>

#include "table/strong_search.h"

class PreviousSearch {
public:
    // As StrongSearch::choose, by the previous method.
    static CardId choose(const DecisionPoint& point, const SearchBudget& budget, uint64_t seed,
                         std::stop_token stop = {}, SearchReport* report = nullptr);
};
