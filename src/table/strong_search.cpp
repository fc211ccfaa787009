// The Strong search: the exact end game where it is known, else sampled deals × answers ×
// play-outs by rules drawn for the other seats.
#include "table/strong_search.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "table/endgame_solver.h"
#include "table/seat_rules.h"

namespace {

// The rules the other seats play by in a play-out, drawn anew for each deal.
enum class Model : uint8_t { Classic, Cautious, Careless };
constexpr double kCautiousShare = 0.4, kCarelessShare = 0.2;  // the rest: Classic
constexpr double kMistake = 0.15;  // a careless seat's chance of a random legal answer
constexpr int kResamples = 4;      // tries at a deal that play makes likely
// Our seat's own later answers: by the Cautious rule, or, once the talon holds at most
// kRespondTalon cards, the best in the sampled deal against the others' rules, over at most
// kRespondNodes of our decisions a deal and answer and kRespondBudget a search (counted, not
// timed, so that a fixed number of deals gives the same answer on every machine).
constexpr int kRespondTalon = 3;
constexpr long kRespondNodes = 100, kRespondBudget = 20000;

// The end-game solver's share of the budget: a fixed number of positions when the budget is a
// number of deals, so that the answer does not depend on the machine; half the time otherwise.
constexpr long kSolverNodes = 60000;
constexpr double kSolverShare = 0.5;

Model drawModel(SearchRng& rng) {
    const double u = rng.unit();
    return u < kCautiousShare                    ? Model::Cautious
           : u < kCautiousShare + kCarelessShare ? Model::Careless
                                                 : Model::Classic;
}

class PlayOut {
public:
    // Plays `s` to its end: `self` by the Cautious rule, every other seat by its model.
    void run(RoundState& s, int self, const std::array<Model, kMaxSeats>& models, SearchRng& rng) {
        while (!s.over && s.pending.open()) {
            const int seat = s.pending.seat;
            if (!step(s, seat == self ? Model::Cautious : models[size_t(seat)], rng)) break;
        }
    }

    // What `self` can make of `s` against the others' models, choosing its own answers with
    // sight of every card of this deal, over at most `nodes` positions (the Cautious rule plays
    // on past them).
    double respond(RoundState& s, int self, const std::array<Model, kMaxSeats>& models,
                   SearchRng& rng, long& nodes) {
        while (!s.over && s.pending.open() && s.pending.seat != self)
            if (!step(s, models[size_t(s.pending.seat)], rng)) break;
        if (s.over || !s.pending.open() || s.pending.seat != self)
            return StrongSearch::utility(s, self);
        if (nodes <= 0) {
            run(s, self, models, rng);
            return StrongSearch::utility(s, self);
        }
        RoundModel::legalAnswers(s, legal_);
        std::array<CardId, kDeckSize + 1> moves{};
        const size_t n = std::min(legal_.size(), moves.size());
        std::copy(legal_.begin(), legal_.begin() + long(n), moves.begin());
        double best = -1;
        for (size_t i = 0; i < n; ++i) {
            --nodes;
            RoundState child = s;
            RoundModel::play(child, moves[i]);
            best = std::max(best, respond(child, self, models, rng, nodes));
        }
        return best;
    }

private:
    // One answer of the seat on turn by model `m`; false when no answer could be played.
    bool step(RoundState& s, Model m, SearchRng& rng) {
        const int seat = s.pending.seat;
        CardId c = kNoCardId;
        switch (m) {
            case Model::Classic:
                c = RoundModel::classicAnswer(s);
                break;
            case Model::Cautious:
                c = seat_rules::cautiousAnswer(s);
                break;
            case Model::Careless:
                if (rng.unit() < kMistake) {
                    RoundModel::legalAnswers(s, legal_);
                    c = legal_.empty() ? kNoCardId : legal_[rng.below(uint32_t(legal_.size()))];
                } else {
                    c = RoundModel::classicAnswer(s);
                }
                break;
        }
        // Each rule answers from the rules' own choices; where one of them does not know a
        // variant of the rules, the first legal answer stands in, so a play-out always ends.
        if (!RoundModel::legal(s, seat, c)) {
            c = RoundModel::classicAnswer(s);
            if (!RoundModel::legal(s, seat, c)) {
                RoundModel::legalAnswers(s, legal_);
                if (legal_.empty()) return false;
                c = legal_.front();
            }
        }
        RoundModel::play(s, c);
        return true;
    }

private:
    std::vector<CardId> legal_;
};

}  // namespace

