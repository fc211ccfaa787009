// The user's card views on a real table: double tap within 0.4 s throws, slower taps lift and
// lower, taps on two cards throw nothing, the throwing hint keeps to its limit, a lift that only
// followed the pointer ends with it, a card on the table loses its hand tint; and the hand and
// fan layouts with the lift height of every card of the first hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/app.h"
#include "app_fixture.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/prefs_store.h"
#include "platform/core/tween.h"
#include "platform/media/overlay.h"
#include "state/gs.h"
#include "table/play_ui.h"

namespace {

using namespace platform;

class UserCards : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 3, 2);  // the user leads the first bout of this deal
        ASSERT_TRUE(app_);
        for (int i = 0; i < 60 * 20 && !myLead(); ++i) app_->engine().step(kFrameSeconds);
        ASSERT_TRUE(myLead()) << "the user does not lead with this seed";
        app_->advance(0.5);  // the hand settles into place
    }
    void TearDown() override { app_.reset(); }
    bool myLead() const {
        return PlayUI::Inst && PlayUI::Inst->isMyTurn && DistributUI::Inst && DistributUI::Inst->tableDeckCardList.empty() &&
               !DistributUI::Inst->isDistribution;
    }
    // The first point of the card's view that no other card covers.
    Vec2 pointOn(CardCell* c) {
        Engine& e = app_->engine();
        Rect r = c->object().screenRect();
        for (float fx = 0.05f; fx < 1; fx += 0.1f) {
            Vec2 q{r.x + r.w * fx, r.y + r.h / 2};
            if (e.input().hitTest(q) == c->gameObject()) return q;
        }
        return r.centre();
    }
    // Moving onto a card lifts it (pointer enter); clicks at the same place then toggle it.
    void hover(Vec2 p) {
        app_->engine().input().pointerMove(p);
        app_->engine().step(kFrameSeconds);
    }
    void click(Vec2 p) {
        app_->engine().input().pointerDown(p);
        app_->engine().input().pointerUp(p);
        app_->engine().step(kFrameSeconds);
    }
    void waitSeconds(double s) {
        for (int i = 0; i < int(std::lround(s * 60)) - 1; ++i) app_->engine().step(kFrameSeconds);
    }
    CardCell* card(size_t i) { return DistributUI::Inst->UserCards[i]; }

    mirel::testing::ScratchDir dir_{"mirel-cards"};
    std::unique_ptr<mirel::App> app_;
};

TEST_F(UserCards, TwoTapsOnOneCardWithinTheIntervalThrowIt) {
    CardCell* c = card(0);
    Vec2 p = pointOn(c);
    hover(p);
    EXPECT_TRUE(c->isCardUp);  // the pointer reaching a card lifts it
    click(p);
    EXPECT_FALSE(c->isCardUp);  // a single tap toggles it
    waitSeconds(0.3833);        // 23 frames: 0.383 s after the first tap
    click(p);
    ASSERT_EQ(DistributUI::Inst->tableDeckCardList.size(), 1u);
    EXPECT_EQ(DistributUI::Inst->tableDeckCardList[0], c->_card);
    EXPECT_FALSE(PlayUI::Inst->isMyTurn);
}

TEST_F(UserCards, TapsFurtherApartLiftAndLowerInstead) {
    CardCell* c = card(0);
    Vec2 p = pointOn(c);
    hover(p);
    click(p);
    waitSeconds(0.4);
    click(p);
    EXPECT_TRUE(DistributUI::Inst->tableDeckCardList.empty());
    EXPECT_TRUE(c->isCardUp);
}

TEST_F(UserCards, TapsOnTwoCardsThrowNothingAndOnlyOneIsUp) {
    Vec2 a = pointOn(card(0)), b = pointOn(card(1));
    hover(a);
    click(a);
    waitSeconds(0.1);
    hover(b);
    click(b);
    EXPECT_TRUE(DistributUI::Inst->tableDeckCardList.empty());
    int up = 0;
    for (CardCell* c : DistributUI::Inst->UserCards) up += c->isCardUp;
    EXPECT_LE(up, 1);
}

