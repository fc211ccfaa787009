// One whole game played with the keyboard alone through the real binary's script driver: the
// back key declines the sign-in invitation, Tab reaches the play option and Enter starts it, the
// digits (or Home and Right) pick a playable card and Enter throws it, T and P take and pass,
// Escape closes the result's advert and leaves the result, and the quit question quits with
// everything saved. The test reads `state` only to decide; every action is a key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driven.h"
#include "platform/core/json.h"

namespace {

namespace fs = std::filesystem;

using mirel::e2e::Driven;

std::string focusOf(Driven& app) {
    platform::Json f = app.send("state")["result"]["focus"];
    return f.is_string() ? f.get<std::string>() : "";
}

TEST(KeyboardGame, AWholeGameWithKeysOnly) {
    fs::path dir = fs::temp_directory_path() / ("mirel-keyboard-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Driven app(
        {MIREL_BINARY, "--headless", "--script", "-", "--seed", "44", "--data-dir", dir.string()});
    ASSERT_TRUE(app.ok("wait 3.5"));
    ASSERT_EQ(app.send("state")["result"]["alerts"].size(), 1u) << "the sign-in invitation";
    ASSERT_TRUE(app.ok("key escape"));
    ASSERT_TRUE(app.ok("wait 0.6"));
    ASSERT_TRUE(app.send("state")["result"]["alerts"].empty());

    // Tab along the lobby's buttons to the two-seat table.
    for (int i = 0; i < 20 && focusOf(app) != "Play2"; ++i) ASSERT_TRUE(app.ok("key tab"));
    ASSERT_EQ(focusOf(app), "Play2");
    ASSERT_TRUE(app.ok("key return"));
    ASSERT_TRUE(app.ok("wait 3"));

    platform::Json s;
    int throws = 0, takes = 0, passes = 0;
    for (int i = 0; i < 4000; ++i) {
        s = app.send("state")["result"];
        ASSERT_TRUE(s.is_object());
        if (s.contains("result")) break;
        if (s["screen"] == "Play" && s.contains("round") && s["round"]["isMyTurn"].get<bool>() &&
            !s["round"]["isDistribution"].get<bool>()) {
            const auto& round = s["round"];
            const auto& cards = round["userCards"];
            size_t pick = cards.size();
            for (size_t k = 0; k < cards.size() && pick == cards.size(); ++k)
                if (cards[k]["playable"].get<bool>()) pick = k;
            if (pick < cards.size()) {
                if (pick < 9) {
                    ASSERT_TRUE(app.ok("key " + std::to_string(pick + 1)));
                } else {
                    ASSERT_TRUE(app.ok("key home"));
                    for (size_t k = 0; k < pick; ++k) ASSERT_TRUE(app.ok("key right"));
                }
                const std::string card = cards[pick]["card"].get<std::string>();
                ASSERT_EQ(focusOf(app), "Table/UserHand/" + card);
                ASSERT_TRUE(app.ok("key return"));
                ++throws;
            } else if (round["roles"][0] == "DEFENCE") {
                ASSERT_TRUE(app.ok("key t"));
                ++takes;
            } else {
                ASSERT_TRUE(app.ok("key p"));
                ++passes;
            }
        }
        ASSERT_TRUE(app.ok("wait 0.25"));
    }
    ASSERT_TRUE(s.contains("result")) << "the game did not reach its result";
    EXPECT_GT(throws, 0);
    const int chips = s["chip"].get<int>();

    // The result may have put an advert up: Escape closes it once it lets the player.
    for (int i = 0; i < 60; ++i) {
        platform::Json open = app.send("state")["result"]["ads"]["open"];
        if (open.empty()) break;
        ASSERT_TRUE(app.ok(open.back()["closable"].get<bool>() ? "key escape" : "wait 0.5"));
        ASSERT_TRUE(app.ok("wait 0.3"));
    }
    ASSERT_TRUE(app.send("state")["result"]["ads"]["open"].empty());
    // On the result, Escape is its Exit.
    ASSERT_TRUE(app.ok("key escape"));
    ASSERT_TRUE(app.ok("wait 1.5"));
    ASSERT_EQ(app.send("state")["result"]["screen"], "Dashboard");
    // Any arrival pop-up goes with the back key too; then the lobby's question, answered Enter.
    for (int i = 0; i < 20; ++i) {
        platform::Json st = app.send("state")["result"];
        if (!st["dialogs"].empty() && st["dialogs"].back()["open"].get<bool>()) break;
        ASSERT_TRUE(app.ok("key escape"));
        ASSERT_TRUE(app.ok("wait 0.8"));
    }
    platform::Json st = app.send("state")["result"];
    ASSERT_EQ(st["dialogs"].back()["title"], "Quit Mirel");
    ASSERT_TRUE(app.ok("key return"));
    EXPECT_EQ(app.finish(), 0) << "the quit question ends the run";

    Driven again({MIREL_BINARY, "--headless", "--script", "-", "--data-dir", dir.string()});
    platform::Json t = again.send("state")["result"];
    EXPECT_EQ(t["chip"].get<int>(), chips);
    EXPECT_EQ(t["statistics"]["soloGamePlay"], 1);
    again.send("quit");
    EXPECT_EQ(again.finish(), 0);
    fs::remove_all(dir);
}

}  // namespace
