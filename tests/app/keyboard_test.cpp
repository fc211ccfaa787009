// Keyboard play through the script driver's `key` command, the real input path: the hand's keys
// lift and throw with the pointer's and the double tap's rules, T and P press the table's buttons
// only while they are shown, and Escape is the back key on every screen and pop-up (a table of
// cases); the alerts' captions and roles.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/app.h"
#include "app/script_driver.h"
#include "app_fixture.h"
#include "engine/card_cell.h"
#include "engine/distribut_ui.h"
#include "platform/core/engine.h"
#include "platform/core/focus.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/ad_views.h"
#include "platform/desktop/share_sheet.h"
#include "platform/media/overlay.h"
#include "screens/alert_ui.h"
#include "screens/feed_back_script.h"
#include "screens/web_view_ui.h"
#include "state/gs.h"
#include "table/play_ui.h"

namespace {

using namespace platform;

// Plays the game through script lines, mostly `key` commands, and checks the outcome both in the
// driver's state JSON and on the live UI objects. start builds the app and its driver, and run, ok
// and state send lines and read the answers. HandKeys adds a deal in which the user leads, for the
// card and button keys; BackKey runs one Escape test for each row of a table. The remaining tests
// start in the lobby and first decline the sign-in alert, which would otherwise be on top and take
// the keys.
class Keys : public ::testing::Test {
public:
    // The seed fixes the deal, so a test can count on who leads. A table of 2 goes straight to a
    // two-seat game, while 0 starts the app on its way to the lobby.
    void start(uint64_t seed, int table = 0) {
        app_ = mirel::testing::makeHeadlessApp(dir_.path, seed, table);
        ASSERT_TRUE(app_);
        app_->stepFrame();
        driver_ = std::make_unique<mirel::ScriptDriver>(*app_, true);
    }
    void TearDown() override {
        // The driver was built on a reference to the app, so it goes first.
        driver_.reset();
        app_.reset();
    }
    // One script line; its JSON answer.
    Json run(const std::string& line) {
        ::testing::internal::CaptureStdout();
        // The driver prints its answer to standard output, which is why the output is captured
        // around this one call. Output that does not parse comes back as a null Json.
        driver_->execute(line);
        std::string out = ::testing::internal::GetCapturedStdout();
        auto j = parseJson(out);
        return j ? *j : Json();
    }
    // A refused line is recorded as a failure, but the test goes on. Wrap the call in ASSERT_TRUE
    // where the later steps make no sense without it.
    bool ok(const std::string& line) {
        Json a = run(line);
        EXPECT_TRUE(a.value("ok", false)) << line << ": " << a.dump();
        return a.value("ok", false);
    }
    Json state() { return run("state")["result"]; }
    // Null when nothing is at the path, so check it before use.
    Object* at(const std::string& path) { return app_->engine().findPath(path); }

protected:
    mirel::testing::ScratchDir dir_{"mirel-keys"};
    std::unique_ptr<mirel::App> app_;
    std::unique_ptr<mirel::ScriptDriver> driver_;
};

// ---------------- the hand ----------------

class HandKeys : public Keys {
protected:
    void SetUp() override {
        start(3, 2);  // the user leads the first bout of this deal
        // Waits at most 1200 frames for the deal to finish; the assertion after it catches a seed
        // that no longer gives the user the lead.
        for (int i = 0; i < 60 * 20 && !myLead(); ++i) app_->stepFrame();
        ASSERT_TRUE(myLead());
        app_->advance(0.5);
    }
    // An empty table tells a lead from a defence or an added card, and isDistribution rules out
    // the time when cards are still being dealt. PlayUI::Inst is tested first because the loop in
    // SetUp may ask before the table exists.
    bool myLead() const {
        return PlayUI::Inst && PlayUI::Inst->isMyTurn &&
               DistributUI::Inst->tableDeckCardList.empty() && !DistributUI::Inst->isDistribution;
    }
    // Looks the card up in the hand as it is now: after a throw the same index gives another card,
    // so keep the pointer to follow one card.
    CardCell* card(size_t i) { return DistributUI::Inst->UserCards[i]; }
    // The state's focus is not a string while nothing is focused; that reads as an empty path.
    std::string focusPath() {
        Json f = state()["focus"];
        return f.is_string() ? f.get<std::string>() : "";
    }
};

TEST_F(HandKeys, ArrowsHomeEndAndDigitsMoveTheRingAndLiftTheCardAsThePointerDoes) {
    const size_t n = DistributUI::Inst->UserCards.size();
    // The key 3 below needs a third card to go to.
    ASSERT_GE(n, 3u);
    // With nothing focused, the first Right lands on card 0 rather than 1. Digits count from 1, so
    // 3 means index 2, and Left from there gives 1.
    struct Step {
        const char* key;
        size_t card;
    } steps[] = {{"right", 0}, {"right", 1}, {"end", n - 1}, {"left", n - 2},
                 {"home", 0},  {"3", 2},     {"left", 1}};
    for (const Step& s : steps) {
        ASSERT_TRUE(ok(std::string("key ") + s.key));
        ok("wait 0.2");
        EXPECT_EQ(focusPath(), card(s.card)->object().path()) << s.key;
        // The whole hand is checked, because the card the ring has left must go down again as the
        // next one rises.
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(card(i)->isCardUp, i == s.card) << s.key << ": card " << i;
    }
    EXPECT_TRUE(DistributUI::Inst->tableDeckCardList.empty()) << "moving the focus throws nothing";
}

TEST_F(HandKeys, EnterThrowsTheFocusedCardOnlyWhenADoubleTapWould) {
    // Focuses the second card, index 1, which stays focused through both attempts to throw it.
    ok("key 2");
    CardCell* c = card(1);
    // Outside the user's turn the card stays, as a double tap's clicks would be ignored.
    PlayUI::Inst->isMyTurn = false;
    ok("key return");
    EXPECT_TRUE(DistributUI::Inst->tableDeckCardList.empty());
    EXPECT_TRUE(c->isAbleToclick);
    // The turn is given back by hand, so the only thing that differs between the two attempts is
    // whose turn it is.
    PlayUI::Inst->isMyTurn = true;
    ok("key space");
    ASSERT_EQ(DistributUI::Inst->tableDeckCardList.size(), 1u);
    EXPECT_EQ(DistributUI::Inst->tableDeckCardList[0], c->_card);
    // The throw ends the user's turn at once, so another Enter could not throw a second card.
    EXPECT_FALSE(PlayUI::Inst->isMyTurn);
    EXPECT_EQ(GS::Inst->_Count(), 0);
    // The ring goes on to the card that took its place in the hand.
    ok("wait 0.1");
    // The thrown card has left the hand, so index 1 is now the card that came after it; the ring
    // keeps its place instead of being lost.
    EXPECT_EQ(focusPath(), card(1)->object().path());
    EXPECT_NE(card(1), c);
}

// At the lead both buttons are hidden and T and P must do nothing, seen in tableStatus staying
// empty. Which button comes up later depends on the robot's play, so the test accepts either and
// presses the matching key.
TEST_F(HandKeys, TakeAndPassKeysPressTheirButtonsOnlyWhileShown) {
    ASSERT_FALSE(PlayUI::Inst->btnTake->object().activeSelf());
    ok("key t");
    ok("key p");
    EXPECT_TRUE(DistributUI::Inst->tableStatus.empty())
        << "neither button is shown at the user's lead";
    // Throw, and play on with the keys until Take or Pass is offered.
    ok("key 1");
    ok("key return");
    // Allows up to 200 waits of 0.25, fifty seconds of play, and leaves as soon as a button can be
    // seen.
    for (int i = 0; i < 200; ++i) {
        ok("wait 0.25");
        if (PlayUI::Inst->btnTake->object().activeInHierarchy() ||
            PlayUI::Inst->btnPass->object().activeInHierarchy())
            break;
    }
    const bool take = PlayUI::Inst->btnTake->object().activeInHierarchy();
    ASSERT_TRUE(take || PlayUI::Inst->btnPass->object().activeInHierarchy());
    ok(take ? "key t" : "key p");
    EXPECT_EQ(DistributUI::Inst->tableStatus, take ? "Take" : "Pass");
    // The button goes away with the press, so its key is dead again until the next offer.
    EXPECT_FALSE((take ? PlayUI::Inst->btnTake : PlayUI::Inst->btnPass)->object().activeSelf());
}

// ---------------- the back key everywhere ----------------

struct EscapeCase {
    // Also becomes the test's name through the generator at the end of the table, so it has to be
    // unique and made of letters and digits only.
    const char* name;
    // Script lines after the lobby has come and its sign-in alert was declined (unless `signIn`).
    std::vector<std::string> before;
    // Runs after the `before` lines, for screens that a row opens from code instead of a script
    // line; null when the lines are enough.
    std::function<void(Keys&, mirel::App&)> setUp;
    // After Escape and a second: what it did.
    std::function<void(Keys&, mirel::App&, const Json& state)> check;
    // Set when the sign-in alert is itself the pop-up that Escape should close; otherwise it would
    // cover whatever the row opens.
    bool keepSignIn = false;
};

// Joins the key helpers to the parameter: Keys already derives from ::testing::Test, so only
// WithParamInterface is added.
class BackKey : public Keys, public ::testing::WithParamInterface<EscapeCase> {};

// The order is fixed: lobby, sign-in alert declined, the row's lines, its setUp, and then a single
// Escape. The second of waiting lets closing animations end, so that check sees the settled state,
// taken after the wait.
TEST_P(BackKey, ClosesTheTopmostPopUpOrGoesBack) {
    const EscapeCase& c = GetParam();
    start(11);
    ASSERT_TRUE(ok("wait 3.5"));
    ASSERT_TRUE(at("AlertUI")) << "the start-of-run sign-in invitation";
    if (!c.keepSignIn) {
        ASSERT_TRUE(ok("press gcancel"));
        ASSERT_TRUE(ok("wait 0.6"));
    }
    for (auto& line : c.before) ASSERT_TRUE(ok(line));
    if (c.setUp) c.setUp(*this, *app_);
    ASSERT_TRUE(ok("key escape"));
    ASSERT_TRUE(ok("wait 1"));
    c.check(*this, *app_, state());
}

// A closed pop-up may be missing from the tree or still be found there but marked destroyed; both
// count as gone.
bool gone(Keys& k, const std::string& path) {
    Object* o = k.at(path);
    return !o || o->destroyed();
}

// A full-screen advert over whatever is up, and what the back key leaves of it.
void showAdvert(Keys&, mirel::App& app) {
    // Has the signature of EscapeCase::setUp, so rows can name it directly, with or without a
    // pop-up already open below.
    AdViewParams p;
    p.network = "NetworkA";
    showFullScreenAdvert(app.engine(), p);
    app.advance(0.5);
}
void expectAdvertClosed(Keys& k, const Json& s) {
    // Looks at both the object and the state's list of open adverts, since one could be cleared
    // without the other.
    EXPECT_TRUE(gone(k, "Advert"));
    EXPECT_TRUE(s["ads"]["open"].empty());
}

// Each row runs as a separate test with a new app and scratch folder, so nothing a row opens or
// saves reaches the next. Rows that stack one pop-up on another also check that the lower one is
// still there, which a back key closing everything would fail.
INSTANTIATE_TEST_SUITE_P(
    EveryScreen, BackKey,
    ::testing::Values(
        EscapeCase{"SignInInvitation",
                   {},
                   nullptr,
                   [](Keys& k, mirel::App&, const Json& s) {
                       EXPECT_TRUE(gone(k, "AlertUI"));
                       // The saved preference shows that the invitation was answered with a
                       // refusal and not merely hidden.
                       EXPECT_EQ(s["prefs"]["playgames"], 0) << "as its \"Not Now\"";
                   },
                   true},
        EscapeCase{"Lobby",
                   {},
                   nullptr,
                   [](Keys&, mirel::App& app, const Json& s) {
                       // Guards the calls to back() below, which need at least one dialog.
                       ASSERT_FALSE(s["dialogs"].empty());
                       EXPECT_EQ(s["dialogs"].back()["title"], "Quit Mirel");
                       EXPECT_TRUE(s["dialogs"].back()["open"].get<bool>());
                       EXPECT_FALSE(app.engine().quitRequested());
                   }},
        EscapeCase{"QuitQuestion",
                   {"key escape", "wait 0.5"},
                   nullptr,
                   [](Keys&, mirel::App& app, const Json& s) {
                       // The first Escape, in the row's lines, opened the question; the second one
                       // answers it with cancel and must not count as a yes to quitting.
                       EXPECT_EQ(s["dialogs"].back()["answer"], "cancel")
                           << "the back key stays in the game";
                       EXPECT_FALSE(app.engine().quitRequested());
                       EXPECT_EQ(s["screen"], "Dashboard");
                   }},
        EscapeCase{"Settings",
                   {"press setting", "wait 1.2"},
                   nullptr,
                   [](Keys& k, mirel::App&, const Json&) { EXPECT_TRUE(gone(k, "SettingUI")); }},
        EscapeCase{"FeedbackOverSettings",
                   {"press setting", "wait 1.2", "press feedback", "wait 1.2"},
                   nullptr,
                   [](Keys& k, mirel::App&, const Json&) {
                       EXPECT_TRUE(gone(k, "SettingUI/FeedBackScript"));
                       EXPECT_FALSE(gone(k, "SettingUI")) << "only the top pop-up goes";
                   }},
        EscapeCase{"HelpOverSettings",
                   {"press setting", "wait 1.2", "press help", "wait 1.2"},
                   nullptr,
                   [](Keys& k, mirel::App&, const Json& s) {
                       // Help is looked for in the state, which has a "help" entry only while the
                       // pages are open.
                       EXPECT_FALSE(s.contains("help")) << "the help closed";
                       EXPECT_FALSE(gone(k, "SettingUI"));
                   }},
        EscapeCase{"RulesPage",
                   {"press rules", "wait 1"},
                   nullptr,
                   [](Keys& k, mirel::App&, const Json&) { EXPECT_TRUE(gone(k, "WebViewUI")); }},
        EscapeCase{"Profile",
                   {"press profile", "wait 1"},
                   nullptr,
                   [](Keys& k, mirel::App&, const Json&) { EXPECT_TRUE(gone(k, "ProfileUI")); }},
        EscapeCase{
            "FreeKeys",
            {"press freechip", "wait 1"},
            nullptr,
            [](Keys& k, mirel::App&, const Json&) { EXPECT_TRUE(gone(k, "EarnFreeChips")); }},
        EscapeCase{"RateUs",
                   {},
                   [](Keys&, mirel::App& app) {
                       // Opened from its prefab because the lobby asks by itself only after a
                       // finished game.
                       GS::Inst->rateUsPrefeb()(app.engine().screenRoot());
                       app.advance(1);
                   },
                   [](Keys& k, mirel::App&, const Json&) { EXPECT_TRUE(gone(k, "RateUs")); }},
        EscapeCase{
            "MoreGames",
            {},
            [](Keys&, mirel::App& app) {
                // Hands the list of games in as parsed JSON, so the row does not depend on a
                // server's answer.
                GS::Inst->backend().MoreGameDataSplit(platform::parseJson(
                    R"({"error":false,"data":[{"keyword":"a","name":"A","link":"https://s/a"},
                                                     {"keyword":"b","name":"B","link":"https://s/b"}]})"));
                GS::Inst->OpenMoreGames(app.engine().screenRoot());
                app.advance(1);
            },
            [](Keys& k, mirel::App&, const Json&) { EXPECT_TRUE(gone(k, "MoreGameUI")); }},
        EscapeCase{"ShareSheet",
                   {"press share", "wait 0.5"},
                   nullptr,
                   [](Keys&, mirel::App&, const Json& s) {
                       EXPECT_EQ(s["shares"][0]["outcome"], "notShared");
                   }},
        EscapeCase{"SignInPrompt",
                   {"press leaderboard", "wait 0.6", "press gsign", "wait 1"},
                   nullptr,
                   [](Keys& k, mirel::App&, const Json& s) {
                       EXPECT_TRUE(gone(k, "GamesSignIn"));
                       // The prompt going away is not enough: closing it must not leave the player
                       // signed in.
                       EXPECT_FALSE(s["leaderboard"]["socialAuthenitcated"].get<bool>());
                   }},
        EscapeCase{"Dialog",
                   {},
                   [](Keys&, mirel::App& app) {
                       GS::Inst->OnDialogInfo("Alert", "Saved", "Close", nullptr);
                       app.advance(0.3);
                   },
                   [](Keys&, mirel::App&, const Json& s) {
                       // This dialog has one button, so Escape gives its answer, "ok", where the
                       // quit question with its two choices gives "cancel".
                       EXPECT_EQ(s["dialogs"].back()["answer"], "ok");
                   }},
        EscapeCase{"Advert",
                   {},
                   showAdvert,
                   [](Keys& k, mirel::App&, const Json& s) { expectAdvertClosed(k, s); }},
        EscapeCase{"AdvertOverProfile",
                   {"press profile", "wait 1"},
                   showAdvert,
                   [](Keys& k, mirel::App&, const Json& s) {
                       expectAdvertClosed(k, s);
                       EXPECT_FALSE(gone(k, "ProfileUI")) << "the pop-up under the advert stays";
                   }},
        EscapeCase{"PlayScreen",
                   {"press play2", "wait 3"},
                   nullptr,
                   [](Keys&, mirel::App&, const Json& s) {
                       // Escape at the table does not leave the game but raises one alert with
                       // slots 1 and 2, Stay and the button that leaves.
                       ASSERT_EQ(s["alerts"].size(), 1u);
                       EXPECT_EQ(s["alerts"][0]["title"], "Alert");
                       EXPECT_EQ(s["alerts"][0]["slots"], Json::array({1, 2}));
                   }},
        EscapeCase{"LeaveAlert",
                   {"press play2", "wait 3", "key escape", "wait 0.6"},
                   nullptr,
                   [](Keys&, mirel::App&, const Json& s) {
                       EXPECT_TRUE(s["alerts"].empty()) << "as its Stay button: the game goes on";
                       EXPECT_EQ(s["screen"], "Play");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keys, ThePageScrollsByLinesScreensAndToItsEndsAndAnAlertAboveKeepsItsArrows) {
    start(11);
    ASSERT_TRUE(ok("wait 3.5"));
    ASSERT_TRUE(ok("press gcancel"));
    ASSERT_TRUE(ok("wait 0.6"));
    ASSERT_TRUE(ok("press rules"));
    ASSERT_TRUE(ok("wait 1.5"));
    ASSERT_TRUE(WebViewUI::Inst && WebViewUI::Inst->pageView());
    ScrollView* s = WebViewUI::Inst->pageView()->scroller();
    ASSERT_TRUE(s);
    const float range = s->scrollRange(), line = s->wheelStep;
    // A page step is the view's height less one line, so a line of the old text stays in sight.
    const float screen = s->object().size().y - line;
    ASSERT_GT(range, 2 * screen) << "the rules are longer than two screens";
    struct Step {
        const char* key;
        float offset;
    };
    // Each offset follows from the one before. With a line of 40 and a view 640 high, a screen is
    // 600: Down twice gives 80, Up 40, Page Down 640 and Page Up 40 again. Steps past either end
    // are held at 0 or at the full range.
    for (const Step& st : {Step{"down", line}, Step{"down", 2 * line}, Step{"up", line},
                           Step{"pagedown", line + screen}, Step{"pageup", line}, Step{"up", 0},
                           Step{"up", 0},  // held at the top
                           Step{"end", range}, Step{"pagedown", range}, Step{"home", 0}}) {
        ASSERT_TRUE(ok(std::string("key ") + st.key));
        ASSERT_TRUE(ok("wait 0.05"));
        EXPECT_FLOAT_EQ(s->offset(), st.offset) << st.key;
    }
    // A dialog above the page takes the arrows for its buttons; the page stays where it was.
    GS::Inst->OnDialogInfo("Alert", "Saved", "Close", nullptr);
    app_->advance(0.3);
    ASSERT_TRUE(ok("key down"));
    ASSERT_TRUE(ok("wait 0.05"));
    // The last step left the page at 0, so a Down that reached it would show as one line of
    // offset.
    EXPECT_FLOAT_EQ(s->offset(), 0);
}

// Enter moves the focus from email to subject and then to message. The email text is read at the
// end to show that the key only moved on and did not change what was typed.
TEST_F(Keys, EnterInTheFeedbackFormGoesOnFromFieldToField) {
    start(11);
    for (const char* line :
         {"wait 3.5", "press gcancel", "wait 0.6", "press setting", "wait 1.2", "press feedback",
          "wait 1.2", "type SettingUI/FeedBackScript/popup/email ana@example.org", "key return"})
        ASSERT_TRUE(ok(line)) << line;
    const std::string form = "SettingUI/FeedBackScript/popup/";
    EXPECT_EQ(state()["focus"], form + "subject");
    ASSERT_TRUE(ok("key return"));
    EXPECT_EQ(state()["focus"], form + "message");
    EXPECT_EQ(FeedBackScript::Inst->email->text(), "ana@example.org");
}

TEST_F(Keys, EnterQuitsFromTheQuitQuestionThroughTheQuitPath) {
    start(11);
    ok("wait 3.5");
    ok("press gcancel");
    ok("wait 0.6");
    // Reading this name back after the app is gone proves that quit saved it, as nothing else here
    // writes it.
    GS::Inst->profile().setUsername("Quit Path");  // saved only by the quit path
    ok("key escape");
    ok("wait 0.5");
    // Enter takes the question's default choice, which is to quit. This only sets the request; the
    // test then calls quit itself, as the running program would have to act on it.
    ok("key return");
    EXPECT_TRUE(app_->engine().quitRequested());
    app_->quit();
    app_.reset();
    EXPECT_EQ(prefs().getString("username"), "Quit Path");
}

// ---------------- the alerts ----------------

// The lobby in the keys' order: the first Tab starts at a game, not at the header's picture, and
// Down from the header reaches the play options before the bottom row.
TEST_F(Keys, TheLobbysFirstTabIsAGameAndDownFromTheHeaderReachesThePlayOptions) {
    start(11);
    ok("wait 3.5");
    ok("press gcancel");
    ok("wait 0.6");
    auto focusPath = [this] {
        Json f = run("state")["result"]["focus"];
        return f.is_string() ? f.get<std::string>() : std::string();
    };
    // No focus is set when the lobby opens, so the Tab that follows is truly the first.
    ASSERT_EQ(focusPath(), "");
    ok("key tab");
    EXPECT_EQ(focusPath(), "Play2");
    // Tabs round to the header's picture in at most 20 presses, without fixing how many controls
    // lie between.
    for (int i = 0; i < 20 && focusPath() != "Header/ProfilePicture"; ++i) ok("key tab");
    ASSERT_EQ(focusPath(), "Header/ProfilePicture");
    ok("key down");
    EXPECT_EQ(focusPath(), "Play2");
    ok("key down");
    // rfind with position 0 only tests the start of the path, so npos means that the focus has
    // left the play options.
    EXPECT_EQ(focusPath().rfind("Play", 0), std::string::npos) << "on to the bottom row";
}

// Three alerts are raised together, so the last one, the reward, is on top. Captions and roles are
// read by slot, the index into ButtonObjs, which says nothing about where a button stands: slot 1
// is on the right in the first alert and on the left in the second.
TEST_F(Keys, EachAlertsDismissButtonSaysWhatItDoesAndThePrimaryChoiceIsOnTheRight) {
    start(11);
    ok("wait 3.5");
    ok("press gcancel");
    ok("wait 0.6");
    Object& lobby = app_->engine().screenRoot();
    auto caption = [](AlertUI& a, int slot) {
        return a.ButtonObjs[size_t(slot)]->findChild("Label")->getComponent<TextView>()->text;
    };
    auto role = [](AlertUI& a, int slot) {
        return a.ButtonObjs[size_t(slot)]->getComponent<Button>()->keyRole;
    };
    AlertUI& leave =
        RaiseAlert(lobby, "Alert", "You will lose the game, Are you sure want to leave?", {1, 2});
    AlertUI& noKeys = RaiseAlert(lobby, "Alert", "You does not have key to join table.", {3, 1});
    AlertUI& reward = RaiseAlert(lobby, "Rewarded", "Congratulation!", {0});
    app_->advance(0.1);
    EXPECT_EQ(caption(leave, 1), "Stay");
    // Enter and Escape both press Stay, so no key pressed in haste can end the game.
    EXPECT_EQ(role(leave, 1), KeyRole::DefaultAndDismiss);
    EXPECT_EQ(role(leave, 2), KeyRole::None) << "Enter never leaves the game";
    EXPECT_EQ(leave.ButtonObjs[2]->getComponent<ImageView>()->sprite->name, "button_danger");
    // The choice Enter makes sits on the right in every alert, as in the game's dialogs.
    EXPECT_GT(leave.ButtonObjs[1]->localPosition().x, leave.ButtonObjs[2]->localPosition().x);
    EXPECT_EQ(caption(noKeys, 1), "Not Now");
    EXPECT_EQ(role(noKeys, 3), KeyRole::Default);
    EXPECT_GT(noKeys.ButtonObjs[3]->localPosition().x, noKeys.ButtonObjs[1]->localPosition().x);
    EXPECT_EQ(caption(reward, 0), "OK");
    // Enter presses the top alert's (the reward's) one button; the two below stay.
    ok("wait 0.5");
    ok("key return");
    ok("wait 0.5");
    std::vector<AlertUI*> open;
    lobby.getComponentsInChildren(open);
    // Had the key reached more than the top alert, fewer than two would be left. They are listed
    // in the order in which they were raised.
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0], &leave);
    EXPECT_EQ(open[1], &noKeys);
}

// Known names come back in lower case, with "Back" as another name for escape, and an empty string
// means refused. The match is on whole names: "esc" is not accepted as a short form, and "10" is
// not read as the digit 1.
TEST(ScriptKeys, TheDriverNamesEveryKeyOfTheGameAndRefusesOthers) {
    using mirel::ScriptDriver;
    for (const char* k : {"escape", "return",    "space", "tab", "shift+tab", "left",     "right",
                          "up",     "down",      "home",  "end", "pageup",    "pagedown", "f11",
                          "f12",    "backspace", "t",     "p",   "1",         "9"})
        EXPECT_EQ(ScriptDriver::keyName(k), k);
    EXPECT_EQ(ScriptDriver::keyName("Back"), "escape");
    EXPECT_EQ(ScriptDriver::keyName("ENTER"), "return");
    EXPECT_EQ(ScriptDriver::keyName("Shift+Tab"), "shift+tab");
    for (const char* k : {"", "esc", "f13", "ctrl+c", "10", "é"})
        EXPECT_EQ(ScriptDriver::keyName(k), "") << k;
}

}  // namespace
