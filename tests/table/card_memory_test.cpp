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
    for (CardId c : deckIds(36))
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
        for (CardId c : deckIds(36)) {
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

namespace {

// The point a seat's memory gives, as the robots' door builds it: `mine` is the seat's own hand.
DecisionPoint pointOf(const CardMemory& m, int me, const std::vector<CardId>& mine, Turn turn) {
    DecisionPoint p;
    RoundState& s = p.open;
    s.players = int8_t(m.players());
    s.trump = int8_t(m.trumpSuit());
    std::array<bool, kDeckSize> own{};
    for (CardId c : mine) {
        s.hands[size_t(me)].push(c);
        own[c] = true;
    }
    for (int i = 0; i < m.players(); ++i) {
        p.handSizes[size_t(i)] = i == me ? int(mine.size()) : m.handSize(i);
        if (i == me) continue;
        for (CardId c : m.knownHand(i)) s.hands[size_t(i)].push(c);
        p.layouts[size_t(i)] = m.layout(i);
    }
    for (CardId c : m.table()) s.table.push(c);
    s.pending = {int8_t(me), turn};
    p.talonCount = m.talonCount();
    p.trumpCard = m.trumpCard();
    p.trumpInTalon = m.place(m.trumpCard()) == Place::TalonBottom;
    for (CardId c = 0; c < kDeckSize; ++c)
        if (!own[c] && m.place(c) == Place::Unseen) p.unseen.push(c);
    return p;
}

bool holds(const CardRow& hand, CardId c) {
    return hand.contains(c);
}

}  // namespace

// Three seats, trump card K7. Seat 1 leads S9 and seat 2 takes; the throw-in turns go from seat 1
// round the table past the defender: seat 1 throws in L9, then seat 0 throws in F9. Seat 1 was
// passed over while the table showed nines: it holds none, so no deal seat 2 samples afterwards
// gives it the last unseen nine, K9. (Seat 0 may have declined: nothing is concluded about it.)
TEST(DealSampler, AThrowInSkipRemovesTheRankFromTheSkippedHand) {
    CardMemory m;
    m.deal(3, card("K7"));
    m.thrown(1, card("S9"));
    m.thrown(1, card("L9"));
    m.thrown(0, card("F9"));
    m.taken(2);
    const std::vector<CardId> mine{card("L6"), card("L7"), card("S6"), card("S7"), card("F6"),
                                   card("F7"), card("S9"), card("L9"), card("F9")};
    DecisionPoint p = pointOf(m, 2, mine, Turn::Lead);
    ASSERT_TRUE(p.consistent());
    ASSERT_EQ(p.handSizes[1], 4);

    SearchRng rng(7);
    int inSeat0 = 0;
    for (int i = 0; i < 2000; ++i) {
        const RoundState w = DealSampler::sample(p, rng);
        ASSERT_FALSE(holds(w.hands[1], card("K9"))) << "deal " << i;
        inSeat0 += holds(w.hands[0], card("K9")) ? 1 : 0;
        // Seat 1's four cards left from the deal keep hand order.
        for (int k = 1; k < w.hands[1].size(); ++k)
            ASSERT_TRUE(handOrderBefore(w.hands[1][k - 1], w.hands[1][k]));
    }
    EXPECT_GT(inSeat0, 0);

    // Blind to what the throw-in showed, the same deals do put K9 in seat 1's hand.
    p.layouts = {};
    int inSeat1 = 0;
    for (int i = 0; i < 2000; ++i)
        inSeat1 += holds(DealSampler::sample(p, rng).hands[1], card("K9"));
    EXPECT_GT(inSeat1, 0);
}

// Two seats, trump card K9. Seat 0 leads L6 and seat 1 takes it; seat 0 draws, and after the next
// bout (seat 1 leads S10, seat 0 covers with S11, seat 1 adds nothing) seat 1 draws too. A sampled
// hand of seat 1 is in the round engine's order: its dealt cards in hand order, then L6, then the
// card it drew. Seat 1 took rather than beat L6, and stopped adding with tens and jacks on the
// table: deals in which its dealt cards held a card that beats L6, a ten or a jack are less
// likely (weight below 1); the others keep weight 1, whatever it drew afterwards.
TEST(DealSampler, SampledHandsKeepTheRealOrderAndWeighWhatATakeSuggests) {
    CardMemory m;
    m.deal(2, card("K9"));
    m.thrown(0, card("L6"));
    m.taken(1);
    m.drew(0);
    m.thrown(1, card("S10"));  // one of its dealt cards
    m.thrown(0, card("S11"));
    m.discarded();
    m.drew(1);
    ASSERT_EQ(m.handSize(1), 7);
    const std::vector<CardId> mine{card("L7"), card("L8"), card("F6"), card("F7"), card("F8")};
    const DecisionPoint p = pointOf(m, 0, mine, Turn::Lead);
    ASSERT_TRUE(p.consistent());

    SearchRng rng(9);
    int lighter = 0;
    for (int i = 0; i < 2000; ++i) {
        double weight = 0;
        const RoundState w = DealSampler::sample(p, rng, &weight);
        const CardRow& h = w.hands[1];
        ASSERT_EQ(h.size(), 7);
        for (int k = 1; k < 5; ++k) ASSERT_TRUE(handOrderBefore(h[k - 1], h[k]));
        ASSERT_EQ(h[5], card("L6"));
        bool doubtful = false;
        for (int k = 0; k < 5; ++k)
            doubtful = doubtful || RoundModel::beats(h[k], card("L6"), 3) || rankOf(h[k]) == 10 ||
                       rankOf(h[k]) == 11;
        EXPECT_EQ(weight < 1, doubtful) << "deal " << i;
        lighter += weight < 1 ? 1 : 0;
    }
    EXPECT_GT(lighter, 0);
    EXPECT_LT(lighter, 2000);
}
