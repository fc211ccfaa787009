// One whole game at each table size, played through the real binary's script driver over a pipe:
// the test reads `state`, double-clicks one of the user's playable cards (or presses Take / Pass),
// and goes on until the result screen, then checks the settlement and leaves to the lobby.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "driven.h"
#include "platform/core/json.h"

namespace {

namespace fs = std::filesystem;

using mirel::e2e::Driven;

class WholeGame : public ::testing::TestWithParam<int> {};

TEST_P(WholeGame, PlaysToTheResultAndBackToTheLobby) {
    const int seats = GetParam();
    fs::path dir = fs::temp_directory_path() / ("mirel-game-" + std::to_string(::getpid()) + "-" + std::to_string(seats));
    fs::remove_all(dir);
    // Two seats go the way a player does: splash, lobby, the play option; the others start with
    // --table.
    std::vector<std::string> args{MIREL_BINARY, "--headless", "--script", "-", "--seed", std::to_string(40 + seats),
                                  "--data-dir", dir.string()};
    if (seats != 2) {
        args.push_back("--table");
        args.push_back(std::to_string(seats));
    }
    Driven app(args);
    platform::Json s;
    if (seats == 2) {
        EXPECT_EQ(app.send("state")["result"]["screen"], "Splash");
        ASSERT_TRUE(app.send("wait 3.2")["ok"].get<bool>());
        EXPECT_EQ(app.send("state")["result"]["screen"], "Dashboard");
        ASSERT_TRUE(app.send("press play2")["ok"].get<bool>());
    }
    int moves = 0;
    for (int i = 0; i < 4000; ++i) {
        s = app.send("state")["result"];
        ASSERT_TRUE(s.is_object()) << "no state answer";
        if (s.contains("result")) break;
        if (s["screen"] == "Play" && s.contains("round") && s["round"]["isMyTurn"].get<bool>() &&
            !s["round"]["isDistribution"].get<bool>()) {
            const auto& round = s["round"];
            std::string card;
            for (auto& c : round["userCards"])
                if (c["playable"].get<bool>()) {
                    card = c["card"].get<std::string>();
                    break;
                }
            platform::Json a;
            if (!card.empty()) {
                a = app.send("dclick Table/UserHand/" + card);
            } else if (round["roles"][0] == "DEFENCE") {
                a = app.send("press take");
            } else {
                a = app.send("press pass");
            }
            if (a["ok"].get<bool>()) ++moves;
        }
        ASSERT_TRUE(app.send("wait 0.25")["ok"].get<bool>());
    }
    ASSERT_TRUE(s.contains("result")) << "the game did not reach its result";
    ASSERT_TRUE(app.send("wait 0.1")["ok"].get<bool>());  // the result rows settle on their first frame
    s = app.send("state")["result"];
    EXPECT_GT(moves, 0);
    const auto& order = s["round"]["finishingOrder"];
    ASSERT_GE(order.size(), size_t(seats));
    const auto& rows = s["result"]["rows"];
    ASSERT_EQ(rows.size(), size_t(seats));
    int winner = order[0].get<int>();
    EXPECT_EQ(rows[size_t(winner)]["keys"], "2");
    EXPECT_TRUE(rows[size_t(winner)]["glow"].get<bool>());
    // One key paid at the table, two won by finishing first.
    EXPECT_EQ(s["chip"].get<int>(), 50 - 1 + (winner == 0 ? 2 : 0));
    EXPECT_EQ(s["statistics"]["soloGamePlay"], 1);

    ASSERT_TRUE(app.send("wait 1")["ok"].get<bool>());
    // The result screen may have put an advert up: the player closes it once it lets them.
    ASSERT_TRUE(app.closeAdverts());
    ASSERT_TRUE(app.send("press exit")["ok"].get<bool>());
    ASSERT_TRUE(app.send("wait 1.5")["ok"].get<bool>());
    EXPECT_EQ(app.send("state")["result"]["screen"], "Dashboard");
    app.send("quit");
    EXPECT_EQ(app.finish(), 0);

    // A new run in the same data folder finds the keys and the game played as they were.
    int chips = s["chip"].get<int>();
    {
        Driven again({MIREL_BINARY, "--headless", "--script", "-", "--data-dir", dir.string()});
        platform::Json t = again.send("state")["result"];
        EXPECT_EQ(t["chip"].get<int>(), chips);
        EXPECT_EQ(t["statistics"]["soloGamePlay"], 1);
        EXPECT_EQ(t["liststr"][0], "no_of_repeat_users");
        again.send("quit");
        EXPECT_EQ(again.finish(), 0);
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Seats, WholeGame, ::testing::Values(2, 3, 4));

}  // namespace
