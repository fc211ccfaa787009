// Every screen and pop-up in every shipped language: each text shows whole (shrunk if need be,
// never cut to an ellipsis) inside its rectangle, and the rectangle inside the canvas. The whole
// game is walked through in each language, from the splash to the result, with each pop-up
// opened over the lobby and the table; the status line is tried with every sentence it can say,
// and the alerts, dialogs and toasts with their longest texts. Each state is also drawn off
// screen, as a screenshot would be.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../scripted_draws.h"
#include "app/app.h"
#include "app_fixture.h"
#include "engine/distribut_ui.h"
#include "engine/house_rules.h"
#include "engine/s_player.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/desktop/consent.h"
#include "platform/media/overlay.h"
#include "platform/media/widgets.h"
#include "screens/alert_ui.h"
#include "screens/help_ui.h"
#include "screens/house_rules_ui.h"
#include "screens/leaderboard_view.h"
#include "screens/setting_ui.h"
#include "state/gs.h"
#include "table/play_ui.h"
#include "table/robot_move.h"
#include "table/win_ui.h"

namespace {

using namespace platform;

// The longest names the game itself gives (a guest's default) and a long robot's name.
constexpr const char* kLongName = "Konstantina";

class LanguageFit : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 11, 0,
                                               mirel::testing::drawingFrom(draws_), GetParam());
        ASSERT_TRUE(app_);
        ASSERT_EQ(language().code, GetParam());
    }
    void TearDown() override { app_.reset(); }

    // Every text now on screen: shown whole, within its rectangle and the canvas.
    void check(const std::string& where) {
        ++checks_;
        // MIREL_FIT_SHOTS=DIR keeps every picture, DIR/<language>/<nn> <state>.png, for a
        // translator to read the translation where it is shown (docs/translating.md).
        std::filesystem::path file = dir_.path / "shot.png";
        if (const char* keep = std::getenv("MIREL_FIT_SHOTS")) {
            file = std::filesystem::path(keep) / GetParam();
            std::filesystem::create_directories(file);
            char n[8];
            std::snprintf(n, sizeof n, "%02d ", checks_);
            file /= n + where + ".png";
        }
        std::string shot;
        EXPECT_TRUE(app_->screenshot(file.string(), &shot)) << shot;
        Engine& e = app_->engine();
        for (Object* root : {&e.screenRoot(), &e.persistentRoot(), &e.overlayRoot()}) {
            std::vector<TextView*> texts;
            root->getComponentsInChildren<TextView>(texts, false);
            for (TextView* t : texts) checkOne(where, *t);
        }
    }
    void checkOne(const std::string& where, TextView& t) {
        if (t.text.empty() || t.keepEnd || !t.object().activeInHierarchy()) return;
        // A web page lays out and wraps its own text; a strip behind a mask (the help's pages)
        // shows only what lies in the window, and the rest scrolls in.
        bool masked = false;
        for (const Object* o = t.object().parent(); o; o = o->parent()) {
            if (o->name() == "PageView") return;
            masked = masked || o->getComponent<Mask>();
        }
        const TextView::Layout l = t.layout();
        const Rect r = t.object().localRect();
        const Rect s = t.object().screenRect();
        std::ostringstream what;
        what << GetParam() << " / " << where << " / " << t.object().path() << ": \"" << t.text
             << "\" (" << l.extent.x << "x" << l.extent.y << " at " << l.size << " px in " << r.w
             << "x" << r.h << ")";
        EXPECT_EQ(l.shown, t.text) << "cut: " << what.str() << " shown \"" << l.shown << "\"";
        EXPECT_LE(l.extent.x, r.w + 0.5f) << "too wide: " << what.str();
        // Wrapped lines break between words, never inside one.
        if (t.style.wrapWidth != 0) {
            TextStyle one = t.style;
            one.size = l.size;
            one.wrapWidth = 0;
            EXPECT_LE(widestWord(one, t.text), t.style.wrapWidth < 0 ? r.w : t.style.wrapWidth)
                << "a word broken across lines: " << what.str();
        }
        EXPECT_LE(l.extent.y, r.h + 0.5f) << "too tall: " << what.str();
        EXPECT_TRUE(masked || (s.x >= -0.5f && s.y >= -0.5f && s.x + s.w <= kCanvasWidth + 0.5f &&
                               s.y + s.h <= kCanvasHeight + 0.5f))
            << "off the canvas: " << what.str();
    }
    // The label tried with each text in turn, as if it said it.
    void checkSaying(const std::string& where, TextView& t, const std::vector<std::string>& texts) {
        const std::string kept = t.text;
        for (const std::string& s : texts) {
            t.text = s;
            checkOne(where, t);
        }
        t.text = kept;
    }
    // The topmost active interactable button with this command word, pressed.
    bool press(const std::string& word) {
        Engine& e = app_->engine();
        for (Object* root : {&e.overlayRoot(), &e.persistentRoot(), &e.screenRoot()}) {
            std::vector<Button*> buttons;
            root->getComponentsInChildren<Button>(buttons, false);
            for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
                if ((*it)->command == word && (*it)->isInteractable()) {
                    (*it)->press();
                    return true;
                }
        }
        return false;
    }
    Object& lobby() { return DashboardUI::Inst->object(); }
    // Opens a pop-up, looks at it once it has grown, and destroys it.
    void popUp(const std::string& where, const std::function<Object&()>& open) {
        Object& o = open();
        app_->advance(1.0);
        check(where);
        destroy(&o);
        app_->advance(0.1);
    }

    mirel::testing::ScratchDir dir_{"mirel-fit-" + GetParam()};
    mirel::testing::ScriptedDraws draws_;
    std::unique_ptr<mirel::App> app_;
    int checks_ = 0;
};

