// The profile's success rate and the roll for an advert when a lobby pop-up closes.
#include <gtest/gtest.h>

#include "../scripted_draws.h"
#include "lobby/lobby_rewards.h"
#include "lobby/profile_ui.h"

namespace {

TEST(ProfileSuccessRate, WholeNumberPercentOfGamesWon) {
    struct Case {
        const char *won, *played, *shown;
    };
    const Case cases[] = {
        {"2", "7", "28%"},  // 28.57, the fraction dropped
        {"0", "0", "0%"},   // nothing played
        {"5", "0", "0%"},
        {"7", "7", "100%"},
        {"1", "3", "33%"},
        {"2147483647", "2147483647", "100%"},  // no overflow on the way through * 100
        {"3", "x", "0%"},                      // an unreadable count reads as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileUI::Calculaterate(c.won, c.played), c.shown) << c.won << "/" << c.played;
}

TEST(ClosingAdvertRoll, HalfOfDxProbShowsTheInterstitialOnlyThenDxProbTheInterstitial) {
    // No global state here: dxProb is its default, 60.
    struct Case {
        int r;
        const char* choice;
    };
    const Case cases[] = {{0, "interstitialOnly"},
                          {30, "interstitialOnly"},
                          {31, "interstitial"},
                          {60, "interstitial"},
                          {61, "none"},
                          {99, "none"}};
    mirel::testing::ScriptedDraws draws;
    lobby::lobbyEvents().clear();
    for (const Case& c : cases) {
        draws.percents = {c.r};
        EXPECT_EQ(lobby::RollClosingAdvert(draws, "test"), c.choice) << c.r;
        ASSERT_FALSE(lobby::lobbyEvents().empty());
        EXPECT_EQ(lobby::lobbyEvents().back().r, c.r);
        EXPECT_EQ(lobby::lobbyEvents().back().choice, c.choice);
    }
    lobby::lobbyEvents().clear();
}

TEST(RewardTablePosition, ADrawOutsideTheTableOrAnEmptyTableGivesTheFirstEntry) {
    struct Case {
        int drawn, count, position;
    };
    const Case cases[] = {{4, 13, 4}, {12, 13, 12}, {13, 13, 0}, {-1, 13, 0}, {3, 0, 0}};
    mirel::testing::ScriptedDraws draws;
    for (const Case& c : cases) {
        draws.positionIs = c.drawn;
        EXPECT_EQ(lobby::position(draws, c.count), c.position) << c.drawn << " of " << c.count;
    }
}

}  // namespace
