// The table as a player sees it, read from the driver's `tree` and `state`: whole games at 2, 3
// and 4 seats, normal and large cards, checked at every turn of the user (no name plate over a
// card, everything on screen, the hand centred, robot fans smaller than the table's cards and
// the hand the largest, the discard pile only after a discard, "out" marks), the result's
// headline and fitted panel; the status line's words on scripted deals; the deck and card-size
// settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/script_driver.h"
#include "app_fixture.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "engine/s_player.h"
#include "platform/core/engine.h"
#include "platform/core/prefs_store.h"
#include "screens/setting_ui.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/win_ui.h"

namespace {

using namespace platform;
using Cards = std::vector<std::string>;

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    float right() const { return x + w; }
    float bottom() const { return y + h; }
    float minSide() const { return std::min(w, h); }
};

Box boxOf(const Json& node) {
    const Json& r = node["rect"];
    return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
}

// More than a sliver in common (rectangles that only touch do not overlap).
bool overlaps(const Box& a, const Box& b) {
    return std::min(a.right(), b.right()) - std::max(a.x, b.x) > 1 &&
           std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y) > 1;
}

bool onScreen(const Box& b) {
    return b.x >= -0.5f && b.y >= -0.5f && b.right() <= 1280.5f && b.bottom() <= 720.5f;
}

bool hasComponent(const Json& node, const char* type) {
    for (const Json& c : node["components"])
        if (c == type) return true;
    return false;
}

// Every active object of the tree with a visible rectangle, depth first.
void eachShown(const Json& node, const std::function<void(const Json&)>& f) {
    if (!node["active"].get<bool>()) return;
    if (node["rect"][2].get<float>() > 0 && node["rect"][3].get<float>() > 0) f(node);
    for (const Json& ch : node["children"]) eachShown(ch, f);
}

bool pathHas(const Json& node, const std::string& part) {
    return node["path"].get<std::string>().find(part) != std::string::npos;
}

class TableLook : public ::testing::Test {
protected:
    void TearDown() override { app_.reset(); }

    void start(int seats, uint64_t seed) {
        app_ = mirel::testing::makeHeadlessApp(dir_.path, seed, seats);
        ASSERT_TRUE(app_);
    }
    void step() { app_->engine().step(kFrameSeconds); }
    void stepFor(double s) {
        for (int i = 0; i < int(s * 60 + 0.5); ++i) step();
    }
    bool myTurn() const {
        return PlayUI::Inst && PlayUI::Inst->isMyTurn && DistributUI::Inst &&
               !DistributUI::Inst->isDistribution;
    }
    bool over() const { return WinUI::Inst && WinUI::Inst->isOpen; }
    Json tree(const std::string& path) {
        Object* o = app_->engine().findPath(path);
        return o ? mirel::ScriptDriver::treeJson(*o) : Json();
    }
    Json round() { return app_->stateJson()["round"]; }
    std::string status() const {
        return PlayUI::Inst && PlayUI::Inst->statusLine ? PlayUI::Inst->statusLine->text : "";
    }
    std::string seatName(int seat) const {
        return DistributUI::Inst->_players[size_t(seat)]->player_name->text;
    }

    // The user's move: the first playable card, else Take when defending, else Pass.
    void playSomething() {
        for (CardCell* c : DistributUI::Inst->UserCards)
            if (c->card_Btn && c->card_Btn->interactable) {
                c->ThrowCard();
                return;
            }
        Button* b = DistributUI::Inst->_players[0]->_status == UserStatus::DEFENCE
                        ? PlayUI::Inst->btnTake
                        : PlayUI::Inst->btnPass;
        ASSERT_TRUE(b->gameObject()->activeInHierarchy());
        b->press();
    }

