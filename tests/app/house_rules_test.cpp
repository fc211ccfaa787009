// The house rules at the table, on scripted deals (scripted_round.h): passing on once and twice,
// everyone adding in seat order, and the defender's hand as the limit in the first bout; and in
// the rules model, the cases a deal at the start of a game cannot reach (a pass-on refused for a
// short hand, a limit under six). Trumps are clubs (K) throughout; seats hold their cards in hand
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/round_model.h"
#include "scripted_round.h"

namespace {

using mirel::testing::Cards;
using mirel::testing::ScriptedRound;
using platform::Json;

constexpr Rules kPassingOn{.passingOn = true};
constexpr Rules kEveryoneAdds{.everyoneAdds = true};
constexpr Rules kHandLimit{.handLimit = true};

std::string throwText(int seat, const char* role, const char* card, int slot, bool cover,
                      bool takeStatus = false, bool passOn = false) {
    std::string t = "{\"seat\":" + std::to_string(seat) + ",\"role\":\"" + role + "\",\"card\":\"" +
                    card + "\",\"slot\":" + std::to_string(slot) +
                    ",\"cover\":" + (cover ? "true" : "false") +
                    ",\"takeStatus\":" + (takeStatus ? "true" : "false");
    if (passOn) t += ",\"passOn\":true";
    return t + "}";
}

// Two seats. Seat 1 holds the only low trump and leads L_7; the user passes it on with S_7 by a
// double tap (S_7 cannot beat it); seat 1 must beat both, in the order they lie, and the user, now
// the attacker, has nothing to add.
//   seat 0 (user): L_8 L_14 S_7 S_9 F_8 F_9
//   seat 1:        L_7 S_12 S_13 F_12 F_13 K_6
TEST_F(ScriptedRound, PassingOnOnceMakesTheAttackerDefendBoth) {
    deal({{"S_7", "L_8", "F_8", "S_9", "F_9", "L_14"},
          {"L_7", "S_12", "S_13", "F_12", "F_13", "K_6"}},
         {"L_6",  "L_9",  "L_10", "L_11", "L_12", "L_13", "S_6",  "S_8",
          "S_10", "S_11", "S_14", "F_6",  "F_7",  "F_10", "F_11", "F_14",
          "K_7",  "K_8",  "K_9",  "K_10", "K_11", "K_12", "K_13", "K_14"},
         kPassingOn);
    if (HasFatalFailure()) return;
    EXPECT_EQ(events_[0]["rules"], "passing-on");
    ASSERT_TRUE(untilMyTurn());
    EXPECT_TRUE(PlayUI::Inst->btnPassOn->object().activeInHierarchy());
    EXPECT_TRUE(PlayUI::Inst->btnTake->object().activeInHierarchy());
    EXPECT_EQ(PlayUI::Inst->statusLine->text, "Beat the 7\u2665, pass it on or take");
    play("S_7");
    // Seat 1 led the seven and defends it now: its own card is an attack card to beat.
    app_->advance(0.1);
    EXPECT_EQ(PlayUI::Inst->statusLine->text,
              DistributUI::Inst->_players[1]->player_name->text + " must beat the 7\u2665 or take");
    const Json* pass = until("pass");
    ASSERT_TRUE(pass);
    EXPECT_EQ((*pass)["cards"], Json(Cards{"L_7", "S_7", "K_6", "S_12"}));
    EXPECT_EQ(all("throw"),
              (std::vector<std::string>{throwText(1, "ATTACK", "L_7", 0, false),
                                        throwText(0, "ATTACK", "S_7", 1, false, false, true),
                                        throwText(1, "DEFENCE", "K_6", 0, true),
                                        throwText(1, "DEFENCE", "S_12", 1, true)}));
    // The refill: the first attacker, the one who passed on, then the defender.
    ASSERT_TRUE(until("draw"));
    app_->advance(1.0);
    EXPECT_EQ(all("draw"), (std::vector<std::string>{
                               R"({"seat":1,"card":"L_6"})", R"({"seat":1,"card":"L_9"})",
                               R"({"seat":1,"card":"L_10"})", R"({"seat":0,"card":"L_11"})"}));
}

// Three seats. Seat 1 leads L_7 at seat 2, which passes it on with S_7 (the robots pass on with a
// card of the rank off trumps); the user passes both on with F_7 with the Pass-on button; seat 1,
// next round the table and holding five cards, defends all three.
//   seat 0 (user): L_8 L_14 S_8 S_9 F_7 F_9
//   seat 1:        L_7 S_12 S_13 F_12 F_13 K_6
//   seat 2:        L_9 L_10 S_7 F_6 F_10 F_11
TEST_F(ScriptedRound, PassingOnTwiceGoesRoundTheTable) {
    deal({{"F_7", "L_8", "S_8", "S_9", "F_9", "L_14"},
          {"L_7", "S_12", "S_13", "F_12", "F_13", "K_6"},
          {"S_7", "L_9", "L_10", "F_6", "F_10", "F_11"}},
         {"L_6", "L_11", "L_12", "L_13", "S_6", "S_10", "S_11", "S_14", "F_8", "F_14", "K_7", "K_8",
          "K_9", "K_10", "K_11", "K_12", "K_13", "K_14"},
         kPassingOn);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(untilMyTurn());
    EXPECT_EQ(DistributUI::Inst->model().bout.attacks, 2);
    press("passon");
    const Json* pass = until("pass");
    ASSERT_TRUE(pass);
    EXPECT_EQ(all("throw"),
              (std::vector<std::string>{throwText(1, "ATTACK", "L_7", 0, false),
                                        throwText(2, "ATTACK", "S_7", 1, false, false, true),
                                        throwText(0, "ATTACK", "F_7", 2, false, false, true),
                                        throwText(1, "DEFENCE", "K_6", 0, true),
                                        throwText(1, "DEFENCE", "S_12", 1, true),
                                        throwText(1, "DEFENCE", "F_12", 2, true)}));
    // Seat 1 defended the bout: it attacks the next one.
    const Json* lead = until("throw");
    ASSERT_TRUE(lead);
    EXPECT_EQ((*lead)["seat"], 1);
}

// Three seats. Seat 1 leads L_7 at seat 2, which beats it with L_9. Seat 1 has no seven or nine
// and passes; the user, next in seat order from the attacker, adds S_9; seat 2 beats it. Then seat
// 1 and the user both pass (the user presses Pass, though F_9 would still do): the bout is over.
//   seat 0 (user): L_8 L_14 S_8 S_9 F_9 F_12
//   seat 1:        L_7 S_13 S_14 F_13 F_14 K_6
//   seat 2:        L_9 L_11 L_12 S_10 F_6 F_8
TEST_F(ScriptedRound, EveryoneAddsInSeatOrderFromTheAttacker) {
    deal({{"L_8", "L_14", "S_8", "S_9", "F_9", "F_12"},
          {"L_7", "S_13", "S_14", "F_13", "F_14", "K_6"},
          {"L_9", "L_11", "L_12", "S_10", "F_6", "F_8"}},
         {"L_6", "L_10", "L_13", "S_6", "S_7", "S_11", "S_12", "F_7", "F_10", "F_11", "K_7", "K_8",
          "K_9", "K_10", "K_11", "K_12", "K_13", "K_14"},
         kEveryoneAdds);
    if (HasFatalFailure()) return;
    play("S_9");
    press("pass");
    const Json* pass = until("pass");
    ASSERT_TRUE(pass);
    EXPECT_EQ((*pass)["seat"], 0);
    EXPECT_EQ(all("throw"), (std::vector<std::string>{throwText(1, "ATTACK", "L_7", 0, false),
                                                      throwText(2, "DEFENCE", "L_9", 0, true),
                                                      throwText(0, "ATTACK", "S_9", 1, false),
                                                      throwText(2, "DEFENCE", "S_10", 1, true)}));
}

// Three seats. Seat 1 attacks seat 2 with F_6, S_6, L_6, K_6 (each beaten: F_7, S_7, L_7, K_8) and
// S_8, which seat 2 cannot beat: it takes. By the standard rules the user may throw in L_8 (a
// sixth attack card); with the hand as the limit the game's first bout holds five, so seat 2 takes
// the five at once.
//   seat 0 (user): L_8 L_11 L_13 S_12 S_13 F_12
//   seat 1:        L_6 S_6 S_8 F_6 F_9 K_6
//   seat 2:        L_7 L_10 S_7 F_7 F_10 K_8
TEST_F(ScriptedRound, TheFirstBoutHoldsFiveAttackCardsUnderTheHandLimit) {
    const std::vector<Cards> hands = {{"L_8", "L_11", "L_13", "S_12", "S_13", "F_12"},
                                      {"L_6", "S_6", "S_8", "F_6", "F_9", "K_6"},
                                      {"L_7", "L_10", "S_7", "F_7", "F_10", "K_8"}};
    const Cards talon = {"L_9",  "L_12", "L_14", "S_9", "S_10", "S_11", "S_14", "F_8",  "F_11",
                         "F_13", "F_14", "K_7",  "K_9", "K_10", "K_11", "K_12", "K_13", "K_14"};
    for (const bool limit : {false, true}) {
        SCOPED_TRACE(limit ? "hand limit" : "standard");
        events_.clear();
        seen_ = 0;
        deal(hands, talon, limit ? kHandLimit : Rules{});
        if (HasFatalFailure()) return;
        if (!limit) play("L_8");
        const Json* take = until("take");
        ASSERT_TRUE(take);
        EXPECT_EQ((*take)["seat"], 2);
        Cards taken = {"F_6", "F_7", "S_6", "S_7", "L_6", "L_7", "K_6", "K_8", "S_8"};
        if (!limit) taken.push_back("L_8");
        EXPECT_EQ((*take)["cards"], Json(taken));
        TearDown();
    }
}

// Each deck size is dealt whole: six cards a seat, the rest the talon, every card of the size's
// ranks once. At four seats the 24 cards are all dealt: the last card dealt names the trump, in
// its seat's hand, and the talon is not shown.
TEST_F(ScriptedRound, EachDeckSizeIsDealtWhole) {
    struct Row {
        int deck, seats;
    };
    for (const Row r : {Row{24, 2}, Row{24, 3}, Row{24, 4}, Row{52, 2}, Row{52, 4}}) {
        SCOPED_TRACE(std::to_string(r.deck) + " cards, " + std::to_string(r.seats) + " seats");
        events_.clear();
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 1, r.seats);
        ASSERT_TRUE(app_);
        app_->playSetup().rules = Rules{.deck = uint8_t(r.deck)};
        listen();
        for (int i = 0; i < 60 * 30 && events_.empty(); ++i)
            app_->engine().step(platform::kFrameSeconds);
        ASSERT_EQ(events_.size(), 1u);
        const Json deal = events_[0];  // a copy: the game goes on adding events
        EXPECT_EQ(deal["rules"], "deck-" + std::to_string(r.deck));
        std::set<std::string> cards;
        for (const Json& hand : deal["hands"]) {
            EXPECT_EQ(hand.size(), 6u);
            for (const Json& c : hand) cards.insert(c.get<std::string>());
        }
        for (const Json& c : deal["talon"]) cards.insert(c.get<std::string>());
        EXPECT_EQ(deal["talon"].size(), size_t(r.deck - 6 * r.seats));
        EXPECT_EQ(cards.size(), size_t(r.deck));
        for (const std::string& c : cards)
            EXPECT_GE(std::stoi(c.substr(2)), lowestRank(r.deck)) << c;
        if (deal["talon"].empty()) {
            const Json& last = deal["hands"][size_t(r.seats - 1)];
            EXPECT_NE(std::find(last.begin(), last.end(), deal["trump"]), last.end());
        } else {
            EXPECT_EQ(deal["trump"], deal["talon"].back());
        }
        // The deal's flight and the trump turned up: the trump badge shows the trump's suit, and
        // a talon that has no cards is not shown.
        ASSERT_TRUE(untilMyTurn() || over());
        EXPECT_EQ(PlayUI::Inst->hukamColor,
                  CardType(std::string("LSFK").find(deal["trump"].get<std::string>()[0])));
        EXPECT_EQ(DistributUI::Inst->backCardRef[0]->localScale().x > 0, !deal["talon"].empty());
        TearDown();
    }
}

