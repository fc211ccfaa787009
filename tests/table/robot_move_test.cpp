// Robot strategy: scripted hands and tables in one table of cases (cards written suit letter +
// rank, hands in the order the seat holds them), then invariants over random deals.
#include "table/robot_move.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/random.h"

namespace {

// Checks RobotMove's attack and defence choices in three ways: fixed hands with known answers, a
// repeated no-card answer, and 3000 random deals. A scenario's text becomes records owned by
// Cards, and the robot receives hand and table as lists of pointers, so an answer can be compared
// by identity as well as by name. The random test takes its expected answers from attackByQueries
// and defenceByQueries, which rebuild each decision from RobotMove's static queries. Those two
// return null for no card, while the robot must return a record of type CardType::N, so the tests
// translate between the two.
enum class Choice { Attack, Defence };

// Owns the cards of one scenario; lists hold pointers into it, as the game's lists do.
class Cards {
  public:
    // Splits on whitespace, so an empty string gives an empty list. In "S10" the first letter sets
    // the suit and the rest the value 10; std::stoi throws if no number follows the letter. Hand
    // and table may come from one Cards object, as each call only adds records, but the pointers
    // die with that object.
    std::vector<CARD*> list(const std::string& text) {
        std::vector<CARD*> out;
        std::istringstream in(text);
        std::string token;
        while (in >> token) {
            CARD& card = store_.emplace_back();
            card.card_name = token;
            card.card_type = suit(token[0]);
            card.card_value = std::stoi(token.substr(1));
            out.push_back(&card);
        }
        return out;
    }
    // Any letter other than L, S or F counts as K, so the default branch also serves the K cards
    // themselves.
    static CardType suit(char letter) {
        switch (letter) {
            case 'L':
                return CardType::L;
            case 'S':
                return CardType::S;
            case 'F':
                return CardType::F;
            default:
                return CardType::K;
        }
    }

