// The determinized search: sampled deals × legal answers × Classic play-outs.
#include "table/strong_search.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Chooses a card by simulation: choose copies one sampled world per candidate answer, plays that
// answer, lets playOut finish the game and adds utility's score to the answer's total. Every
// answer meets the same number of worlds, so comparing totals is the same as comparing means. The
// copies are independent, and the caller's point is only read.
void playOut(RoundState& s) {
    while (!s.over) RoundModel::play(s, RoundModel::classicAnswer(s));
}

}  // namespace

double StrongSearch::threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Three or four seats give 1.25 for going out first, 1 for a middle place and 0 for the loser. Two
// seats give 1 or 0, with 0.5 when the game ended undecided.
double StrongSearch::utility(const RoundState& end, int seat) {
    if (end.players <= 2) {
        if (end.finishingSize == 0) return 0.5;
        return RoundModel::wonBy(end, seat) ? 1.0 : RoundModel::loser(end) == seat ? 0.0 : 0.5;
    }
    const double safe = RoundModel::loser(end) == seat ? 0.0 : 1.0;
    return safe + (RoundModel::wonBy(end, seat) ? 0.25 : 0.0);
}

CardId StrongSearch::choose(const DecisionPoint& point, const SearchBudget& budget, uint64_t seed,
                            std::stop_token stop, SearchReport* report) {
    const double started = threadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const CardId classic = RoundModel::classicAnswer(point.open);
    std::vector<CardId> answers;
    RoundModel::legalAnswers(point.open, answers);
    if (report) *report = {0, int(answers.size()), 0, 0};
    if (budget.zero() || answers.size() <= 1 || !point.consistent())
        return answers.size() == 1 ? answers[0] : classic;

    SearchRng rng(seed);
    const int seat = point.seat();
    std::vector<double> total(answers.size(), 0.0);
    int worlds = 0;
    double lastWorld = 0;  // processor time of the latest deal, to stop before the limit
    for (;;) {
        // The timed budget assumes the next deal costs as much as the last: with a 0.010 s limit,
        // 0.008 s used and 0.003 s for the last deal, it stops.
        if (budget.worlds > 0 ? worlds >= budget.worlds
                              : threadCpuSeconds() - started + lastWorld > budget.cpuSeconds)
            break;
        if (stop.stop_requested()) break;
        const double worldStart = budget.worlds > 0 ? 0 : threadCpuSeconds();
        const RoundState world = DealSampler::sample(point, rng);
        for (size_t a = 0; a < answers.size(); ++a) {
            RoundState s = world;
            RoundModel::play(s, answers[a]);
            playOut(s);
            total[a] += utility(s, seat);
        }
        ++worlds;
        if (budget.worlds <= 0) lastWorld = threadCpuSeconds() - worldStart;
    }
    // The best mean; on a tie the Classic answer, else the earlier one.
    const auto classicAt = std::find(answers.begin(), answers.end(), classic);
    // Starting from the Classic answer and replacing it only on a strictly higher total settles
    // ties; with no world sampled, all totals are 0 and Classic stands.
    size_t best = classicAt != answers.end() ? size_t(classicAt - answers.begin()) : 0;
    for (size_t a = 0; a < answers.size(); ++a)
        if (total[a] > total[best]) best = a;
    if (report) {
        report->worlds = worlds;
        report->cpuSeconds = threadCpuSeconds() - started;
        report->wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    return answers[best];
}
