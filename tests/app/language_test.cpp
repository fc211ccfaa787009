// The language of a run: headless English whatever the desktop or the store say, unless told
// (--lang); the setting that steps through the languages, changes every text on screen at once
// (the lobby beneath, the table's status line) and is remembered; a window following the
// desktop's language; the pages asked for, and shown offline, in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../scoped_env.h"
#include "../scripted_draws.h"
#include "app/app.h"
#include "app_fixture.h"
#include "lobby/dashboard_ui.h"
#include "platform/core/i18n.h"
#include "platform/core/prefs_store.h"
#include "platform/media/widgets.h"
#include "screens/setting_ui.h"
#include "screens/web_view_ui.h"
#include "state/gs.h"
#include "table/play_ui.h"

namespace {

using namespace platform;

class Language : public ::testing::Test {
protected:
    void TearDown() override {
        app_.reset();
        setLanguage("en");
    }
    void start(const std::string& lang, int table = 0) {
        app_.reset();
        app_ = mirel::testing::makeHeadlessApp(dir_.path, 3, table,
                                               mirel::testing::drawingFrom(draws_), lang);
        ASSERT_TRUE(app_);
        app_->advance(4);
    }
    const std::string& text(const std::string& path) {
        Object* o = app_->engine().findPath(path);
        static const std::string none = "(no such label)";
        if (!o || !o->getComponent<TextView>()) return none;
        return o->getComponent<TextView>()->text;
    }

    mirel::testing::ScratchDir dir_{"mirel-language"};
    mirel::testing::ScriptedDraws draws_;
    std::unique_ptr<mirel::App> app_;
};

TEST_F(Language, HeadlessSpeaksEnglishWhateverTheDesktopAndTheStoreSay) {
    mirel::testing::ScopedEnv lang("LANG", "ru_RU.UTF-8"), all("LC_ALL", ""),
        language("LANGUAGE", "de");
    start("");
    EXPECT_EQ(std::string(platform::language().code), "en");
    EXPECT_EQ(text("Dashboard/Commands/Label_setting"), "Settings");
    // Stored by an earlier run's setting: still English headless, unless asked to follow it.
    prefs().setString(kLanguagePref, "fr");
    prefs().save();
    start("");
    EXPECT_EQ(std::string(platform::language().code), "en");
    start("system");
    EXPECT_EQ(std::string(platform::language().code), "fr");
    EXPECT_EQ(text("Dashboard/Commands/Label_setting"), "Réglages");
    // No stored choice: "system" is the desktop's (LANGUAGE first, the locale not being C).
    prefs().deleteKey(kLanguagePref);
    prefs().save();
    start("system");
    EXPECT_EQ(std::string(platform::language().code), "de");
    start("uk");
    EXPECT_EQ(text("Dashboard/Commands/Label_setting"), "Налаштування");
}

TEST_F(Language, TheSettingChangesEveryTextAtOnceAndIsRemembered) {
    mirel::testing::ScopedEnv lang("LANG", "C"), all("LC_ALL", ""), language("LANGUAGE", "");
    start("", 2);
    ASSERT_EQ(app_->engine().currentScreen(), "Play");
    app_->advance(6);  // dealt, the first turn under way
    const std::string englishStatus = PlayUI::Inst->statusLine->text;
    ASSERT_FALSE(englishStatus.empty());
    GS::Inst->settingPrefeb()(*PlayUI::Inst->object().root());
    app_->advance(1);
    SettingUI& s = *SettingUI::Inst;
    EXPECT_EQ(s.languageName->text, "English");  // a headless run's own choice
    s.OnSettingBtnClick("langnext");
    EXPECT_EQ(languageChoice(), "ru");
    EXPECT_EQ(s.languageName->text, "Русский");
    // Everything on screen, before another frame: the settings, the table beneath, its buttons
    // and its status line (written from parts).
    EXPECT_EQ(text("Play/SettingUI/Popup/TitleBar/Title"), "Настройки");
    EXPECT_EQ(text("Play/SettingUI/Popup/Switches/Row_language/Label"), "Язык");
    EXPECT_EQ(text("Play/Table/TakeButton/Label"), "Взять");
    EXPECT_EQ(text("Play/Table/TrumpBadge/Label"), "Козырь");
    EXPECT_NE(PlayUI::Inst->statusLine->text, englishStatus);
    EXPECT_EQ(prefs().getString(kLanguagePref), "ru");

    // Back past the start: System (the desktop's, English under C), then the last language.
    s.OnSettingBtnClick("langprev");
    s.OnSettingBtnClick("langprev");
    EXPECT_EQ(languageChoice(), "");
    EXPECT_EQ(s.languageName->text, "System");
    EXPECT_EQ(text("Play/Table/TakeButton/Label"), "Take");
    EXPECT_EQ(PlayUI::Inst->statusLine->text, englishStatus);
    EXPECT_EQ(prefs().getString(kLanguagePref, "unset"), "");
    s.OnSettingBtnClick("langprev");
    EXPECT_EQ(languageChoice(), "tr");
    EXPECT_EQ(s.languageName->text, "Türkçe");
    EXPECT_EQ(text("Play/Table/TakeButton/Label"), "Al");
}

TEST_F(Language, PagesAreAskedForAndShownOfflineInTheLanguage) {
    start("de");
    const std::string url = GS::Inst->getGameRuleUrl();
    EXPECT_NE(url.find("&lang=de"), std::string::npos) << url;
    EXPECT_EQ(BackendClient::pageUrlInLanguage("http://h/home/privacy"),
              "http://h/home/privacy?lang=de");
    WebViewUI& w = MakeWebViewUI(DashboardUI::Inst->object(), app_->configDir() / "pages");
    const auto pages = app_->configDir() / "pages";
    EXPECT_EQ(w.shippedCopyFor(url), pages / "rules" / "mirel.de.html");
    EXPECT_EQ(w.shippedCopyFor("http://x/home/privacy?lang=de"), pages / "privacy.de.html");
    // English: the addresses as they always were, and the English copies.
    ASSERT_TRUE(setLanguage("en"));
    EXPECT_EQ(GS::Inst->getGameRuleUrl().find("lang="), std::string::npos);
    EXPECT_EQ(w.shippedCopyFor(url), pages / "rules" / "mirel.html");
    // A language without its own copy falls back to the English one.
    const auto englishOnly = dir_.path / "pages";
    std::filesystem::create_directories(englishOnly / "rules");
    std::ofstream(englishOnly / "rules" / "mirel.html") << "<p>rules</p>";
    ASSERT_TRUE(setLanguage("tr"));
    WebViewUI& bare = MakeWebViewUI(DashboardUI::Inst->object(), englishOnly);
    EXPECT_EQ(bare.shippedCopyFor(url), englishOnly / "rules" / "mirel.html");
}

}  // namespace
