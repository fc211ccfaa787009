// The Strong robot: a scripted end game the Classic rule loses and the search wins (by the end-game
// solver; the previous search by its play-outs), legal answers
// over many random positions, and the decision door (RobotPlayers): a zero budget is the Classic
// rule, the worker's answer is the one a search on the spot gives, and a view that does not agree
// with the memory falls back to the Classic rule.
#include "table/strong_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "compact_cards.h"
#include "platform/core/random.h"
#include "table/previous_search.h"
#include "table/robot_players.h"

namespace {

// The end game, two seats, trump K, talon empty. Seat 0 leads holding S6 K14; seat 1 holds S7
// only. Leading S6 (the Classic choice) lets seat 1 cover with its last card and go out first;
// leading K14 makes it take, and seat 0 goes out with S6 next.
DecisionPoint endGame() {
    DecisionPoint p;
    RoundState& s = p.open;
    s.players = 2;
    s.trump = 3;
    s.hands[0].push(card("S6"));
    s.hands[0].push(card("K14"));
    s.roles[0] = Role::Attack;
    s.attackUserIndex = 0;
    s.drawOrder[s.drawOrderSize++] = 0;
    s.pending = {0, Turn::Lead};
    p.handSizes = {2, 1};
    p.talonCount = 0;
    p.trumpCard = card("K9");
    p.unseen.push(card("S7"));
    return p;
}

// The same end game as the round engine would have told a seat: 24 draws (the last one the trump
// card K9 to seat 1), then every card but S6 K14 S7 played and swept off.
void tellEndGameHistory(RobotPlayers& robots, CompactDeck& cards) {
    robots.newGame(2, RobotLevel::Strong, RobotLevel::Strong, cards("K9"), 1);
    for (int i = 0; i < 24; ++i) robots.onDraw(i % 2);
    for (CARD& c : cards.records) {
        if (&c == cards("S6") || &c == cards("K14") || &c == cards("S7")) continue;
        robots.onThrow(0, &c);
        robots.onDiscard();
    }
}

SeatView endGameView(CompactDeck& cards) {
    SeatView v;
    v.seat = 0;
    v.role = UserStatus::ATTACK;
    v.trump = CardType::K;
    v.hand = {cards("S6"), cards("K14")};
    v.handSizes = {2, 1};
    v.roles = {UserStatus::ATTACK, UserStatus::NONE};
    v.attackUserIndex = 0;
    v.drawOrder = {0};
    return v;
}

}  // namespace

TEST(StrongSearch, WinsTheEndGameTheClassicRuleLoses) {
    const DecisionPoint p = endGame();
    ASSERT_TRUE(p.consistent());
    EXPECT_EQ(RoundModel::classicAnswer(p.open), card("S6"));
    SearchReport report;
    EXPECT_EQ(StrongSearch::choose(p, {20, 0}, 1, {}, &report), card("K14"));
    // Every card's place is known: the end-game solver decides, without sampling a deal.
    EXPECT_TRUE(report.solved);
    EXPECT_EQ(report.worlds, 0);
    EXPECT_EQ(report.answers, 2);
    // The previous search finds it by its play-outs.
    EXPECT_EQ(PreviousSearch::choose(p, {20, 0}, 1, {}, &report), card("K14"));
    EXPECT_EQ(report.worlds, 20);
    // On the clock too.
    EXPECT_EQ(StrongSearch::choose(p, {0, 0.005}, 1), card("K14"));
}

TEST(StrongSearch, NeverDrawsFromTheSharedGenerator) {
    const platform::Random before = platform::rng();
    StrongSearch::choose(endGame(), {200, 0}, 9);
    platform::Random expected = before;
    EXPECT_EQ(platform::rng().next(), expected.next());
}

TEST(StrongSearch, ZeroBudgetOrOneAnswerAnswersAtOnce) {
    DecisionPoint p = endGame();
    SearchReport report;
    EXPECT_EQ(StrongSearch::choose(p, {0, 0}, 1, {}, &report), card("S6"));  // the Classic rule
    EXPECT_EQ(report.worlds, 0);
    p.open.hands[0].remove(card("K14"));
    p.handSizes[0] = 1;
    EXPECT_EQ(StrongSearch::choose(p, {50, 0}, 1, {}, &report), card("S6"));
    EXPECT_EQ(report.worlds, 0);
}