TEST_P(LanguageFit, EveryScreenAndPopUpShowsItsTextsWhole) {
    app_->advance(0.5);
    check("splash");

    // The consent form, as a region that asks for it shows it.
    auto consent = ConsentService::create(app_->engine(), ConsentSettings());
    consent->requestConsentInfoUpdate({}, [consent](const std::optional<FormError>&) {
        consent->loadForm([](std::shared_ptr<ConsentForm> form, const std::optional<FormError>&) {
            if (form) form->show(nullptr);
        });
    });
    app_->advance(1.0);
    check("consent form");
    ASSERT_TRUE(press("decline"));

    app_->advance(4);
    ASSERT_EQ(app_->engine().currentScreen(), "Dashboard");
    check("lobby on arrival");  // the start-up advert and the sign-in invitation, if up
    app_->advance(2.5);
    press("close");
    app_->advance(0.6);
    press("gcancel");
    app_->advance(0.6);
    GS::Inst->profile().setUsername(kLongName);
    DashboardUI::Inst->SetuserDetail();
    check("lobby");

    GS& gs = *GS::Inst;
    popUp("settings", [&]() -> Object& { return gs.settingPrefeb()(lobby()); });
    popUp("profile", [&]() -> Object& { return gs.profilePrefeb()(lobby()); });
    popUp("profile picture", [&]() -> Object& {
        Object& o = gs.profilePrefeb()(lobby());
        app_->advance(1.0);
        press("editpicture");
        return o;
    });
    popUp("free keys", [&]() -> Object& { return gs.FreeChips()(lobby()); });
    popUp("feedback", [&]() -> Object& { return gs.FeedBackPrefeb()(lobby()); });
    popUp("rate us", [&]() -> Object& { return gs.rateUsPrefeb()(lobby()); });
    popUp("more games", [&]() -> Object& { return gs.moregameUI()(lobby()); });
    popUp("help", [&]() -> Object& { return MakeHelpUI(lobby(), app_->draws()).object(); });
    popUp("house rules", [&]() -> Object& { return MakeHouseRulesUI(lobby(), nullptr).object(); });
    popUp("rules page", [&]() -> Object& {
        Object& o = gs.rulePrefeb()(lobby());
        if (auto* web = o.getComponent<WebPage>()) web->init(tr("GAME RULES"), gs.getGameRuleUrl());
        return o;
    });
    popUp("sign-in prompt",
          [&]() -> Object& { return OpenGamesSignInPrompt(lobby(), kLongName).object(); });
    popUp("leaderboard", [&]() -> Object& {
        LeaderboardView& v = OpenLeaderboardView(lobby(), "board", "me");
        v.status = "shown";
        for (int i = 0; i < LeaderboardView::kRows; ++i)
            v.data.top.push_back(
                {i + 1, i == 2 ? "me" : "p" + std::to_string(i), kLongName, 1234567});
        v.data.me = GamesTopEntry{3, "me", kLongName, 1234567};
        v.fill();
        return v.object();
    });
    popUp("leaderboard, no score", [&]() -> Object& {
        LeaderboardView& v = OpenLeaderboardView(lobby(), "board", "me");
        v.status = "failed";
        v.error = tr("The games service cannot be reached. Check your connection and try again.");
        v.fill();
        return v.object();
    });
    // The lobby's alerts, each with its longest message.
    struct Alert {
        const char* title;
        const char* message;
        std::vector<int> slots;
    };
    const Alert alerts[] = {
        {"Leaderboard",
         "Sign in to the Mirel games service to safeguard your progress of game data",
         {5, 6}},
        {"Oops!", "You have lost keys, Now get free keys by watch reward video.", {3, 1}},
        {"Alert", "You will lose the game, Are you sure want to leave?", {1, 2}},
        {"Alert", "Your valuable feedback successfully submitted, Thank you", {0}},
    };
    for (const Alert& a : alerts)
        popUp(std::string("alert ") + a.title, [&]() -> Object& {
            AlertUI& ui = RaiseAlert(lobby(), tr(a.title), tr(a.message), {});
            for (int s : a.slots) ui.ButtonObjs[size_t(s)]->setActive(true);
            return ui.object();
        });
    popUp("reward alert", [&]() -> Object& {
        return RaiseAlert(lobby(), tr("Rewarded"), DashboardUI::rewardMessage(400), {0}).object();
    });
    // The platform's dialogs: the longest message, and the two-button question.
    Overlay& overlay = *Overlay::Inst;
    overlay.showDialog(
        tr("Progress not saved"),
        tr("Your progress could not be saved. The device may be full, or the game may not be "
           "allowed to write its files. What you win, spend or change now will be lost when "
           "the game closes."),
        {tr("OK")}, nullptr);
    app_->advance(0.5);
    check("dialog");
    ASSERT_TRUE(press("ok"));
    gs.OnDialogConfirm(tr("Quit Mirel"),
                       tr("Leave the game for now? Your keys and statistics are kept."), tr("Quit"),
                       tr("Stay"), nullptr, nullptr);
    app_->advance(0.5);
    check("question");
    ASSERT_TRUE(press("cancel"));
    // The longest toasts.
    for (const char* toast :
         {"We are preparing reward based video ads for you, Please try again later.",
          "That file could not be used as a picture. Please choose a PNG or JPEG image.",
          "The games service could not confirm your player. Try again later."}) {
        overlay.showToast(tr(toast));
        app_->advance(0.3);
        check("toast");
        app_->advance(4);
    }

    // A whole game at the table of four, looked at on each of the user's turns.
    ASSERT_TRUE(press("play4"));
    app_->advance(3);
    ASSERT_EQ(app_->engine().currentScreen(), "Play");
    app_->advance(0.5);
    check("deal");
    RobotMove chooser;
    bool sawTurn = false;
    for (int step = 0; step < 2000 && !(WinUI::Inst && WinUI::Inst->isOpen); ++step) {
        if (PlayUI::Inst->isMyTurn && !sawTurn) {
            sawTurn = true;
            check("the user's turn");
        }
        if (PlayUI::Inst->isMyTurn) mirel::testing::playSeat0ByTheRule(chooser);
        app_->advance(0.25);
    }
    ASSERT_TRUE(WinUI::Inst && WinUI::Inst->isOpen);
    app_->advance(1.5);
    check("result");

    // Every sentence of the status line, with a long name and the widest card.
    TextView& status = *PlayUI::Inst->statusLine;
    std::vector<std::string> sentences;
    const Msg kSentences[] = {N_("Dealing the cards"),
                              N_("Your attack"),
                              N_("{name} attacks"),
                              N_("All beaten: the cards go to the discard"),
                              N_("You take the cards"),
                              N_("{name} takes the cards"),
                              N_("{name} takes: throw in more or pass"),
                              N_("{name} throws in: you take"),
                              N_("{name} throws in: {defender} takes"),
                              N_("{name} must beat the {card} or take"),
                              N_("Beat the {card} or take"),
                              N_("Beat the {card}, pass it on or take"),
                              N_("Add a card of a rank on the table, or pass"),
                              N_("{name} may add a card or pass")};
    for (Msg m : kSentences)
        sentences.push_back(
            fill(tr(m), {{"name", kLongName}, {"defender", kLongName}, {"card", "10\u2666"}}));
    checkSaying("status line", status, sentences);
    // The seats' role and place labels, and the house rules label with every rule.
    for (SPlayer* p : PlayUI::Inst->_players) {
        if (p->StatusText) checkSaying("role", *p->StatusText, {tr("ATTACK"), tr("DEFENCE")});
        if (p->outText)
            checkSaying("out", *p->outText,
                        {fill(tr("OUT \u00b7 {place}"), {{"place", tr(NC_("place", "4th"))}})});
    }
    Rules all;
    all.passingOn = all.everyoneAdds = all.handLimit = true;
    checkSaying("house rules label", *PlayUI::Inst->rulesLabel,
                {fill(tr("House rules: {rules}"), {{"rules", rulesLabel(all)}})});

    // The settings and the leave alert over the table.
    popUp("settings on the table",
          [&]() -> Object& { return gs.settingPrefeb()(*PlayUI::Inst->object().root()); });
    ASSERT_TRUE(press("continue"));
    app_->advance(3);
    ASSERT_TRUE(press("back"));
    app_->advance(1);
    check("leave alert");
    EXPECT_GT(checks_, 30);
}

std::vector<std::string> everyLanguage() {
    std::vector<std::string> out;
    for (const Language& l : languages()) out.emplace_back(l.code);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFit, ::testing::ValuesIn(everyLanguage()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
