// The previous determinized search, unchanged in what it decides.
#include "table/previous_search.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Whichever seat holds the pending decision, the searching one included, is answered by the
// Classic rule, so two play-outs from the same state end the same way.
void playOut(RoundState& s) {
    while (!s.over) RoundModel::play(s, RoundModel::classicAnswer(s));
}

// With two seats the order of the tests settles a draw. If both went out, the first in finishing
// scores 1.0; loser is then -1, so the other scores 0.5. Larger games are scored by StrongSearch.
double utility(const RoundState& end, int seat) {
    if (end.players <= 2) {
        if (end.finishingSize == 0) return 0.5;
        return RoundModel::wonBy(end, seat) ? 1.0 : RoundModel::loser(end) == seat ? 0.0 : 0.5;
    }
    return StrongSearch::utility(end, seat);
}

}  // namespace

CardId PreviousSearch::choose(const DecisionPoint& point, const SearchBudget& budget, uint64_t seed,
                              std::stop_token stop, SearchReport* report) {
    const double started = StrongSearch::threadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const CardId classic = RoundModel::classicAnswer(point.open);
    std::vector<CardId> answers;
    RoundModel::legalAnswers(point.open, answers);
    if (report) *report = {.worlds = 0, .answers = int(answers.size()), .seat = point.seat()};
    if (budget.zero() || answers.size() <= 1 || !point.consistent())
        return answers.size() == 1 ? answers[0] : classic;

    SearchRng rng(seed);
    const int seat = point.seat();
    std::vector<double> total(answers.size(), 0.0);
    int worlds = 0;
    double lastWorld = 0;
    for (;;) {
        // On the clock, a new world starts only if one as long as the last still fits: with 0.050
        // s allowed, 0.046 used and 0.005 for the last, 0.051 is too much.
        if (budget.worlds > 0
                ? worlds >= budget.worlds
                : StrongSearch::threadCpuSeconds() - started + lastWorld > budget.cpuSeconds)
            break;
        if (stop.stop_requested()) break;
        const double worldStart = budget.worlds > 0 ? 0 : StrongSearch::threadCpuSeconds();
        // Every answer is tried on this same deal and stops fall only between deals, so the raw
        // totals compare without averaging.
        const RoundState world = DealSampler::sampleSorted(point, rng);
        for (size_t a = 0; a < answers.size(); ++a) {
            RoundState s = world;
            RoundModel::play(s, answers[a]);
            playOut(s);
            total[a] += utility(s, seat);
        }
        ++worlds;
        if (budget.worlds <= 0) lastWorld = StrongSearch::threadCpuSeconds() - worldStart;
    }
    const auto classicAt = std::find(answers.begin(), answers.end(), classic);
    // Starting from the Classic answer and replacing it only on a strictly higher total leaves
    // ties, and a search of no worlds, with Classic.
    size_t best = classicAt != answers.end() ? size_t(classicAt - answers.begin()) : 0;
    for (size_t a = 0; a < answers.size(); ++a)
        if (total[a] > total[best]) best = a;
    if (report) {
        report->worlds = worlds;
        report->cpuSeconds = StrongSearch::threadCpuSeconds() - started;
        report->wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    return answers[best];
}