    // What a player must be able to rely on whenever the table waits for them.
    void checkTable(bool large) {
        const Json table = tree("Table");
        std::vector<Box> plates, cards, hand, fans, onTable, piles;
        eachShown(table, [&](const Json& n) {
            const Box b = boxOf(n);
            if (n["name"] == "NamePlate") plates.push_back(b);
            const bool card = hasComponent(n, "CardCell");
            const bool pile = n["path"] == "Table/Talon" || n["path"] == "Table/Discard/Stack" ||
                              pathHas(n, "Table/TrumpSlot/");
            if (card || pile) cards.push_back(b);
            if (pile) piles.push_back(b);
            if (!card) return;
            if (pathHas(n, "Table/UserHand/"))
                hand.push_back(b);
            else if (pathHas(n, "/Cards/"))
                fans.push_back(b);
            else if (pathHas(n, "Table/TableCards/"))
                onTable.push_back(b);
        });
        ASSERT_FALSE(plates.empty());
        ASSERT_FALSE(hand.empty());
        for (const Box& p : plates) {
            EXPECT_TRUE(onScreen(p)) << "a name plate leaves the screen at " << p.x << "," << p.y;
            for (const Box& c : cards)
                EXPECT_FALSE(overlaps(p, c)) << "a name plate at " << p.x << "," << p.y
                                             << " covers a card at " << c.x << "," << c.y;
        }
        for (const Box& c : cards)
            EXPECT_TRUE(onScreen(c)) << "a card leaves the screen at " << c.x << "," << c.y;
        // The advert banner, when one shows, covers neither.
        if (Object* banner = app_->engine().findPath("AdBanner");
            banner && banner->activeInHierarchy()) {
            const Box b = boxOf(mirel::ScriptDriver::treeJson(*banner));
            for (const Box& c : cards)
                EXPECT_FALSE(overlaps(b, c)) << "the banner covers a card at " << c.x << "," << c.y;
            for (const Box& p : plates)
                EXPECT_FALSE(overlaps(b, p))
                    << "the banner covers a plate at " << p.x << "," << p.y;
        }
        float left = 1e9f, right = -1e9f;
        for (const Box& c : hand) {
            left = std::min(left, c.x);
            right = std::max(right, c.right());
            EXPECT_NEAR(c.w, 110 * (large ? 1.15f : 1.f), 0.6f);
            EXPECT_NEAR(c.h, 160 * (large ? 1.15f : 1.f), 0.6f);
        }
        EXPECT_NEAR((left + right) / 2, 640, 1) << "the hand is not centred";
        for (const Box& f : fans) EXPECT_NEAR(f.minSide(), 56, 1);
        // The table's row keeps clear of the talon, the trump, the discard and the robots' fans.
        for (const Box& t : onTable) {
            for (const Box& p : piles)
                EXPECT_FALSE(overlaps(t, p))
                    << "a table card at " << t.x << "," << t.y << " lies on a pile";
            for (const Box& f : fans)
                EXPECT_FALSE(overlaps(t, f))
                    << "a table card at " << t.x << "," << t.y << " lies on a fan";
        }
        for (const Box& t : onTable) {
            EXPECT_GT(t.minSide(), 56 + 10) << "table cards no larger than the robots'";
            EXPECT_LT(t.minSide(), hand.front().minSide()) << "table cards as large as the hand's";
        }
        // The discard pile shows once cards have gone there, not before.
        const Json r = round();
        Object* stack = app_->engine().findPath("Table/Discard/Stack");
        ASSERT_TRUE(stack);
        EXPECT_EQ(stack->activeSelf(), r["discarded"].get<int>() > 0);
        EXPECT_FALSE(status().empty());
    }

    mirel::testing::ScratchDir dir_{"mirel-table-look"};
    std::unique_ptr<mirel::App> app_;
};

struct Table {
    int seats;
    bool large;
    uint64_t seed;
};
void PrintTo(const Table& t, std::ostream* os) {
    *os << t.seats << " seats" << (t.large ? ", large cards" : "") << ", seed " << t.seed;
}

class WholeGames : public TableLook, public ::testing::WithParamInterface<Table> {};