// Random games played by the Classic rule; at every decision of seat 0 the search is asked from
// what seat 0 may know (its own hand, the table, the counts; every other card unseen). Its answer
// is always one the rules allow, and the same seed gives the same answer.
TEST(StrongSearch, AnswersAreLegalInRandomPositions) {
    SearchRng rng(5);
    std::vector<CardId> legal;
    int asked = 0;
    for (int game = 0; game < 60; ++game) {
        RoundState s;
        s.players = int8_t(2 + game % 3);
        std::vector<CardId> ids = deckIds(36);
        for (size_t i = ids.size() - 1; i > 0; --i)
            std::swap(ids[i], ids[rng.below(uint32_t(i + 1))]);
        int next = 0;
        for (int seat = 0; seat < s.players; ++seat)
            for (int k = 0; k < 6; ++k) s.hands[size_t(seat)].push(ids[size_t(next++)]);
        while (next < int(ids.size())) s.talon[s.talonEnd++] = ids[size_t(next++)];
        s.trump = int8_t(suitOf(s.talon[size_t(s.talonEnd - 1)]));
        const CardId trumpCard = s.talon[size_t(s.talonEnd - 1)];
        RoundModel::begin(s);
        while (!s.over) {
            if (s.pending.seat == 0) {
                DecisionPoint p;
                p.open = s;
                p.talonCount = s.talonSize();
                p.trumpCard = trumpCard;
                p.trumpInTalon = s.talonSize() > 0;
                for (int seat = 0; seat < s.players; ++seat) {
                    p.handSizes[size_t(seat)] = s.hands[size_t(seat)].size();
                    if (seat == 0) continue;
                    for (CardId c : s.hands[size_t(seat)]) p.unseen.push(c);
                    p.open.hands[size_t(seat)].clear();
                }
                for (int t = s.talonHead; t < s.talonEnd; ++t)
                    if (s.talon[size_t(t)] != trumpCard || !p.trumpInTalon)
                        p.unseen.push(s.talon[size_t(t)]);
                p.open.talonHead = p.open.talonEnd = 0;
                ASSERT_TRUE(p.consistent());
                const CardId answer = StrongSearch::choose(p, {8, 0}, uint64_t(asked));
                RoundModel::legalAnswers(s, legal);
                ASSERT_NE(std::find(legal.begin(), legal.end(), answer), legal.end())
                    << "game " << game;
                const CardId previous = PreviousSearch::choose(p, {4, 0}, uint64_t(asked));
                ASSERT_NE(std::find(legal.begin(), legal.end(), previous), legal.end());
                EXPECT_EQ(StrongSearch::choose(p, {8, 0}, uint64_t(asked)), answer);
                ++asked;
                RoundModel::play(s, answer);
            } else {
                RoundModel::play(s, RoundModel::classicAnswer(s));
            }
        }
    }
    EXPECT_GT(asked, 500);
}

TEST(RobotPlayers, ZeroBudgetIsTheClassicRule) {
    RobotPlayers::Settings settings;
    CompactDeck cards;
    RobotPlayers robots(settings);
    tellEndGameHistory(robots, cards);
    settings.budget = {0, 0};
    const SeatView v = endGameView(cards);
    robots.think(v);
    EXPECT_EQ(robots.answer(v), cards("S6"));
    settings.budget = {30, 0};
    EXPECT_EQ(robots.answer(v), cards("K14"));
}

TEST(RobotPlayers, TheWorkersAnswerIsTheSearchOnTheSpot) {
    RobotPlayers::Settings settings;
    settings.budget = {30, 0};
    settings.seed = 42;
    CompactDeck cards;
    RobotPlayers thinking(settings), onTheSpot(settings);
    tellEndGameHistory(thinking, cards);
    tellEndGameHistory(onTheSpot, cards);
    const SeatView v = endGameView(cards);
    thinking.think(v);
    CARD* answer = thinking.answer(v);
    EXPECT_EQ(answer, cards("K14"));
    EXPECT_TRUE(thinking.lastReport().solved);
    EXPECT_EQ(onTheSpot.answer(v), answer);
    // Asked again before anything happens: the same answer, without searching again.
    EXPECT_EQ(thinking.answer(v), answer);
    // A Classic seat never searches.
    thinking.newGame(2, RobotLevel::Classic, RobotLevel::Classic, cards("K9"), 2);
    EXPECT_EQ(thinking.level(0), RobotLevel::Classic);
}

TEST(RobotPlayers, AViewTheMemoryCannotExplainFallsBackToClassic) {
    RobotPlayers::Settings settings;
    settings.budget = {30, 0};
    CompactDeck cards;
    RobotPlayers robots(settings);
    tellEndGameHistory(robots, cards);
    SeatView v = endGameView(cards);
    v.talonCount = 3;                          // the memory counted every card of the talon drawn
    EXPECT_EQ(robots.answer(v), cards("S6"));  // the Classic lead, not the winning K14
    v = endGameView(cards);
    v.table = {cards("L6")};  // the memory saw L6 swept off, not lying on the table
    EXPECT_EQ(robots.answer(v), cards("S6"));  // falls back without a fault
}
