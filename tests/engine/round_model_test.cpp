// The rules model: its Classic rule against RobotMove on random hands, its legal answers, and
// whole random games that keep every card in one place. (That it takes the round engine's very
// steps is checked against the engine itself in tests/app/strong_robots_test.cpp.)
#include "engine/round_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "../table/compact_cards.h"
#include "table/deal_sampler.h"
#include "table/robot_move.h"

namespace {

std::vector<CardId> shuffled(SearchRng& rng, int deck = 36) {
    std::vector<CardId> ids = deckIds(deck);
    for (size_t i = ids.size() - 1; i > 0; --i) std::swap(ids[i], ids[rng.below(uint32_t(i + 1))]);
    return ids;
}

// A dealt game: six cards a seat in hand order, the rest the talon, its last card the trump (the
// last card dealt when nothing is left for a talon).
RoundState dealt(int players, SearchRng& rng, int deck = 36) {
    const auto ids = shuffled(rng, deck);
    RoundState s;
    s.players = int8_t(players);
    s.rules.deck = uint8_t(deck);
    int next = 0;
    for (int seat = 0; seat < players; ++seat) {
        std::array<CardId, 6> hand{};
        for (CardId& c : hand) c = ids[size_t(next++)];
        std::sort(hand.begin(), hand.end());
        for (CardId c : hand) s.hands[size_t(seat)].push(c);
    }
    while (next < int(ids.size())) s.talon[s.talonEnd++] = ids[size_t(next++)];
    s.trump = int8_t(suitOf(s.talonEnd > 0 ? s.talon[size_t(s.talonEnd - 1)] : ids.back()));
    return s;
}

// Every card is in exactly one hand, the talon, the table or the discard.
bool everyCardOnce(const RoundState& s) {
    std::array<int, kDeckSize> seen{};
    for (int i = s.talonHead; i < s.talonEnd; ++i) ++seen[s.talon[size_t(i)]];
    for (CardId c : s.table) ++seen[c];
    for (int i = 0; i < s.players; ++i)
        for (CardId c : s.hands[size_t(i)]) ++seen[c];
    int held = 0;
    for (int n : seen) {
        if (n > 1) return false;
        held += n;
    }
    return held + s.discarded == s.rules.deck;
}

}  // namespace

TEST(RoundModel, ClassicRuleIsRobotMoveOnRandomHands) {
    CompactDeck deck;
    RobotMove robot;
    SearchRng rng(7);
    for (int round = 0; round < 5000; ++round) {
        const auto ids = shuffled(rng);
        CardRow hand, table;
        const int handSize = 1 + int(rng.below(20));
        const int tableSize = int(rng.below(12));
        for (int i = 0; i < handSize; ++i) hand.push(ids[size_t(i)]);
        for (int i = 0; i < tableSize; ++i) table.push(ids[size_t(handSize + i)]);
        const int trump = int(rng.below(4));
        SCOPED_TRACE(round);
        EXPECT_EQ(
            RoundModel::classicAttack(hand, table, trump),
            deck.idOf(robot.GetAttackCard(deck.list(hand), deck.list(table), CardType(trump))));
        EXPECT_EQ(
            RoundModel::classicDefence(hand, table, trump),
            deck.idOf(robot.GetDefenceCard(deck.list(hand), deck.list(table), CardType(trump))));
    }
}

// Random answers among the legal ones, for every seat, over many games and every rule set: every
// game ends, no card is lost or doubled, the Classic answer is always among the legal ones, no
// decision asks a seat without cards, and no bout holds more attack cards than its rules allow.
TEST(RoundModel, RandomGamesEndWithEveryCardAccountedFor) {
    SearchRng rng(11);
    std::vector<CardId> answers;
    for (int game = 0; game < 1200; ++game) {
        const int players = 2 + game % 3;
        RoundState s = dealt(players, rng);
        const int set = (game / 3) % 8;
        s.rules = {.passingOn = (set & 1) != 0,
                   .everyoneAdds = (set & 2) != 0,
                   .handLimit = (set & 4) != 0};
        RoundModel::begin(s);
        while (!s.over) {
            SCOPED_TRACE("game " + std::to_string(game) + ", rules " + rulesCode(s.rules));
            const int cap = s.rules.handLimit && s.bout.limit > 0 ? s.bout.limit : 6;
            ASSERT_LE(s.bout.attacks, cap);
            ASSERT_LE(s.bout.covers, s.bout.attacks);
            ASSERT_FALSE(s.hands[size_t(s.pending.seat)].empty());
            RoundModel::legalAnswers(s, answers);
            ASSERT_FALSE(answers.empty());
            const CardId classic = RoundModel::classicAnswer(s);
            ASSERT_NE(std::find(answers.begin(), answers.end(), classic), answers.end());
            // A lead always plays a card; robots never decline a throw-in, the user may.
            if (s.pending.turn == Turn::Lead ||
                (s.pending.turn == Turn::ThrowIn && s.pending.seat != kUserSeat)) {
                EXPECT_EQ(std::count(answers.begin(), answers.end(), kNoCardId), 0);
            }
            RoundModel::play(s, answers[rng.below(uint32_t(answers.size()))]);
            ASSERT_TRUE(everyCardOnce(s));
        }
        EXPECT_LT(s.bouts, RoundModel::kMaxBouts);
        EXPECT_GE(s.finishingSize, players - 1);
    }
}

TEST(RoundModel, LegalAnswersFollowTheRole) {
    // Trump K. Seat 1 defends against S9 with S7 S12 K6 L9: S12 and K6 beat it, or take.
    RoundState s;
    s.players = 2;
    s.trump = 3;
    for (CardId c : {makeCardId(1, 7), makeCardId(1, 12), makeCardId(3, 6), makeCardId(0, 9)})
        s.hands[1].push(c);
    s.table.push(makeCardId(1, 9));
    s.bout.attack[0] = makeCardId(1, 9);
    s.bout.attacks = 1;
    s.roles[1] = Role::Defence;
    s.pending = {1, Turn::Defend};
    std::vector<CardId> answers;
    RoundModel::legalAnswers(s, answers);
    EXPECT_EQ(answers, (std::vector<CardId>{makeCardId(1, 12), makeCardId(3, 6), kNoCardId}));
    // Adding as the attacker: only the 9, or pass.
    s.pending = {1, Turn::Add};
    RoundModel::legalAnswers(s, answers);
    EXPECT_EQ(answers, (std::vector<CardId>{makeCardId(0, 9), kNoCardId}));
    // Throwing in while the defender takes: the 9, never a decline.
    s.pending = {1, Turn::ThrowIn};
    RoundModel::legalAnswers(s, answers);
    EXPECT_EQ(answers, (std::vector<CardId>{makeCardId(0, 9)}));
}
