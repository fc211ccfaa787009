// The card memory against a scripted game, and the deals sampled from it: what a seat knows after
// throws, takes, discards and the trump draw, and that no sampled deal puts a card anywhere the
// seat has seen it is not.
#include "table/card_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "compact_cards.h"
#include "table/deal_sampler.h"

namespace {

using Place = CardMemory::Place;

}  // namespace

// Three seats, trump card K7 under a talon of 18.
TEST(CardMemory, FollowsThrowsTakesDiscardsAndTheTrumpDraw) {
    CardMemory m;
    m.deal(3, card("K7"));
    EXPECT_EQ(m.talonCount(), 18);
    EXPECT_EQ(m.place(card("K7")), Place::TalonBottom);
    EXPECT_EQ(m.place(card("S9")), Place::Unseen);

    // Seat 1 leads S9, seat 2 covers with S11 and then cannot beat L11: it takes all three.
    m.thrown(1, card("S9"));
    m.thrown(2, card("S11"));
    m.thrown(1, card("L11"));
    EXPECT_EQ(m.place(card("S11")), Place::Table);
    m.taken(2);
    EXPECT_EQ(m.holder(card("S9")), 2);
    EXPECT_EQ(m.holder(card("L11")), 2);
    ASSERT_EQ(m.knownHand(2).size(), 3u);
    EXPECT_EQ(m.knownHand(2)[0], card("S9"));  // in the order they went there
    EXPECT_EQ(m.handSize(1), 4);
    EXPECT_EQ(m.handSize(2), 8);
    EXPECT_TRUE(m.table().empty());

    // Seat 2 plays a card it took: known no more in its hand; the bout is swept off.
    m.thrown(2, card("L11"));
    m.thrown(0, card("L13"));
    m.discarded();
    EXPECT_EQ(m.place(card("L11")), Place::Discard);
    EXPECT_EQ(m.place(card("L13")), Place::Discard);
    EXPECT_EQ(m.holder(card("L11")), -1);
    EXPECT_EQ(m.knownHand(2).size(), 2u);

    // Draws show nothing until the last card of the talon, which is the trump card.
    for (int i = 0; i < 17; ++i) m.drew(i % 3);
    EXPECT_EQ(m.place(card("K7")), Place::TalonBottom);
    m.drew(1);
    EXPECT_EQ(m.talonCount(), 0);
    EXPECT_EQ(m.holder(card("K7")), 1);
    EXPECT_EQ(m.knownHand(1).back(), card("K7"));
    m.drew(0);  // nothing left to draw: ignored
    EXPECT_EQ(m.talonCount(), 0);
    EXPECT_EQ(m.handSize(0), 5 + 6);
}

// A point as a robot would see it, and many deals drawn from it: the seat's own hand, the table,
// the discard and every card known to be in another hand stay where they are; every other card
// fills the other hands and the talon in the right numbers, the trump card last under the talon.
TEST(DealSampler, SampledDealsNeverMoveACardTheSeatHasSeen) {
    // Two seats; seat 0 asks. Seat 1 took S6 and S7 earlier; F6 F7 went to the discard; S8 lies
    // on the table; the trump card K9 is still under a talon of 18.
    DecisionPoint p;
    RoundState& s = p.open;
    s.players = 2;
    s.trump = 3;
    const std::array mine{card("L6"), card("L7"),  card("F14"),
                          card("K6"), card("K14"), card("S14")};
    for (CardId c : mine) s.hands[0].push(c);
    s.hands[1].push(card("S6"));
    s.hands[1].push(card("S7"));
    s.table.push(card("S8"));
    s.pending = {0, Turn::Add};
    p.handSizes = {6, 9};
    p.talonCount = 18;
    p.trumpCard = card("K9");
    p.trumpInTalon = true;
    std::array<bool, kDeckSize> seen{};
    for (CardId c : {card("F6"), card("F7"), card("S8"), card("S6"), card("S7"), card("K9")})
        seen[c] = true;
    for (CardId c : mine) seen[c] = true;
    for (CardId c = 0; c < kDeckSize; ++c)
        if (!seen[c]) p.unseen.push(c);
    ASSERT_TRUE(p.consistent());

    SearchRng rng(3);
    std::array<int, kDeckSize> inOpponentHand{};
    for (int i = 0; i < 2000; ++i) {
        const RoundState w = DealSampler::sample(p, rng);
        ASSERT_EQ(w.hands[0].size(), 6);
        for (int k = 0; k < 6; ++k) ASSERT_EQ(w.hands[0][k], mine[size_t(k)]);
        ASSERT_EQ(w.hands[1].size(), 9);
        EXPECT_EQ(w.hands[1][7], card("S6"));  // known cards keep their place after the dealt ones
        EXPECT_EQ(w.hands[1][8], card("S7"));
        ASSERT_EQ(w.talonSize(), 18);
        EXPECT_EQ(w.talon[size_t(w.talonEnd - 1)], card("K9"));
        std::array<int, kDeckSize> count{};
        for (CardId c : w.hands[1]) ++count[c];
        for (int t = w.talonHead; t < w.talonEnd; ++t) ++count[w.talon[size_t(t)]];
        for (CardId c = 0; c < kDeckSize; ++c) {
            const bool expected = !seen[c] || c == card("S6") || c == card("S7") || c == card("K9");
            ASSERT_EQ(count[c], expected ? 1 : 0) << "card " << int(c);
        }
        for (int k = 0; k < 7; ++k) ++inOpponentHand[w.hands[1][k]];
    }
    // Every unseen card sometimes lands in the other hand: the sampler is not stuck on one deal.
    for (CardId c : p.unseen) EXPECT_GT(inOpponentHand[c], 0) << "card " << int(c);
}

TEST(DealSampler, CountsThatDoNotAddUpAreNotConsistent) {
    DecisionPoint p;
    p.open.players = 2;
    p.open.pending = {0, Turn::Lead};
    p.open.hands[0].push(card("L6"));
    p.handSizes = {1, 2};
    p.talonCount = 0;
    p.unseen.push(card("L7"));
    EXPECT_FALSE(p.consistent());  // seat 1 holds two unknown cards, only one is unseen
    p.unseen.push(card("L8"));
    EXPECT_TRUE(p.consistent());
}