TEST_P(WholeGames, TheTableReadsAtEveryTurnAndTheResultFitsItsRows) {
    const Table t = GetParam();
    start(t.seats, t.seed);
    GS::Inst->settings().setLargeCards(t.large);
    int turns = 0, withCards = 0;
    std::vector<int> outSeen;
    for (int i = 0; i < 60 * 900 && !over(); ++i) {
        // A player who is out is marked with the place they finished in, and only then.
        if (DistributUI::Inst && PlayUI::Inst && !over()) {
            const auto& order = DistributUI::Inst->_winnerUserSeat;
            for (size_t s = 0; s < DistributUI::Inst->_players.size(); ++s) {
                SPlayer* p = DistributUI::Inst->_players[s];
                const int place = p->outPlace();
                if (place == 0) continue;
                ASSERT_TRUE(p->player_cards.empty() && DistributUI::Inst->_totalCards.empty());
                ASSERT_LE(size_t(place), order.size());
                EXPECT_EQ(order[size_t(place - 1)], int(s));
                EXPECT_TRUE(p->outMarker->activeInHierarchy());
                if (std::find(outSeen.begin(), outSeen.end(), place) == outSeen.end())
                    outSeen.push_back(place);
            }
        }
        if (myTurn()) {
            stepFor(0.3);  // the last robot card and fan settle; the user's turn waits for input
            ASSERT_TRUE(myTurn());
            checkTable(t.large);
            if (HasFailure()) return;
            ++turns;
            if (!DistributUI::Inst->tableDeckCardList.empty()) ++withCards;
            playSomething();
        }
        step();
    }
    ASSERT_TRUE(over()) << "the game did not end";
    EXPECT_GT(turns, 3);
    EXPECT_GT(withCards, 0);
    if (t.seats > 2) {
        EXPECT_FALSE(outSeen.empty()) << "nobody was marked out before the end";
    }

    // The result: its headline names the winner; its panel holds exactly its rows.
    step();
    const Json r = app_->stateJson();
    const int winner = r["round"]["finishingOrder"][0].get<int>();
    EXPECT_EQ(r["result"]["headline"], winner == 0 ? "You win!" : seatName(winner) + " wins");
    const Json panel = tree("Result/Panel");
    const Box box = boxOf(panel);
    float lowestRow = 0;
    int rows = 0;
    for (const Json& ch : panel["children"]) {
        if (!ch["active"].get<bool>() || ch["name"].get<std::string>().rfind("Row", 0) != 0)
            continue;
        ++rows;
        const Box row = boxOf(ch);
        EXPECT_GE(row.y, box.y);
        lowestRow = std::max(lowestRow, row.bottom());
    }
    EXPECT_EQ(rows, t.seats);
    const Box button = boxOf(tree("Result/Panel/ContinueButton"));
    EXPECT_GT(button.y, lowestRow) << "the buttons overlap the rows";
    EXPECT_LT(button.y - lowestRow, 60) << "an empty stretch between the rows and the buttons";
    EXPECT_LT(box.bottom() - button.bottom(), 40);
    EXPECT_TRUE(onScreen(box));
}

INSTANTIATE_TEST_SUITE_P(Seats, WholeGames,
                         ::testing::Values(Table{2, false, 21}, Table{3, false, 22},
                                           Table{4, false, 23}, Table{2, true, 24},
                                           Table{3, true, 25}, Table{4, true, 26}),
                         [](const auto& info) {
                             return std::to_string(info.param.seats) +
                                    (info.param.large ? "SeatsLarge" : "Seats");
                         });

// Scripted deals: the hands are stated (seat by seat, then the talon, whose last card is the
// trump) and the status line is read at every change, in order.
class StatusLine : public TableLook {
protected:
    void deal(const std::vector<Cards>& hands, const Cards& talon, int throwsSoFar = 0) {
        start(int(hands.size()), 1);
        prefs().setInt(PlayUI::kThrowCountKey, throwsSoFar);
        Cards order;
        for (const Cards& h : hands) order.insert(order.end(), h.begin(), h.end());
        order.insert(order.end(), talon.begin(), talon.end());
        for (int i = 0; i < 60 * 30 && !DistributUI::Inst; ++i) step();
        ASSERT_TRUE(DistributUI::Inst);
        ASSERT_TRUE(DistributUI::Inst->setDealOrder(order));
    }
    // Steps until `done`, noting every new status line; the user's turns are played by `move`,
    // which also notes whether the first-games hint was up.
    void follow(const std::function<void()>& move, const std::function<bool()>& done) {
        for (int i = 0; i < 60 * 60 && !done(); ++i) {
            step();
            if (!status().empty() && (lines_.empty() || lines_.back() != status()))
                lines_.push_back(status());
            if (myTurn()) {
                hints_.push_back(round()["throwHint"].get<bool>());
                move();
            }
        }
        ASSERT_TRUE(done());
    }
    void throwCard(const std::string& name) {
        for (CardCell* c : DistributUI::Inst->UserCards)
            if (c->_card && c->_card->card_name == name) {
                ASSERT_TRUE(c->card_Btn->interactable) << name;
                c->ThrowCard();
                return;
            }
        FAIL() << name << " is not in the hand";
    }
    std::vector<std::string> lines_;
    std::vector<bool> hints_;
};

