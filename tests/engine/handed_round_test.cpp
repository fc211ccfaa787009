// A seat asks the round engine it was made for, not whichever engine last woke: with an old
// table still standing while a new one is made (a screen loading over another), the old table's
// seats keep to their own engine, and find none once it is gone.
#include <gtest/gtest.h>

#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/engine.h"

using namespace platform;

namespace {

TEST(HandedRound, SeatsAskTheEngineTheyWereMadeForWhileAnotherHoldsInst) {
    Engine e;
    Object& oldEngine = e.screenRoot().createChild("OldEngine");
    DistributUI& oldRound = oldEngine.addComponent<DistributUI>();
    SPlayer& oldSeat = e.screenRoot().createChild("OldSeat").addComponent<SPlayer>(oldRound);
    oldRound._players = {&oldSeat};

    DistributUI& newRound = e.screenRoot().createChild("NewEngine").addComponent<DistributUI>();
    SPlayer& newSeat = e.screenRoot().createChild("NewSeat").addComponent<SPlayer>(newRound);
    ASSERT_EQ(DistributUI::Inst, &newRound);  // the newer engine woke last

    EXPECT_EQ(oldSeat.seatIndex(), 0);
    EXPECT_EQ(newSeat.seatIndex(), -1);  // not seated in its engine's game yet
    newRound._players = {&oldSeat, &newSeat};
    EXPECT_EQ(newSeat.seatIndex(), 1);
    EXPECT_EQ(oldSeat.seatIndex(), 0);

    // The old engine goes first: its seat is seated nowhere, and Inst still names the new one.
    destroy(oldEngine);
    e.step(kFrameSeconds);
    EXPECT_EQ(oldSeat.seatIndex(), -1);
    EXPECT_EQ(DistributUI::Inst, &newRound);
}

}  // namespace
