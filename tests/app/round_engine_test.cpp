// The round engine on scripted deals: each test states the hands (seat 0 is the user, played by
// the test; the other seats are robots, whose strategy is deterministic) and the talon, deals
// them in that order and follows the game event by event. Trumps are hearts (K) throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_fixture.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/json.h"
#include "scripted_round.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/win_ui.h"

namespace {

using namespace platform;
using mirel::testing::Cards;
using mirel::testing::ScriptedRound;

TEST_F(ScriptedRound, DealOrderMustNameTheDeckOnce) {
    app_ = mirel::testing::makeHeadlessApp(dir_.path, 1, 2);
    ASSERT_TRUE(app_);
    for (int i = 0; i < 60 * 30 && !DistributUI::Inst; ++i) app_->engine().step(kFrameSeconds);
    ASSERT_TRUE(DistributUI::Inst);
    Cards deck;
    for (CARD* c : GS::Inst->totalCards()) deck.push_back(c->card_name);
    Cards twice = deck;
    twice.back() = twice.front();
    Cards unknown = deck;
    unknown.back() = "X_99";
    for (const Cards& bad : {Cards{}, Cards(deck.begin(), deck.end() - 1), twice, unknown})
        EXPECT_FALSE(DistributUI::Inst->setDealOrder(bad)) << bad.size() << " cards";
    // A refused order leaves the deal to the shuffle.
    listen();
    app_->engine().step(kFrameSeconds);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0]["talon"].size(), 24u);
    std::string why;
    EXPECT_TRUE(DistributUI::Inst->cardsAccountedFor(&why)) << why;
}

// Three seats. Seat 1 holds the lowest trump and attacks with S_7; seat 2 cannot beat it and
// takes; seat 1 throws in its other seven, then the user's turn comes for its F_7.
//   seat 0 (user): F_7 L_12 L_13 S_12 S_13 F_13
//   seat 1:        L_7 S_7 F_10 F_11 F_12 K_6
//   seat 2:        S_6 L_9 L_10 F_6 F_8 F_9
const std::vector<Cards> kTakeHands = {{"F_7", "L_12", "L_13", "S_12", "S_13", "F_13"},
                                       {"L_7", "S_7", "F_10", "F_11", "F_12", "K_6"},
                                       {"S_6", "L_9", "L_10", "F_6", "F_8", "F_9"}};
const Cards kTakeTalon = {"L_6",  "L_8", "L_11", "L_14", "S_8",  "S_9",  "S_10", "S_11", "S_14",
                          "F_14", "K_7", "K_8",  "K_9",  "K_10", "K_11", "K_12", "K_13", "K_14"};