// Three seats, trumps are clubs (K). The user holds the lowest trump and leads S_8; seat 1 cannot
// beat it and takes; the user throws in L_8, seat 2 throws in F_8, and seat 1 collects.
//   user:   K_6 S_8 L_8 L_12 F_13 S_14
//   seat 1: L_7 L_9 F_7 F_9 S_6 S_7
//   seat 2: F_8 F_10 L_10 S_10 K_10 L_14
TEST_F(StatusLine, AttackTakeAndThrowInsAreSaidInPlainWords) {
    deal({{"K_6", "S_8", "L_8", "L_12", "F_13", "S_14"},
          {"L_7", "L_9", "F_7", "F_9", "S_6", "S_7"},
          {"F_8", "F_10", "L_10", "S_10", "K_10", "L_14"}},
         {"L_6", "S_9", "F_6", "F_11", "L_11", "S_11", "F_12", "S_12", "L_13", "S_13", "F_14",
          "K_7", "K_8", "K_9", "K_11", "K_12", "K_13", "K_14"},
         4);
    int moves = 0;
    follow([&] { throwCard(moves++ == 0 ? "S_8" : "L_8"); },
           [&] {
               return DistributUI::Inst->takes() == 1 &&
                      status().find("attacks") != std::string::npos;
           });
    const std::string a = seatName(1), b = seatName(2);
    EXPECT_EQ(lines_,
              (std::vector<std::string>{
                  "Dealing the cards", "Your attack", a + " must beat the 8\u2660 or take",
                  a + " takes the cards", a + " takes: throw in more or pass",
                  b + " throws in: " + a + " takes", a + " takes the cards", b + " attacks"}));
    // The hint shows on the user's turns until the fifth card thrown: before the lead, not after.
    EXPECT_EQ(hints_, (std::vector<bool>{true, false}));
    EXPECT_EQ(prefs().getInt(PlayUI::kThrowCountKey, 0), 5);
}

// Two seats, trumps are clubs. Seat 1 holds the lowest trump and leads F_8; the user takes.
//   user:   L_10 L_11 S_12 S_13 F_12 K_9
//   seat 1: F_8 S_9 L_12 L_13 S_14 K_6
TEST_F(StatusLine, TheUsersDefenceAndTakeAreSaidInPlainWords) {
    deal({{"L_10", "L_11", "S_12", "S_13", "F_12", "K_9"},
          {"F_8", "S_9", "L_12", "L_13", "S_14", "K_6"}},
         {"L_6",  "L_7", "L_8", "L_9",  "S_6",  "S_7",  "S_8",  "S_10",
          "S_11", "F_6", "F_7", "F_9",  "F_10", "F_11", "F_13", "F_14",
          "L_14", "K_7", "K_8", "K_10", "K_11", "K_12", "K_13", "K_14"});
    follow([&] { PlayUI::Inst->btnTake->press(); },
           [&] {
               return DistributUI::Inst->takes() == 1 &&
                      status().find("attacks") != std::string::npos;
           });
    const std::string a = seatName(1);
    EXPECT_EQ(lines_, (std::vector<std::string>{"Dealing the cards", a + " attacks",
                                                "Beat the 8\u2666 or take", "You take the cards",
                                                a + " attacks"}));
    EXPECT_EQ(hints_, (std::vector<bool>{true}));
}