TEST_F(UserCards, TheHintIsNotShownOnceItsCountIsUsedUp) {
    prefs().setInt("showCount", 5);
    Vec2 p = pointOn(card(0));
    hover(p);
    for (int i = 0; i < 30; ++i) {
        click(p);
        waitSeconds(0.5);
    }
    for (auto& t : Overlay::Inst->toastHistory()) EXPECT_NE(t.text, "Double tap or Swipe to throw card.");
    EXPECT_EQ(prefs().getInt("showCount"), 5);
}

TEST_F(UserCards, EveryCardOfTheFirstHandLiftsFromTheHandsRestingHeight) {
    DistributUI& d = *DistributUI::Inst;
    const float rest = d.handRestY();
    ASSERT_EQ(d.UserCards.size(), 6u);
    for (CardCell* c : d.UserCards) {
        const std::string& name = c->_card->card_name;
        EXPECT_NEAR(c->object().localPosition().y, rest, 0.01f) << name;
        GS::Inst->CardTap(name);
        app_->advance(0.2);
        EXPECT_NEAR(c->object().localPosition().y, rest + c->cardUpFactor, 0.01f) << name;
        GS::Inst->CardTap(name);
        app_->advance(0.2);
        EXPECT_NEAR(c->object().localPosition().y, rest, 0.01f) << name;
    }
}

TEST_F(UserCards, AThrownTrumpLosesItsHandTint) {
    const CardColor& cc = GS::Inst->card_colors();
    // The user leads because the user holds the lowest trump.
    CardCell* trump = nullptr;
    for (CardCell* c : DistributUI::Inst->UserCards)
        if (c->_card->card_type == PlayUI::Inst->hukamColor) trump = c;
    ASSERT_TRUE(trump);
    EXPECT_EQ(trump->card_Img->color, GS::Inst->deck().tint(cc.Trump));
    Vec2 p = pointOn(trump);
    hover(p);
    click(p);
    click(p);
    ASSERT_EQ(DistributUI::Inst->tableDeckCardList.size(), 1u);
    app_->advance(0.6);
    EXPECT_EQ(trump->card_Img->color, GS::Inst->deck().tint(cc.Normal));
}

TEST_F(UserCards, APointerOrADragPassingOverTheHandLeavesNoCardLifted) {
    const Color selected = GS::Inst->deck().tint(GS::Inst->card_colors().Selected);
    auto noneUp = [&] {
        for (CardCell* c : DistributUI::Inst->UserCards)
            if (c->isCardUp || c->card_Img->color == selected) return false;
        return true;
    };
    const Vec2 felt{640, 250};
    // Across the hand and off it again.
    for (size_t i = 0; i < 4; ++i) hover(pointOn(card(i)));
    EXPECT_TRUE(card(3)->isCardUp);
    hover(felt);
    app_->advance(0.2);
    EXPECT_TRUE(noneUp());

    // A tap chooses a card: it stays up when the pointer leaves.
    Vec2 p = pointOn(card(2));
    hover(p);
    click(p);
    waitSeconds(0.5);
    click(p);
    hover(felt);
    app_->advance(0.2);
    EXPECT_TRUE(card(2)->isCardUp);
    click(felt);  // not on a card: changes nothing
    hover(p);     // lowers it (a tap on its own card)
    hover(felt);
    app_->advance(0.2);
    EXPECT_TRUE(noneUp());

    // A drag from the first card over the others, released on the felt, throws the first only.
    CardCell* dragged = card(0);
    InputRouter& in = app_->engine().input();
    hover(pointOn(dragged));
    in.pointerDown(pointOn(dragged));
    app_->engine().step(kFrameSeconds);
    for (size_t i = 1; i < 4; ++i) hover(pointOn(card(i)));
    hover(felt);
    in.pointerUp(felt);
    app_->engine().step(kFrameSeconds);
    ASSERT_EQ(DistributUI::Inst->tableDeckCardList.size(), 1u);
    EXPECT_EQ(DistributUI::Inst->tableDeckCardList[0], dragged->_card);
    app_->advance(0.5);
    EXPECT_TRUE(noneUp());
}