TEST_F(ScriptedRound, TakeCollectsTheThrowInsOfTheOtherSeats) {
    struct Case {
        bool userThrowsIn;
        Cards taken;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        // The user throws F_7 in: the defender collects three cards; the two throwers refill,
        // the attacker first.
        {true,
         {"S_7", "L_7", "F_7"},
         {R"({"seat":1,"card":"L_6"})", R"({"seat":1,"card":"L_8"})",
          R"({"seat":0,"card":"L_11"})"}},
        // The user declines its throw-in turn (Pass): the defender collects what is on the table
        // and nothing is discarded.
        {false, {"S_7", "L_7"}, {R"({"seat":1,"card":"L_6"})", R"({"seat":1,"card":"L_8"})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userThrowsIn ? "user throws in" : "user declines");
        events_.clear();
        seen_ = 0;
        deal(kTakeHands, kTakeTalon);
        if (HasFatalFailure()) return;
        if (c.userThrowsIn)
            play("F_7");
        else
            press("pass");
        const Json* take = until("take");
        ASSERT_TRUE(take);
        EXPECT_EQ((*take)["seat"], 2);
        EXPECT_EQ((*take)["cards"], Json(c.taken));
        std::vector<std::string> throws = {
            R"({"seat":1,"role":"ATTACK","card":"S_7","slot":0,"cover":false,"takeStatus":false})",
            R"({"seat":1,"role":"ATTACK","card":"L_7","slot":1,"cover":false,"takeStatus":true})"};
        if (c.userThrowsIn)
            throws.push_back(
                R"({"seat":0,"role":"ATTACK","card":"F_7","slot":2,"cover":false,"takeStatus":true})");
        EXPECT_EQ(all("throw"), throws);
        EXPECT_EQ(DistributUI::Inst->throwIns(), int(c.taken.size()) - 1);
        EXPECT_TRUE(all("pass").empty());
        ASSERT_TRUE(until("draw"));
        app_->advance(1.0);
        EXPECT_EQ(all("draw"), c.draws);
        EXPECT_EQ(DistributUI::Inst->discardedCount(), 0);
        EXPECT_EQ(hand(2).size(), 6 + c.taken.size());
        TearDown();
    }
}

// Three seats. The user holds the only trump and leads S_6; seat 1 cannot beat it and takes. The
// user's throw-in turn comes first (it attacked last and holds L_6): its Pass ends only its own
// throw-in, so seat 2 still throws in F_6 before seat 1 collects, and seat 2, the last thrower,
// attacks the next bout.
//   seat 0 (user): S_6 L_6 F_13 L_13 S_13 K_6
//   seat 1:        L_7 L_8 F_7 F_8 L_9 F_9
//   seat 2:        F_6 L_10 L_11 F_10 F_11 S_7
TEST_F(ScriptedRound, TheUsersPassEndsOnlyItsOwnThrowIn) {
    deal({{"S_6", "L_6", "F_13", "L_13", "S_13", "K_6"},
          {"L_7", "L_8", "F_7", "F_8", "L_9", "F_9"},
          {"F_6", "L_10", "L_11", "F_10", "F_11", "S_7"}},
         {"L_12", "L_14", "S_8", "S_9", "S_10", "S_11", "S_12", "S_14", "F_12", "F_14", "K_7",
          "K_8", "K_9", "K_10", "K_11", "K_12", "K_13", "K_14"});
    if (HasFatalFailure()) return;
    play("S_6");
    ASSERT_TRUE(untilMyTurn());
    EXPECT_EQ(DistributUI::Inst->tableStatus, "Take");
    press("pass");
    const Json* take = until("take");
    ASSERT_TRUE(take);
    EXPECT_EQ((*take)["seat"], 1);
    EXPECT_EQ((*take)["cards"], Json(Cards{"S_6", "F_6"}));
    EXPECT_EQ(
        all("throw"),
        (std::vector<std::string>{
            R"({"seat":0,"role":"ATTACK","card":"S_6","slot":0,"cover":false,"takeStatus":false})",
            R"({"seat":2,"role":"ATTACK","card":"F_6","slot":1,"cover":false,"takeStatus":true})"}));
    EXPECT_TRUE(all("pass").empty());
    EXPECT_EQ(hand(0), (Cards{"F_13", "K_6", "L_13", "L_6", "S_13"}));
    // The next bout: seat 2 attacks seat 0, which holds cards and is next round the table.
    const Json* lead = until("throw");
    ASSERT_TRUE(lead);
    EXPECT_EQ((*lead)["seat"], 2);
    EXPECT_EQ((*lead)["role"], "ATTACK");
    EXPECT_EQ(DistributUI::Inst->tableStatus, "");
}

// Two seats. Seat 1 attacks with S_7 (its lowest card off trumps), the user beats it with S_9;
// seat 1 has no seven or nine to go on with and passes: both cards are discarded, the attacker
// refills first and the defender leads the next bout.
//   seat 0 (user): S_9 L_8 L_10 F_6 F_8 F_10
//   seat 1:        S_7 L_12 L_13 F_12 F_13 K_6
TEST_F(ScriptedRound, BeatenBoutIsDiscardedAndTheDefenderLeadsNext) {
    deal({{"S_9", "L_8", "L_10", "F_6", "F_8", "F_10"},
          {"S_7", "L_12", "L_13", "F_12", "F_13", "K_6"}},
         {"L_6",  "L_7",  "L_9",  "L_11", "L_14", "S_6",  "S_8",  "S_10",
          "S_11", "S_12", "S_13", "S_14", "F_7",  "F_9",  "F_11", "F_14",
          "K_7",  "K_8",  "K_9",  "K_10", "K_11", "K_12", "K_13", "K_14"});
    play("S_9");
    const Json* pass = until("pass");
    ASSERT_TRUE(pass);
    EXPECT_EQ((*pass)["seat"], 1);
    EXPECT_EQ((*pass)["cards"], Json(Cards{"S_7", "S_9"}));
    EXPECT_TRUE(all("take").empty());
    ASSERT_TRUE(untilMyTurn());
    DistributUI& d = *DistributUI::Inst;
    EXPECT_EQ(d.discardedCount(), 2);
    EXPECT_TRUE(d.tableDeckCardList.empty());
    EXPECT_EQ(d._players[0]->_status, UserStatus::ATTACK);
    EXPECT_EQ(all("draw"), (std::vector<std::string>{R"({"seat":1,"card":"L_6"})",
                                                     R"({"seat":0,"card":"L_7"})"}));
    EXPECT_EQ(hand(0), (Cards{"F_10", "F_6", "F_8", "L_10", "L_7", "L_8"}));
    EXPECT_EQ(d._totalCards.size(), 22u);
    std::string why;
    EXPECT_TRUE(d.cardsAccountedFor(&why)) << why;
}

// Two seats, a whole game of passes. Bout by bout (A attacks, D beats):
//   1. seat 1 leads L_6 S_7 F_8 L_9 S_10, the user beats each with the next rank up (L_7 S_8
//      F_9 L_10 S_11): five beaten cards close the bout; seat 1 draws F_11 L_12 F_13 S_13 L_14,
//      the user L_11 F_12 S_12 L_13 S_9.
//   2. the user leads F_6 L_11 F_12 S_12 L_13, seat 1 beats them with the cards it just drew;
//      the user draws S_6 K_12 F_14 K_14 K_9, seat 1 L_8 F_7 K_7 K_11 K_10.
//   3. seat 1 leads F_7 and K_7, the user beats them with K_12 and K_14; seat 1 has no seven,
//      twelve or fourteen left and passes. The last refill: seat 1 draws K_13 F_10, the user
//      S_14 and, last, the trump K_8.
//   4. the user leads S_9 S_6 K_9 (beaten by K_6 K_11 K_10) and has no rank left to add.
//   5. seat 1 leads L_8, the user beats it with K_8.
//   6. the user leads S_14, seat 1 beats it with K_13, and the user passes.
//   7. seat 1 leads its last card, F_10, and the user beats it with its last, F_14.
//   seat 0 (user): L_7 S_8 F_9 L_10 S_11 F_6
//   seat 1:        L_6 S_7 F_8 L_9 S_10 K_6
const std::vector<Cards> kLongHands = {{"L_7", "S_8", "F_9", "L_10", "S_11", "F_6"},
                                       {"L_6", "S_7", "F_8", "L_9", "S_10", "K_6"}};
const Cards kLongTalon = {"F_11", "L_12", "F_13", "S_13", "L_14", "L_11", "F_12", "S_12",
                          "L_13", "S_9",  "S_6",  "K_12", "F_14", "K_14", "K_9",  "L_8",
                          "F_7",  "K_7",  "K_11", "K_10", "K_13", "F_10", "S_14", "K_8"};

class LongGame : public ScriptedRound {
protected:
    // Deals the long game and plays its first three bouts, up to the last refill.
    void playToLastRefill() {
        deal(kLongHands, kLongTalon);
        if (HasFatalFailure()) return;
        for (const char* c : {"L_7", "S_8", "F_9", "L_10", "S_11", "F_6", "L_11", "F_12", "S_12",
                              "L_13", "K_12", "K_14"}) {
            play(c);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(until("pass") && until("pass") && until("pass"));
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(until("draw"));
    }
};

// The first bout of the long game: the attack cards lie in a row centred on the table whatever
// their number, each cover over its own attack card.
TEST_F(LongGame, TheTableRowStaysCentredAsItFills) {
    deal(kLongHands, kLongTalon);
    if (HasFatalFailure()) return;
    DistributUI& d = *DistributUI::Inst;
    const float middle = d.DeckcardParent->screenRect().centre().x;
    for (const char* c : {"L_7", "S_8", "F_9", "L_10"}) {
        ASSERT_TRUE(untilMyTurn());
        app_->advance(0.2);  // the last card has landed
        std::vector<float> attacks;
        for (size_t k = 0; k < d._tableDeckCardlist.size(); k += 2)
            attacks.push_back(d._tableDeckCardlist[k]->object().screenRect().centre().x);
        const float mean = (attacks.front() + attacks.back()) / 2;
        EXPECT_NEAR(mean, middle, 1.0) << attacks.size() << " attack cards";
        for (size_t k = 1; k < d._tableDeckCardlist.size(); k += 2)
            EXPECT_NEAR(d._tableDeckCardlist[k]->object().screenRect().centre().x,
                        d._tableDeckCardlist[k - 1]->object().screenRect().centre().x, 20.0);
        play(c);
        if (HasFatalFailure()) return;
    }
}

TEST_F(LongGame, TheLastRefillDrawsTheTrumpLast) {
    playToLastRefill();
    if (HasFatalFailure()) return;
    const auto draws = all("draw");
    ASSERT_EQ(draws.size(), 24u);
    EXPECT_EQ(
        std::vector<std::string>(draws.end() - 4, draws.end()),
        (std::vector<std::string>{R"({"seat":1,"card":"K_13"})", R"({"seat":1,"card":"F_10"})",
                                  R"({"seat":0,"card":"S_14"})", R"({"seat":0,"card":"K_8"})"}));
    DistributUI& d = *DistributUI::Inst;
    EXPECT_TRUE(d._totalCards.empty());
    EXPECT_EQ(d.cardsCountText->text, "0");
    // The trump's own view, turned up under the talon since the deal, goes into the user's hand.
    CardCell* trumpView = d.HukumCard;
    ASSERT_TRUE(trumpView);
    EXPECT_EQ(trumpView->_card->card_name, "K_8");
    EXPECT_NE(std::find(d.UserCards.begin(), d.UserCards.end(), trumpView), d.UserCards.end());
    EXPECT_EQ(trumpView->gameObject()->parent(), d.UserCardParent);
    // Once the cards have landed the talon picture shrinks away and no trump view is kept.
    app_->advance(1.5);
    EXPECT_EQ(d.HukumCard, nullptr);
    EXPECT_EQ(d.backCardRef[0]->localScale().x, 0.f);
    EXPECT_EQ(hand(0), (Cards{"F_14", "K_8", "K_9", "S_14", "S_6", "S_9"}));
    EXPECT_EQ(hand(1), (Cards{"F_10", "K_10", "K_11", "K_13", "K_6", "L_8"}));
}

TEST_F(LongGame, LastTwoCardsBeatingEachOtherLeaveNobodyHolding) {
    playToLastRefill();
    if (HasFatalFailure()) return;
    // Bout 4 ends by itself: the user holds no nine, six, eleven or ten after K_9.
    for (const char* c : {"S_9", "S_6", "K_9", "K_8", "S_14"}) {
        play(c);
        if (HasFatalFailure()) return;
    }
    press("pass");  // after K_13 beat S_14; F_14 would still match
    play("F_14");
    const Json* end = until("end");
    ASSERT_TRUE(end);
    // Seat 1 went out with its last attack, the user with the card that beat it: both are
    // listed in that order and there is no loser to add.
    EXPECT_EQ((*end)["order"], Json::array({1, 0}));
    DistributUI& d = *DistributUI::Inst;
    EXPECT_TRUE(hand(0).empty());
    EXPECT_TRUE(hand(1).empty());
    EXPECT_EQ(d.discardedCount(), 36);
    EXPECT_EQ(all("pass").size(), 7u);
    EXPECT_TRUE(all("take").empty());
    std::string why;
    EXPECT_TRUE(d.cardsAccountedFor(&why)) << why;
    EXPECT_TRUE(over());
}

}  // namespace