// The trump reveal flies in from beside the badge and lands at the centre: at every seat count,
// in every frame of its flight, it stays on the canvas and off the corner buttons, the trump
// badge, the talon, the trump under it and the Take and Pass buttons.
TEST_F(TableLook, TheTrumpRevealStaysOnTheCanvasAndOffTheControls) {
    for (int seats : {2, 3, 4}) {
        SCOPED_TRACE(std::to_string(seats) + " seats");
        start(seats, 7);
        Object* reveal = nullptr;
        for (int i = 0; i < 60 * 20 && !reveal; ++i) {
            mirel::testing::stepClosingAdverts(*app_);  // a later run opens with one
            reveal = app_->engine().findPath("Play/Table/TrumpReveal");
        }
        ASSERT_TRUE(reveal);
        Ref<Object> flying(reveal);
        auto box = [](const Object& o) {
            const Rect r = o.screenRect();
            return Box{r.x, r.y, r.w, r.h};
        };
        int frames = 0;
        for (; flying && frames < 60 * 4; ++frames) {
            const Box b = box(*flying);
            if (b.w > 0) {
                ASSERT_TRUE(onScreen(b)) << "frame " << frames;
                for (const char* name : {"BackButton", "SettingButton", "TrumpBadge", "Talon",
                                         "TakeButton", "PassButton", "PassOnButton"}) {
                    Object* c = app_->engine().findPath(std::string("Play/Table/") + name);
                    ASSERT_TRUE(c) << name;
                    ASSERT_FALSE(overlaps(b, box(*c))) << name << ", frame " << frames;
                }
                const CardCell* trump = DistributUI::Inst->HukumCard;
                ASSERT_TRUE(trump);
                ASSERT_FALSE(overlaps(b, box(trump->object()))) << "the trump, frame " << frames;
            }
            mirel::testing::stepClosingAdverts(*app_);
        }
        EXPECT_GT(frames, 120);  // it flew, and then went
        EXPECT_FALSE(flying);
        app_.reset();
    }
}

// The deck and card-size settings: remembered in the preference store and shown on the table at
// once; the four-colour faces are a set of their own.
TEST_F(TableLook, DeckAndCardSizeSettingsApplyAtOnceAndAreRemembered) {
    start(2, 3);
    for (int i = 0; i < 60 * 20 && !myTurn(); ++i) step();
    ASSERT_TRUE(myTurn());
    auto faceOf = [](const CardCell* c) { return c->card_Img->sprite; };
    CardCell* first = DistributUI::Inst->UserCards.front();
    const auto standard = faceOf(first);
    const float handWidth = first->object().screenRect().w;
    ASSERT_TRUE(GS::Inst->settingPrefeb());
    GS::Inst->settingPrefeb()(PlayUI::Inst->object());
    step();
    ASSERT_TRUE(SettingUI::Inst);
    SettingUI::Inst->OnSettingBtnClick("fourcolour");
    SettingUI::Inst->OnSettingBtnClick("largecards");
    step();
    EXPECT_TRUE(GS::Inst->settings().isFourColourDeck());
    EXPECT_NE(faceOf(first), standard);
    EXPECT_EQ(faceOf(first), first->_card->card_sprite);
    EXPECT_EQ(first->_card->card_sprite->name, first->_card->card_name);
    EXPECT_NEAR(first->object().screenRect().w, handWidth * 1.15f, 0.5f);
    const Json settings = app_->stateJson()["settingsScreen"];
    EXPECT_TRUE(settings["FourColourOnOff"].get<bool>());
    EXPECT_TRUE(settings["LargeCardsOnOff"].get<bool>());
    app_->quit();
    EXPECT_EQ(prefs().getInt("fourColourDeck", 0), 1);
    EXPECT_EQ(prefs().getInt("largeCards", 0), 1);
    app_.reset();

    // The next run deals with both from the start (under its app-open advert, which the table
    // waits for).
    start(2, 3);
    for (int i = 0; i < 60 * 20 && !myTurn(); ++i) mirel::testing::stepClosingAdverts(*app_);
    ASSERT_TRUE(myTurn());
    EXPECT_TRUE(GS::Inst->settings().isFourColourDeck() && GS::Inst->settings().isLargeCards());
    first = DistributUI::Inst->UserCards.front();
    EXPECT_NEAR(first->object().screenRect().w, handWidth * 1.15f, 0.5f);
    EXPECT_NE(faceOf(first), standard);
}

}  // namespace
