// Card records from face names, the two deck shuffles and the hand order. Shuffles run on the
// shared generator with a fixed seed so the statistical bounds are reproducible.
#include "engine/card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace {

CARD cardFromName(const std::string& name, bool* ok = nullptr) {
    CARD card;
    card.card_sprite = platform::Sprite::make(nullptr, name);
    const bool parsed = card.setCardDetail();
    if (ok) *ok = parsed;
    return card;
}

struct FaceCase {
    const char* name;
    CardType type;
    int32_t value;
    bool ok;
};

TEST(CardDetail, SuitAndRankFromFaceName) {
    const FaceCase cases[] = {
        {"L_6", CardType::L, 6, true},
        {"S_10", CardType::S, 10, true},
        {"F_14", CardType::F, 14, true},
        {"K_9", CardType::K, 9, true},
        {"KF7", CardType::F, 7, true},             // F wins over K wherever it stands
        {"SK12", CardType::K, 12, true},           // K wins over S
        {"xS8", CardType::S, 8, true},             // letters are searched in the whole name
        {"s_8", CardType::L, 8, true},             // case-sensitive: lower-case s is no suit letter
        {"L_06", CardType::L, 6, true},            // leading zero
        {"F6", CardType::F, 0, false},             // too short for a rank part
        {"", CardType::L, 0, false},               //
        {"S_x", CardType::S, 0, false},            // rank part not a number
        {"K_7a", CardType::K, 0, false},           // trailing junk
        {"K_ 7", CardType::K, 0, false},           // embedded blank
        {"F_99999999999", CardType::F, 0, false},  // out of range
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = !c.ok;
        const CARD card = cardFromName(c.name, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(card.card_name, c.name);
        EXPECT_EQ(card.card_type, c.type);
        EXPECT_EQ(card.card_value, c.value);
    }
}

TEST(CardDetail, BlankCardDefaultsAndFacelessCard) {
    CARD card;
    EXPECT_EQ(card.card_type, CardType::F);
    EXPECT_EQ(card.card_value, 0);
    EXPECT_TRUE(card.card_name.empty());
    EXPECT_EQ(card.card_Index, 0);
    EXPECT_EQ(card._deckindex, 0);
    EXPECT_FALSE(card.isHigh);
    EXPECT_EQ(card.card_sprite, nullptr);

    // Without a face there is nothing to read, and nothing must crash.
    EXPECT_FALSE(card.setCardDetail());
    EXPECT_EQ(card.card_value, 0);
}

TEST(CardDetail, EnumerationValuesAndNames) {
    EXPECT_EQ(static_cast<int32_t>(CardType::K), 3);
    EXPECT_EQ(static_cast<int32_t>(CardType::N), 4);
    EXPECT_STREQ(cardTypeName(CardType::S), "S");
    EXPECT_STREQ(cardTypeName(CardType::N), "N");
    EXPECT_STREQ(userStatusName(UserStatus::DEFENCE), "DEFENCE");
    EXPECT_STREQ(userStatusName(UserStatus::NONE), "NONE");
}

using IntShuffle = std::function<void(std::vector<int>&)>;

class ShuffleTest : public ::testing::TestWithParam<std::tuple<const char*, IntShuffle>> {
  protected:
    void SetUp() override { platform::rng().seed(20240611); }
    void shuffle(std::vector<int>& v) { std::get<1>(GetParam())(v); }
};

TEST_P(ShuffleTest, EmptyAndSingleAreUnchanged) {
    std::vector<int> empty;
    shuffle(empty);
    EXPECT_TRUE(empty.empty());
    std::vector<int> one{42};
    shuffle(one);
    EXPECT_EQ(one, std::vector<int>{42});
}

// Every card reaches every position (the first included) about equally often: a chi-square
// over the 36 x 36 table of counts. A shuffle that never leaves a card in place, or that
// favours one end, lands far outside the bound.
TEST_P(ShuffleTest, EveryCardLandsEverywhereEquallyOften) {
    constexpr int kCards = 36;
    constexpr int kRounds = 36'000;
    std::vector<int> counts(kCards * kCards, 0);
    std::vector<int> deck(kCards);
    for (int round = 0; round < kRounds; ++round) {
        std::iota(deck.begin(), deck.end(), 0);
        shuffle(deck);
        for (int pos = 0; pos < kCards; ++pos) ++counts[deck[pos] * kCards + pos];
    }
    std::sort(deck.begin(), deck.end());
    std::vector<int> expectedDeck(kCards);
    std::iota(expectedDeck.begin(), expectedDeck.end(), 0);
    EXPECT_EQ(deck, expectedDeck) << "a shuffle must only reorder";

    const double expected = static_cast<double>(kRounds) / kCards;
    double chiSquare = 0;
    for (int c : counts) chiSquare += (c - expected) * (c - expected) / expected;
    // 35 x 35 = 1225 degrees of freedom: mean 1225, standard deviation about 49.5.
    EXPECT_LT(chiSquare, 1225 + 6 * 49.5);
    EXPECT_GT(chiSquare, 1225 - 6 * 49.5);
    const auto [minIt, maxIt] = std::minmax_element(counts.begin(), counts.end());
    EXPECT_GT(*minIt, expected * 0.8);
    EXPECT_LT(*maxIt, expected * 1.2);
}

INSTANTIATE_TEST_SUITE_P(
    Shuffles, ShuffleTest,
    ::testing::Values(std::tuple<const char*, IntShuffle>{"ShuffleList",
                                                          [](auto& v) { ShuffleList(v); }},
                      std::tuple<const char*, IntShuffle>{"Shuffle", [](auto& v) { Shuffle(v); }}),
    [](const auto& info) { return std::string(std::get<0>(info.param)); });

std::vector<std::pair<CardType, int32_t>> suitsAndRanks(const std::vector<CARD*>& list) {
    std::vector<std::pair<CardType, int32_t>> out;
    for (const CARD* c : list) out.emplace_back(c->card_type, c->card_value);
    return out;
}

CARD makeCard(CardType type, int32_t value) {
    CARD card;
    card.card_type = type;
    card.card_value = value;
    return card;
}

TEST(SortCardList, OrdersBySuitThenRankInPlace) {
    CARD k7 = makeCard(CardType::K, 7), l14 = makeCard(CardType::L, 14);
    CARD k6 = makeCard(CardType::K, 6), s10 = makeCard(CardType::S, 10);
    std::vector<CARD*> hand{&k7, &l14, &k6, &s10};
    std::vector<CARD*>& sorted = SortCardList(hand);
    EXPECT_EQ(&sorted, &hand);
    EXPECT_EQ(hand, (std::vector<CARD*>{&l14, &s10, &k6, &k7}));
}

TEST(SortCardList, RandomHandsMatchReferenceOrder) {
    std::vector<CARD> deck;
    for (int suit = 0; suit < 4; ++suit) {
        for (int rank = 6; rank <= 14; ++rank) deck.push_back(makeCard(CardType(suit), rank));
    }
    platform::Random gen(7);
    for (int round = 0; round < 500; ++round) {
        std::vector<CARD*> all;
        for (CARD& c : deck) all.push_back(&c);
        for (std::size_t i = all.size(); i-- > 1;) {
            std::swap(all[i], all[static_cast<std::size_t>(gen.range(0, int(i) + 1))]);
        }
        std::vector<CARD*> hand(all.begin(), all.begin() + gen.range(0, 37));
        std::vector<CARD*> reference = hand;
        std::sort(reference.begin(), reference.end(), [](const CARD* a, const CARD* b) {
            return std::pair(a->card_type, a->card_value) < std::pair(b->card_type, b->card_value);
        });
        SortCardList(hand);
        ASSERT_EQ(suitsAndRanks(hand), suitsAndRanks(reference)) << "round " << round;
    }
}

}  // namespace