// The rules model on positions a deal does not reach: each row a bout that seat 1 defends, with
// the answers the rules allow it.
TEST(HouseRules, PassingOnAndTheHandLimitInTheModel) {
    const CardId L7 = makeCardId(0, 7), S7 = makeCardId(1, 7), S9 = makeCardId(1, 9),
                 F7 = makeCardId(2, 7), K7 = makeCardId(3, 7), L9 = makeCardId(0, 9);
    struct Row {
        const char* what;
        Rules rules;
        std::vector<CardId> defender;  // seat 1's hand
        int nextHolds;                 // cards of seat 2, the next seat
        bool covered;                  // L7 already beaten by L9
        std::vector<CardId> passOns;   // the pass-ons allowed
    };
    const Row rows[] = {
        {"the next seat holds enough",
         kPassingOn,
         {S7, F7, S9},
         2,
         false,
         {passOnMove(S7), passOnMove(F7)}},
        {"the next seat holds too few", kPassingOn, {S7, S9}, 1, false, {}},
        {"after a cover", kPassingOn, {S7, S9}, 6, true, {}},
        {"without the rule", Rules{}, {S7, S9}, 6, false, {}},
        {"a trump of the rank passes on too", kPassingOn, {K7}, 3, false, {passOnMove(K7)}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        RoundState s;
        s.players = 3;
        s.trump = 3;
        s.rules = r.rules;
        s.bouts = 4;
        for (CardId c : r.defender) s.hands[1].push(c);
        for (int i = 0; i < r.nextHolds; ++i) s.hands[2].push(makeCardId(0, 10 + i % 5));
        s.hands[0].push(makeCardId(2, 14));
        s.table.push(L7);
        s.bout.attack[0] = L7;
        s.bout.attacks = 1;
        s.bout.attacker = 0;
        if (r.covered) {
            s.table.push(L9);
            s.bout.covers = 1;
        }
        s.roles = {Role::Attack, Role::Defence, Role::None, Role::None};
        s.pending = {1, Turn::Defend};
        std::vector<CardId> legal, passOns;
        RoundModel::legalAnswers(s, legal);
        for (CardId m : legal)
            if (isPassOn(m)) passOns.push_back(m);
        EXPECT_EQ(passOns, r.passOns);
    }

    // The hand as the limit: seat 1 holds two cards when seat 0 leads L6 at it and takes, so the
    // bout holds two attack cards: seat 0 throws in one more six and keeps the other, which the
    // standard rules let it throw in too.
    for (const bool limit : {false, true}) {
        SCOPED_TRACE(limit ? "hand limit" : "standard");
        RoundState s;
        s.players = 3;
        s.trump = 3;
        s.rules = limit ? kHandLimit : Rules{};
        s.bouts = 3;
        for (CardId c : {makeCardId(0, 6), makeCardId(1, 6), makeCardId(2, 6), makeCardId(0, 12)})
            s.hands[0].push(c);
        for (CardId c : {makeCardId(2, 9), makeCardId(1, 10)}) s.hands[1].push(c);
        for (CardId c : {makeCardId(0, 13), makeCardId(1, 13)}) s.hands[2].push(c);
        RoundModel::run(s, RoundModel::attackTurn(s, 0));
        ASSERT_EQ(s.pending.turn, Turn::Lead);
        RoundModel::play(s, makeCardId(0, 6));
        EXPECT_EQ(s.bout.limit, limit ? 2 : 0);
        RoundModel::play(s, kNoCardId);  // seat 1 takes
        while (s.pending.open() && s.pending.turn == Turn::ThrowIn)
            RoundModel::play(s, RoundModel::classicAnswer(s));
        EXPECT_EQ(s.hands[1].size(), limit ? 4 : 5);
        EXPECT_EQ(s.hands[0].size(), limit ? 2 : 1);
    }
}

}  // namespace