double StrongSearch::threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double StrongSearch::utility(const RoundState& end, int seat) {
    const int loser = RoundModel::loser(end);
    if (end.players <= 2) return loser == seat ? 0.0 : loser < 0 ? 0.5 : 1.0;
    const double safe = loser == seat ? 0.0 : 1.0;
    return safe + (RoundModel::wonBy(end, seat) ? 0.25 : 0.0);
}

CardId StrongSearch::choose(const DecisionPoint& point, const SearchBudget& budget, uint64_t seed,
                            std::stop_token stop, SearchReport* report) {
    const double started = threadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    SearchRng rng(seed);
    // What the rules allow the seat depends on its own hand and, under some house rules, on how
    // many cards the others hold, never on which: any deal that agrees with the point shows it.
    const RoundState shown = point.consistent() ? DealSampler::sample(point, rng) : point.open;
    const CardId classic = RoundModel::classicAnswer(shown);
    std::vector<CardId> answers;
    RoundModel::legalAnswers(shown, answers);
    SearchReport r{.worlds = 0, .answers = int(answers.size()), .seat = point.seat()};
    auto finish = [&](CardId answer) {
        r.cpuSeconds = threadCpuSeconds() - started;
        r.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (report) *report = r;
        return answer;
    };
    if (report) *report = r;
    if (budget.zero() || answers.size() <= 1 || !point.consistent())
        return answers.size() == 1 ? answers[0] : classic;

    const int seat = point.seat();
    // The Classic answer first: on equal means it is kept.
    const auto classicAt = std::find(answers.begin(), answers.end(), classic);
    if (classicAt != answers.end()) std::rotate(answers.begin(), classicAt, classicAt + 1);

    std::vector<CardId> candidates = answers;
    if (point.fullyKnown()) {
        const RoundState world = DealSampler::sample(point, rng);
        const SolveLimits limits{
            .nodes = kSolverNodes,
            .cpuSeconds = budget.worlds > 0 ? 0 : budget.cpuSeconds * kSolverShare};
        const SolveResult solved = EndgameSolver::solve(world, seat, answers, limits, stop);
        r.solverNodes = solved.nodes;
        if (solved.solved) {
            r.solved = true;
            candidates.clear();
            for (size_t i = 0; i < answers.size(); ++i)
                if (solved.optimal[i]) candidates.push_back(answers[i]);
            // A sure win needs no more thought; otherwise the play-outs choose among the best
            // answers the one that gives a fallible opponent the most chances to go wrong.
            if (candidates.size() == 1 || solved.best >= EndgameSolver::topValue(world.players))
                return finish(candidates.front());
        }
    }

    std::vector<double> total(candidates.size(), 0.0);
    PlayOut playOut;
    long responseNodes = kRespondBudget;
    double lastWorld = 0;  // processor time of the latest deal, to stop before the limit
    for (;;) {
        if (budget.worlds > 0 ? r.worlds >= budget.worlds
                              : threadCpuSeconds() - started + lastWorld > budget.cpuSeconds)
            break;
        if (stop.stop_requested()) break;
        const double worldStart = budget.worlds > 0 ? 0 : threadCpuSeconds();
        double weight = 1;
        RoundState world = DealSampler::sample(point, rng, &weight);
        for (int t = 1; t < kResamples && weight < 1 && rng.unit() >= weight; ++t)
            world = DealSampler::sample(point, rng, &weight);
        // Near the end, while the budget of positions lasts, our seat's later answers are chosen
        // with sight of the deal instead of by the Cautious rule.
        const bool respond = point.talonCount <= kRespondTalon &&
                             responseNodes >= kRespondNodes * long(candidates.size());
        std::array<Model, kMaxSeats> models{};
        for (Model& m : models) m = drawModel(rng);
        const uint64_t playSeed = rng.next();
        for (size_t a = 0; a < candidates.size(); ++a) {
            RoundState s = world;
            RoundModel::play(s, candidates[a]);
            SearchRng playRng(playSeed);
            if (respond) {
                long nodes = kRespondNodes;
                total[a] += playOut.respond(s, seat, models, playRng, nodes);
                responseNodes -= kRespondNodes - std::max(0L, nodes);
            } else {
                playOut.run(s, seat, models, playRng);
                total[a] += utility(s, seat);
            }
        }
        ++r.worlds;
        if (budget.worlds <= 0) lastWorld = threadCpuSeconds() - worldStart;
    }
    size_t best = 0;
    for (size_t a = 0; a < candidates.size(); ++a)
        if (total[a] > total[best]) best = a;
    return finish(candidates[best]);
}
