// The end-game solver: its values and best answers agree with a plain minimax (no table, no
// window) over many small random end games at two and three seats, a scripted end game that the
// Classic rule loses is won, and a capped search says it has no answer.
#include "table/endgame_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "compact_cards.h"
#include "table/deal_sampler.h"
#include "table/strong_search.h"

namespace {

// Every seat's best for `seat`, the others against it, by trying everything.
double minimax(const RoundState& s, int seat) {
    if (s.over) return StrongSearch::utility(s, seat);
    std::vector<CardId> moves;
    RoundModel::legalAnswers(s, moves);
    const bool ours = s.pending.seat == seat;
    double best = ours ? -1 : 10;
    for (CardId m : moves) {
        RoundState child = s;
        RoundModel::play(child, m);
        const double v = minimax(child, seat);
        best = ours ? std::max(best, v) : std::min(best, v);
    }
    return best;
}

// A game with the talon empty: `perSeat` random cards in each hand, the rest swept off.
RoundState endGame(int players, int perSeat, SearchRng& rng) {
    std::vector<CardId> ids = deckIds(36);
    for (size_t i = ids.size() - 1; i > 0; --i) std::swap(ids[i], ids[rng.below(uint32_t(i + 1))]);
    RoundState s;
    s.players = int8_t(players);
    s.trump = int8_t(rng.below(4));
    int next = 0;
    for (int seat = 0; seat < players; ++seat)
        for (int k = 0; k < perSeat; ++k) s.hands[size_t(seat)].push(ids[size_t(next++)]);
    s.discarded = int8_t(int(ids.size()) - next);
    RoundModel::begin(s);
    return s;
}

}  // namespace

TEST(EndgameSolver, AgreesWithPlainMinimax) {
    SearchRng rng(11);
    std::vector<CardId> answers;
    int decided = 0, differ = 0;
    for (int game = 0; game < 120; ++game) {
        const int players = game % 3 == 2 ? 3 : 2;
        RoundState s = endGame(players, players == 2 ? 2 + game % 3 : 2, rng);
        // A few decisions in, by the Classic rule, so that bouts and takes are under way too.
        for (int k = game % 4; k > 0 && !s.over; --k)
            RoundModel::play(s, RoundModel::classicAnswer(s));
        if (s.over) continue;
        const int seat = s.pending.seat;
        RoundModel::legalAnswers(s, answers);
        const SolveResult r = EndgameSolver::solve(s, seat, answers, {.nodes = 1'000'000});
        ASSERT_TRUE(r.solved) << "game " << game;
        EXPECT_DOUBLE_EQ(r.best, minimax(s, seat)) << "game " << game;
        for (size_t i = 0; i < answers.size(); ++i) {
            RoundState child = s;
            RoundModel::play(child, answers[i]);
            const double v = minimax(child, seat);
            EXPECT_EQ(r.optimal[i] != 0, v == r.best) << "game " << game << " answer " << i;
            differ += v != r.best ? 1 : 0;
        }
        ++decided;
    }
    EXPECT_GT(decided, 100);
    EXPECT_GT(differ, 10);  // positions where the choice matters were among them
}

// Two seats, trump K, talon empty; seat 0 holds S7 S12 K9 (the only trump, so it leads), seat 1
// holds F11 S8 L11. The Classic lead S7 loses, and so does K9; only S12, which seat 1 cannot
// beat, wins whatever seat 1 does.
TEST(EndgameSolver, WinsAnEndGameTheClassicRuleLoses) {
    RoundState s;
    s.players = 2;
    s.trump = 3;
    for (const char* c : {"S7", "S12", "K9"}) s.hands[0].push(card(c));
    for (const char* c : {"F11", "S8", "L11"}) s.hands[1].push(card(c));
    s.discarded = 36 - 6;
    RoundModel::begin(s);
    ASSERT_EQ(s.pending.seat, 0);
    ASSERT_EQ(RoundModel::classicAnswer(s), card("S7"));
    const int seat = 0;

    // The Classic rule at both seats loses this for seat 0.
    RoundState classic = s;
    while (!classic.over) RoundModel::play(classic, RoundModel::classicAnswer(classic));
    ASSERT_EQ(StrongSearch::utility(classic, seat), 0.0);

    std::vector<CardId> answers;
    RoundModel::legalAnswers(s, answers);
    const SolveResult r = EndgameSolver::solve(s, seat, answers, {});
    ASSERT_TRUE(r.solved);
    EXPECT_EQ(r.best, 1.0);
    // Playing the solver's answers against any defence wins.
    EXPECT_EQ(minimax(s, seat), 1.0);
    const size_t at = size_t(
        std::find(answers.begin(), answers.end(), RoundModel::classicAnswer(s)) - answers.begin());
    ASSERT_LT(at, answers.size());
    EXPECT_EQ(r.optimal[at], 0) << "the Classic answer is not among the winning ones";
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(r.optimal[i] != 0, answers[i] == card("S12")) << int(answers[i]);

    // And the Strong search, given the same position as seat 0 sees it, plays a winning answer.
    DecisionPoint p;
    p.open = s;
    p.open.hands[1].clear();
    for (int i = 0; i < 2; ++i) p.handSizes[size_t(i)] = s.hands[size_t(i)].size();
    for (CardId c : s.hands[1]) p.unseen.push(c);
    ASSERT_TRUE(p.fullyKnown());
    SearchReport report;
    EXPECT_EQ(StrongSearch::choose(p, {300, 0}, 1, {}, &report), card("S12"));
    EXPECT_TRUE(report.solved);
    EXPECT_EQ(report.worlds, 0);  // a sure win: no play-outs needed
}

TEST(EndgameSolver, ACappedSearchHasNoAnswer) {
    SearchRng rng(3);
    RoundState s = endGame(2, 8, rng);
    std::vector<CardId> answers;
    RoundModel::legalAnswers(s, answers);
    const SolveResult r = EndgameSolver::solve(s, s.pending.seat, answers, {.nodes = 50});
    EXPECT_FALSE(r.solved);
    EXPECT_GT(r.nodes, 50);
}
