// ScriptedDraws: the rolls' numbers of a test's choosing, handed to the objects that roll (or to
// the app through AppDeps), which it must outlive. Queued percents come first, then
// `percentAfter`; positions are `positionIs`; either unset draws from the shared generator, as the
// app does. The table sizes asked are kept.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/core/random.h"
#include "screens/draws.h"

namespace mirel::testing {

struct ScriptedDraws final : Draws {
    std::deque<int> percents;
    std::optional<int> percentAfter;
    std::optional<int> positionIs;
    std::vector<int> positionCounts;

    int percent() override {
        if (!percents.empty()) {
            int r = percents.front();
            percents.pop_front();
            return r;
        }
        return percentAfter ? *percentAfter : platform::rng().range(0, 100);
    }
    int position(int count) override {
        positionCounts.push_back(count);
        return positionIs ? *positionIs : platform::rng().range(0, count);
    }
};

}  // namespace mirel::testing