// A card held with the button follows the pointer, lifted over the others. Released, one that
// may be thrown goes to the table; one that may not (here on the robot's turn, after the user's
// lead) goes back to its place in the hand and shakes, as it does when double-clicked.
TEST_F(UserCards, AHeldCardFollowsThePointerAndGoesToTheTableOrBack) {
    InputRouter& in = app_->engine().input();
    auto centre = [](CardCell* c) { return c->object().screenRect().centre(); };
    // Presses card c, moves by `by` in four steps, checking that the card keeps to the pointer.
    auto hold = [&](CardCell* c, Vec2 by) {
        const Vec2 p = pointOn(c);
        hover(p);
        in.pointerDown(p);
        app_->engine().step(kFrameSeconds);
        Vec2 grip{};
        for (int k = 1; k <= 4; ++k) {
            const Vec2 to{p.x + by.x * float(k) / 4, p.y + by.y * float(k) / 4};
            hover(to);
            EXPECT_TRUE(c->dragged());
            // Held where it was taken: the pointer stays on the same point of the card.
            const Vec2 offset{centre(c).x - to.x, centre(c).y - to.y};
            if (k == 1) grip = offset;
            EXPECT_NEAR(offset.x, grip.x, 0.5f) << "step " << k;
            EXPECT_NEAR(offset.y, grip.y, 0.5f) << "step " << k;
            EXPECT_TRUE(c->object().screenRect().contains(to)) << "step " << k;
        }
        Object& hand = *c->object().parent();
        EXPECT_EQ(hand.child(hand.childCount() - 1), c->gameObject());  // over the others
        EXPECT_FLOAT_EQ(c->object().localScale().x, CardCell::kHeldScale);
        in.pointerUp({p.x + by.x, p.y + by.y});
        app_->engine().step(kFrameSeconds);
    };

    CardCell* lead = card(1);
    hold(lead, {40, -200});
    ASSERT_EQ(DistributUI::Inst->tableDeckCardList.size(), 1u);
    EXPECT_EQ(DistributUI::Inst->tableDeckCardList[0], lead->_card);
    EXPECT_FALSE(lead->dragged());

    // The robot's turn: nothing of the hand may be thrown.
    ASSERT_FALSE(PlayUI::Inst->isMyTurn);
    app_->advance(0.6);  // the hand has closed up behind the thrown card
    CardCell* held = card(2);
    Object& hand = *held->object().parent();
    const Vec3 rest = held->object().localPosition();
    const int place = held->object().siblingIndex();
    auto inHand = [](CardCell* c) {
        const auto& t = DistributUI::Inst->tableDeckCardList;
        const auto& h = DistributUI::Inst->UserCards;
        return std::find(t.begin(), t.end(), c->_card) == t.end() &&
               std::find(h.begin(), h.end(), c) != h.end();
    };
    hold(held, {-60, -180});
    EXPECT_TRUE(inHand(held));
    EXPECT_EQ(held->object().siblingIndex(), place);
    waitSeconds(0.1);
    EXPECT_GT(std::fabs(held->object().localEulerAngles().z), 1.f);  // it shakes
    app_->advance(0.6);
    EXPECT_NEAR(held->object().localPosition().x, rest.x, 0.01f);
    EXPECT_NEAR(held->object().localPosition().y, DistributUI::Inst->handRestY(), 0.01f);
    EXPECT_FLOAT_EQ(held->object().localEulerAngles().z, 0);
    EXPECT_FLOAT_EQ(held->object().localScale().x, 1);
    EXPECT_EQ(hand.childCount(), 5u + 2u);  // five cards and the two ends of the hand

    // A double click on it shakes it too and throws nothing; one click alone does not.
    const Vec2 p = pointOn(held);
    hover(p);
    click(p);
    waitSeconds(0.1);
    EXPECT_FLOAT_EQ(held->object().localEulerAngles().z, 0);
    click(p);
    waitSeconds(0.1);
    EXPECT_GT(std::fabs(held->object().localEulerAngles().z), 1.f);
    EXPECT_TRUE(inHand(held));
}