  private:
    // A deque does not move its elements when it grows at the end, so pointers from an earlier
    // list call survive later ones. A vector could reallocate and leave them dangling.
    std::deque<CARD> store_;  // stable addresses
};

struct StrategyCase {
    const char* what;
    Choice choice;
    const char* hand;
    const char* table;
    char trump;
    const char* expected;  // a card of the hand, or "N" for the no-card answer
};

TEST(RobotMove, ChoosesByTheRules) {
    const StrategyCase cases[] = {
        // Attack on an empty table leads the lowest non-trump's suit.
        {"trump of equal rank is kept", Choice::Attack, "S7 S10 F6 K6", "", 'K', "F6"},
        {"equal lowest: the later wins", Choice::Attack, "L8 S8 K6", "", 'K', "S8"},
        {"only trumps: lowest trump", Choice::Attack, "K9 K12", "", 'K', "K9"},
        {"drawn low card picks the suit, first of it is led", Choice::Attack, "S9 S12 S6", "", 'K',
         "S9"},
        {"other trump suit", Choice::Attack, "S6 L9 S7", "", 'S', "L9"},
        {"empty hand", Choice::Attack, "", "", 'K', "N"},
        // Throw-in: only ranks already on the table, attack or defence, of any suit.
        {"throw-in keeps trumps", Choice::Attack, "L11 F7 K9", "S9 S11", 'K', "L11"},
        {"throw-in of trumps only", Choice::Attack, "K9 K11", "S9 S11", 'K', "K9"},
        {"no matching rank: pass", Choice::Attack, "L8 F10 K14", "S9", 'K', "N"},
        {"throw-in equal ranks: later wins", Choice::Attack, "K10 S10 F10", "L10", 'K', "F10"},
        {"lower ranks off the table are not thrown in", Choice::Attack, "S6 F13 L12 K6", "L12 L13",
         'K', "L12"},
        // Defence beats the last table card.
        {"in suit before trump", Choice::Defence, "S7 S12 K6", "S9", 'K', "S12"},
        {"in suit even after a trump", Choice::Defence, "K6 S10", "S9", 'K', "S10"},
        {"only trumps beat: first trump", Choice::Defence, "S7 K6 K13", "S9", 'K', "K6"},
        {"first trump in hand order, not the lowest", Choice::Defence, "K13 K6", "L9", 'K', "K13"},
        {"trump beaten only by higher trump", Choice::Defence, "S14 K7 K10", "K9", 'K', "K10"},
        {"no beater: take", Choice::Defence, "S7 L14", "S9", 'K', "N"},
        {"equal rank does not beat", Choice::Defence, "S9 L9", "S9", 'K', "N"},
        {"the last table card is the one to beat", Choice::Defence, "S13 L8", "S9 S12 L7", 'K',
         "L8"},
        {"nothing to beat", Choice::Defence, "S7 K6", "", 'K', "N"},
    };
    for (const StrategyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Cards cards;
        const std::vector<CARD*> hand = cards.list(c.hand);
        const std::vector<CARD*> table = cards.list(c.table);
        RobotMove robot;
        const CardType trump = Cards::suit(c.trump);
        CARD* answer = c.choice == Choice::Attack ? robot.GetAttackCard(hand, table, trump)
                                                  : robot.GetDefenceCard(hand, table, trump);
        // The lines below dereference the answer, so a null must end the test here, even when the
        // expected answer is no card.
        ASSERT_NE(answer, nullptr);
        if (std::string(c.expected) == "N") {
            EXPECT_EQ(answer->card_type, CardType::N) << "got " << answer->card_name;
        } else {
            EXPECT_EQ(answer->card_name, c.expected);
            // The name alone is not enough: where the hand is "S6 F13 L12 K6" and the table "L12
            // L13", each side has its own L12 record, and only the pointer tells them apart.
            EXPECT_NE(std::find(hand.begin(), hand.end(), answer), hand.end())
                << "the answer must be the hand's own card";
        }
    }
}

TEST(RobotMove, NoCardAnswerIsFreshEveryTime) {
    Cards cards;
    const std::vector<CARD*> hand = cards.list("S7");
    const std::vector<CARD*> table = cards.list("L9");
    RobotMove robot;
    CARD* first = robot.GetDefenceCard(hand, table, CardType::K);
    ASSERT_EQ(first->card_type, CardType::N);
    // Every field is overwritten with values that look like a real card. If the robot handed out
    // the same record again without resetting it, the next answer would show suit S and value 11.
    first->card_name = "scribbled on by a caller";
    first->card_value = 11;
    first->card_type = CardType::S;
    // The second request goes through the other method, so the no-card answer has to be clean
    // across both: S7 matches no rank on the table, just as it could not beat L9 before.
    CARD* second = robot.GetAttackCard(hand, table, CardType::K);
    EXPECT_EQ(second->card_type, CardType::N);
    EXPECT_TRUE(second->card_name.empty());
    EXPECT_EQ(second->card_value, 0);
}

// The rule spelled out with the named queries, step by step; the decisions must agree with it.
CARD* attackByQueries(const std::vector<CARD*>& hand, const std::vector<CARD*>& table,
                      CardType trump) {
    // On an empty table the whole hand may be led. Otherwise the list is rebuilt from the cards
    // whose rank lies on the table, still in hand order, which matters because ties and the final
    // pick depend on order.
    std::vector<CARD*> candidates = hand;
    if (!table.empty()) {
        candidates.clear();
        for (CARD* c : hand) {
            for (const CARD* t : table) {
                if (t->card_value == c->card_value) {
                    candidates.push_back(c);
                    // Without the break, a card would be listed twice when the table holds its
                    // rank twice.
                    break;
                }
            }
        }
        if (candidates.empty()) return nullptr;
    }
    // The queries see the candidates, not the hand, so cards that may not be thrown have no
    // influence. With hand L8 K9 on a table of S9, only K9 is passed on.
    const bool onlyTrumps = RobotMove::isonlyHukam(candidates, trump);
    const CARD* reference = RobotMove::getConditionalCard(false, candidates, onlyTrumps, trump);
    if (reference == nullptr) return nullptr;
    // The reference card only settles the suit; the card returned can be another one. From S9 S12
    // S6 the reference is S6, yet the answer is S9, the first of that suit in the hand.
    return RobotMove::throwCardList(false, candidates, reference, reference->card_type);
}

// Gathers the cards that beat toBeat, then prefers its own suit over trumps. Against S9 with trump
// K, the hand S7 S12 K6 leaves S12 and K6, and S12 is played. Null means that nothing beats it.
CARD* defenceByQueries(const std::vector<CARD*>& hand, const CARD* toBeat, CardType trump) {
    std::vector<CARD*> beaters;
    for (CARD* c : hand) {
        const bool inSuit = c->card_type == toBeat->card_type && c->card_value > toBeat->card_value;
        // The suits must differ in the trump clause, or a lower trump would pass as beating a
        // higher one: against K9, K7 fails both clauses and K10 passes the first.
        if (inSuit || (c->card_type != toBeat->card_type && c->card_type == trump)) {
            beaters.push_back(c);
        }
    }
    if (beaters.empty()) return nullptr;
    if (RobotMove::isCardExist(beaters, toBeat->card_type)) {
        return RobotMove::NextHighCard(toBeat, beaters);
    }
    return RobotMove::throwCardList(false, beaters, nullptr, trump);
}

// Random deals in random hand order (as after draws and takes): the decisions match the
// step-by-step rule, and their answers are legal - a throw-in matches a rank on the table and a
// defence beats the last table card.
TEST(RobotMove, RandomDealsFollowTheStepByStepRule) {
    std::vector<CARD> deck;
    for (int suit = 0; suit < 4; ++suit) {
        for (int rank = 6; rank <= 14; ++rank) {
            CARD& card = deck.emplace_back();
            card.card_type = CardType(suit);
            card.card_value = rank;
        }
    }
    platform::Random gen(99);
    RobotMove robot;
    for (int round = 0; round < 3000; ++round) {
        std::vector<CARD*> all;
        // Pointers are taken only now that the deck is complete, because growing the vector could
        // have moved the cards.
        for (CARD& c : deck) all.push_back(&c);
        // The test reads i before the decrement, so the body runs for 35 down to 1 and swaps each
        // place with one at or below it.
        for (std::size_t i = all.size(); i-- > 1;) {
            std::swap(all[i], all[static_cast<std::size_t>(gen.range(0, int(i) + 1))]);
        }
        // With the upper bounds excluded, as the shuffle's indexes require, the sizes reach at
        // most 24 and 11. That is 35 of the 36 cards, so both slices below stay inside the list
        // and never overlap.
        const int handSize = gen.range(1, 25);
        const int tableSize = gen.range(0, 12);
        const std::vector<CARD*> hand(all.begin(), all.begin() + handSize);
        const std::vector<CARD*> table(all.begin() + handSize, all.begin() + handSize + tableSize);
        const CardType trump = CardType(gen.range(0, 4));
        SCOPED_TRACE(round);

        const CARD* attack = robot.GetAttackCard(hand, table, trump);
        const CARD* expectedAttack = attackByQueries(hand, table, trump);
        if (expectedAttack == nullptr) {
            EXPECT_EQ(attack->card_type, CardType::N);
        } else {
            ASSERT_EQ(attack, expectedAttack);
            // Legality is worked out from the cards alone, so a mistake shared by the robot and
            // the queries would still show up.
            const bool rankOnTable =
                table.empty() || std::any_of(table.begin(), table.end(), [&](const CARD* t) {
                    return t->card_value == attack->card_value;
                });
            EXPECT_TRUE(rankOnTable);
        }

        // Calling back() on an empty vector is undefined; the scripted cases cover defence with
        // nothing to beat.
        if (table.empty()) continue;
        const CARD* toBeat = table.back();
        const CARD* defence = robot.GetDefenceCard(hand, table, trump);
        const CARD* expectedDefence = defenceByQueries(hand, toBeat, trump);
        if (expectedDefence == nullptr) {
            EXPECT_EQ(defence->card_type, CardType::N);
        } else {
            ASSERT_EQ(defence, expectedDefence);
            const bool beats = defence->card_type == toBeat->card_type
                                   ? defence->card_value > toBeat->card_value
                                   : defence->card_type == trump;
            EXPECT_TRUE(beats);
        }
    }
}

}  // namespace
