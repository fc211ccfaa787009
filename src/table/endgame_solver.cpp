// The end-game solver: fail-soft alpha-beta with a transposition table over the rules model.
#include "table/endgame_solver.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "table/strong_search.h"

// The key below names every field of the round state that decides how a game goes on; a field
// added to the state must be added to the key too (or be shown not to matter), else positions
// that differ would share a value.
static_assert(sizeof(RoundState) == 424, "a new field of RoundState: add it to EndgameSolver::key");

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEpsilon = 1e-6;
constexpr size_t kTableBits = 16;
constexpr long kClockEvery = 1024;  // nodes between looks at the clock and the stop request

enum class Bound : uint8_t { Exact, Lower, Upper };

struct Entry {
    uint64_t key = 0;
    uint32_t generation = 0;  // 0: empty
    float value = 0;
    Bound bound = Bound::Exact;
};

// One table a thread, reused from search to search: a new generation empties it.
struct Table {
    std::vector<Entry> at;
    uint32_t generation = 0;
    Entry& slot(uint64_t key) { return at[size_t(key >> (64 - kTableBits))]; }
};

Table& threadTable() {
    thread_local Table table;
    if (table.at.empty()) table.at.resize(size_t(1) << kTableBits);
    if (++table.generation == 0) {
        std::fill(table.at.begin(), table.at.end(), Entry{});
        table.generation = 1;
    }
    return table;
}

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 31);
}

class Search {
public:
    Search(int seat, const SolveLimits& limits, std::stop_token stop)
        : seat_(seat), limits_(limits), stop_(std::move(stop)), table_(threadTable()) {
        if (limits_.cpuSeconds > 0) started_ = StrongSearch::threadCpuSeconds();
    }

    double value(const RoundState& s, double alpha, double beta, int depth) {
        if (s.over) return StrongSearch::utility(s, seat_);
        if (s.players > 2 && s.talonSize() == 0 && s.hands[size_t(seat_)].empty())
            return RoundModel::wonBy(s, seat_) ? 1.25 : 1.0;  // out for good: its place is fixed
        if (++nodes_ > limits_.nodes || (nodes_ % kClockEvery == 0 && outOfTime())) {
            aborted_ = true;
            return 0;
        }
        const uint64_t key = EndgameSolver::key(s);
        Entry& e = table_.slot(key);
        if (e.generation == table_.generation && e.key == key) {
            if (e.bound == Bound::Exact) return e.value;
            if (e.bound == Bound::Lower && e.value >= beta) return e.value;
            if (e.bound == Bound::Upper && e.value <= alpha) return e.value;
        }
        std::vector<CardId>& moves = movesAt(depth);
        RoundModel::legalAnswers(s, moves);
        // The Classic answer first: usually a good one, so the window closes early.
        const CardId classic = RoundModel::classicAnswer(s);
        const auto at = std::find(moves.begin(), moves.end(), classic);
        if (at != moves.end()) std::iter_swap(moves.begin(), at);
        const bool ours = s.pending.seat == seat_;
        const double a0 = alpha, b0 = beta;
        double best = ours ? -kInf : kInf;
        for (size_t i = 0; i < moves.size(); ++i) {
            RoundState child = s;
            RoundModel::play(child, moves[i]);
            const double v = value(child, alpha, beta, depth + 1);
            if (aborted_) return 0;
            if (ours) {
                best = std::max(best, v);
                alpha = std::max(alpha, v);
            } else {
                best = std::min(best, v);
                beta = std::min(beta, v);
            }
            if (alpha >= beta) break;
        }
        if (moves.empty()) best = StrongSearch::utility(s, seat_);  // no decision: cannot happen
        e.key = key;
        e.generation = table_.generation;
        e.value = float(best);
        e.bound = best <= a0 ? Bound::Upper : best >= b0 ? Bound::Lower : Bound::Exact;
        return best;
    }

    bool aborted() const { return aborted_; }
    long nodes() const { return nodes_; }

private:
    bool outOfTime() const {
        if (stop_.stop_requested()) return true;
        return limits_.cpuSeconds > 0 &&
               StrongSearch::threadCpuSeconds() - started_ > limits_.cpuSeconds;
    }
    std::vector<CardId>& movesAt(int depth) {
        while (moves_.size() <= size_t(depth)) moves_.emplace_back();
        return moves_[size_t(depth)];
    }