// The back key pressed while a card is held raises the leave alert over the table; the card let
// go under it is not played: it goes back as the table goes on, and can be played after "Stay".
TEST_F(UserCards, ACardLetGoUnderTheLeaveAlertIsNotPlayed) {
    InputRouter& in = app_->engine().input();
    CardCell* c = card(1);
    const Vec2 p = pointOn(c);
    hover(p);
    in.pointerDown(p);
    app_->engine().step(kFrameSeconds);
    for (int k = 1; k <= 4; ++k) hover({p.x + 10.f * float(k), p.y - 50.f * float(k)});
    ASSERT_TRUE(c->dragged());
    in.keyDown("escape");
    app_->engine().step(kFrameSeconds);
    ASSERT_TRUE(app_->engine().findPath("AlertUI/Popup/Buttons/Slot1")) << "no leave alert";
    // Let go in the very next frame, before the table's hold has begun.
    in.pointerUp({p.x + 40, p.y - 200});
    app_->engine().step(kFrameSeconds);
    waitSeconds(1);
    EXPECT_TRUE(DistributUI::Inst->tableDeckCardList.empty());
    EXPECT_FALSE(c->dragged());
    const auto& hand = DistributUI::Inst->UserCards;
    EXPECT_NE(std::find(hand.begin(), hand.end(), c), hand.end());

    app_->engine().findPath("AlertUI/Popup/Buttons/Slot1")->getComponent<Button>()->press();
    app_->advance(1);
    EXPECT_NEAR(c->object().localPosition().y, DistributUI::Inst->handRestY(), 0.01f);
    ASSERT_TRUE(PlayUI::Inst->isMyTurn);
    const Vec2 q = pointOn(c);
    hover(q);
    click(q);
    click(q);
    ASSERT_EQ(DistributUI::Inst->tableDeckCardList.size(), 1u);
    EXPECT_EQ(DistributUI::Inst->tableDeckCardList[0], c->_card);
}

TEST_F(UserCards, AHandIsCentredWithAtMost65UnitsBetweenCards) {
    DistributUI& d = *DistributUI::Inst;
    // Deal extra views into the hand: 6 dealt plus 7 more makes 13.
    for (size_t n : {1u, 10u, 13u}) {
        while (d.UserCards.size() > n) {
            destroy(d.UserCards.back()->gameObject());
            d.UserCards.pop_back();
        }
        while (d.UserCards.size() < n) {
            CardCell& v = MakeCardView(*d.UserCardParent, d);
            v.setCard(d._totalCards[d.UserCards.size() % d._totalCards.size()]);
            d.UserCards.push_back(&v);
        }
        d.RearrangeUserCards(false);
        app_->advance(0.5);
        float expected = std::min(650.f / float(n), 65.f);
        EXPECT_NEAR(d.UserCards.front()->object().localPosition().x, -expected * float(n - 1) / 2, 0.01f) << n;
        if (n > 1) {
            EXPECT_NEAR(d.UserCards[1]->object().localPosition().x - d.UserCards[0]->object().localPosition().x,
                        expected, 0.01f)
                << n;
        }
    }
}

TEST_F(UserCards, ARobotFanNarrowsAsItGrows) {
    SPlayer* robot = DistributUI::Inst->_players[1];
    struct Case {
        int cards;
        float gap;
    };
    for (Case c : {Case{1, 45}, Case{6, 25}, Case{8, 19}, Case{9, 16}, Case{10, 17}, Case{12, 13}}) {
        while (int(robot->tmpCardParent->childCount()) > c.cards) robot->tmpCardParent->child(0)->setParent(&app_->engine().screenRoot());
        while (int(robot->tmpCardParent->childCount()) < c.cards)
            MakeCardView(*robot->tmpCardParent, *DistributUI::Inst);
        robot->ResetUserCards();
        app_->advance(0.3);
        auto views = robot->playerCardList();
        ASSERT_EQ(int(views.size()), c.cards);
        if (c.cards > 1) {
            Vec3 a = views[0]->object().localPosition(), b = views[1]->object().localPosition();
            float step = robot->isPortrait ? b.y - a.y : b.x - a.x;
            EXPECT_NEAR(step, c.gap, 0.01f) << c.cards;
        } else {
            EXPECT_NEAR(views[0]->object().localPosition().x, 0, 0.01f);
        }
    }
}

}  // namespace
