// A hand laid out again re-stacks its views one by one only when that would change the order of
// the anchor's children: the check must see every child that stands between or after the views.
#include <gtest/gtest.h>

#include <vector>

#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "platform/core/engine.h"

using namespace platform;

namespace {

TEST(HandOrder, ViewsCountAsInOrderOnlyWhenStackingThemLastChangesNothing) {
    Engine e;
    Object roundHolder("Round");  // off the screen: an engine that is never woken
    DistributUI& round = roundHolder.addComponent<DistributUI>();
    Object& hand = e.screenRoot().createChild("Hand");
    hand.createChild("Left");  // a marker before the cards, as the user's hand has
    CardCell& a = MakeCardView(hand, round);
    CardCell& b = MakeCardView(hand, round);
    CardCell& c = MakeCardView(hand, round);
    Object& elsewhere = e.screenRoot().createChild("Table");
    CardCell& away = MakeCardView(elsewhere, round);
    struct Case {
        std::vector<CardCell*> views;
        bool inOrder;
    };
    const Case cases[] = {
        {{&a, &b, &c}, true},       // the whole hand
        {{&b, &c}, true},           // its last cards
        {{}, true},                 // none
        {{&a, &c}, false},          // b stands between them
        {{&a, &b}, false},          // c comes after them
        {{&b, &a, &c}, false},      // out of order
        {{&a, &b, &c, &c}, false},  // more views than cards after the marker
        {{&away}, false},           // under another parent
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(viewsLastInOrder(hand, cases[i].views), cases[i].inOrder);
    }
    // Whatever the order was, stacking each last in turn leaves the views in order.
    std::vector<CardCell*> order{&c, &a, &b};
    for (CardCell* v : order) v->object().setAsLastSibling();
    EXPECT_TRUE(viewsLastInOrder(hand, order));
    EXPECT_EQ(hand.child(0)->name(), "Left");
}

}  // namespace