    int seat_;
    SolveLimits limits_;
    std::stop_token stop_;
    Table& table_;
    double started_ = 0;
    long nodes_ = 0;
    bool aborted_ = false;
    std::deque<std::vector<CardId>> moves_;  // by depth; a deque keeps them in place as it grows
};

}  // namespace

uint64_t EndgameSolver::key(const RoundState& s) {
    uint64_t h = mix(0x243f6a8885a308d3ull, uint64_t(s.players) | uint64_t(s.trump) << 8);
    for (int i = 0; i < s.players; ++i) {
        // A hand's order never changes what its seat may play, so the key holds its cards only.
        uint64_t bits = 0;
        for (CardId c : s.hands[size_t(i)]) bits |= uint64_t{1} << c;
        h = mix(mix(h, uint64_t(i)), bits);
    }
    for (CardId c : s.table) h = mix(h, 0x100 | c);
    for (int i = s.talonHead; i < s.talonEnd; ++i) h = mix(h, 0x200 | s.talon[size_t(i)]);
    uint64_t roles = 0;
    for (int i = 0; i < kMaxSeats; ++i) roles |= uint64_t(s.roles[size_t(i)]) << (8 * i);
    h = mix(h, roles);
    // The game's first bout has a smaller limit under the hand limit; the count is read for that
    // only.
    h = mix(h, uint64_t(s.rules.passingOn) | uint64_t(s.rules.everyoneAdds) << 1 |
                   uint64_t(s.rules.handLimit) << 2 | uint64_t(s.bouts == 0) << 3 |
                   uint64_t(s.rules.deck) << 8);
    const Bout& b = s.bout;
    for (int i = 0; i < b.attacks && i < int(b.attack.size()); ++i)
        h = mix(h, 0x500 | b.attack[size_t(i)]);
    h = mix(h, uint64_t(uint8_t(b.attacks)) | uint64_t(uint8_t(b.covers)) << 8 |
                   uint64_t(uint8_t(b.attacker)) << 16 | uint64_t(b.addPassed) << 24 |
                   uint64_t(uint8_t(b.limit)) << 32);
    h = mix(h, uint64_t(uint8_t(s.tableInex)) | uint64_t(s.takeStatus) << 8 |
                   uint64_t(s.declined) << 16 | uint64_t(uint8_t(s.attackUserIndex)) << 24 |
                   uint64_t(uint8_t(s.firstTurn)) << 32 | uint64_t(uint8_t(s.pending.seat)) << 40 |
                   uint64_t(s.pending.turn) << 48 | uint64_t(s.over) << 56);
    // The draw order is read only by a refill that draws.
    if (s.talonSize() > 0)
        for (int i = 0; i < s.drawOrderSize; ++i)
            h = mix(h, 0x300 | uint8_t(s.drawOrder[size_t(i)]));
    for (int i = 0; i < s.finishingSize; ++i) h = mix(h, 0x400 | uint8_t(s.finishing[size_t(i)]));
    return h;
}

double EndgameSolver::topValue(int players) {
    return players <= 2 ? 1.0 : 1.25;
}

SolveResult EndgameSolver::solve(const RoundState& s, int seat, const std::vector<CardId>& answers,
                                 const SolveLimits& limits, std::stop_token stop) {
    SolveResult r;
    r.optimal.assign(answers.size(), 0);
    if (answers.empty() || s.pending.seat != seat) return r;
    Search search(seat, limits, std::move(stop));
    std::vector<double> values(answers.size(), -kInf);
    double best = -kInf;
    for (size_t i = 0; i < answers.size(); ++i) {
        RoundState child = s;
        RoundModel::play(child, answers[i]);
        // Only whether it reaches the best so far matters: a narrow window proves that cheaply.
        const double v = search.value(child, best - kEpsilon, kInf, 1);
        if (search.aborted()) {
            r.nodes = search.nodes();
            return r;
        }
        values[i] = v;
        best = std::max(best, v);
    }
    for (size_t i = 0; i < answers.size(); ++i) r.optimal[i] = values[i] >= best - kEpsilon ? 1 : 0;
    r.solved = true;
    r.best = best;
    r.nodes = search.nodes();
    return r;
}
