// SettingUI: the settings pop-up over the lobby or the play screen. Four switches of the global
// state (sound effects, music, vibration, haptics) that take effect at once, and the robots'
// level (Classic / Strong, from the next game dealt), the four-colour deck and large cards (on the
// table at once), all saved with the rest of the settings when the app pauses or quits; the
// language (spoken at once on every screen, and stored at once); the version; and the ways to the
// feedback form, the more-games list, the privacy page, the game rules and the help pages.
#pragma once

#include <functional>
#include <string>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/media/popup_frame.h"
#include "platform/media/widgets.h"
#include "screens/draws.h"

// What the settings are made with (the app's template hands it over): the privacy page, where
// the closing advert roll's numbers come from (the help opened from here rolls from them too),
// and whether the play table is the current screen, which screens/ may not name.
struct SettingUISetup {
    std::string privacyPolicyUrl;  // the maker's privacy page (its path is "/home/privacy")
    Draws& draws;
    std::function<bool()> tableOpen;  // empty: never on the table
};

class SettingUI : public platform::Component {
public:
    static SettingUI* Inst;
    explicit SettingUI(SettingUISetup setup);
    ~SettingUI() override;

    platform::Object* closeBtn = nullptr;
    platform::FadeGroup* settingUI = nullptr;
    platform::Object* Popup = nullptr;
    platform::Object* SoundOnOff = nullptr;
    platform::Object* VibrateOnOff = nullptr;
    platform::Object* HapticOnOff = nullptr;
    platform::Object* musicOnOff = nullptr;
    // The robots' switch: the highlight under "Classic" and the one under "Strong".
    platform::Object* RobotsClassic = nullptr;
    platform::Object* RobotsStrong = nullptr;
    // The "on" markers of the deck and card-size switches.
    platform::Object* FourColourOnOff = nullptr;
    platform::Object* LargeCardsOnOff = nullptr;
    platform::TextView* versionNumber = nullptr;
    // The language chosen, in its own name ("System" while the desktop's is followed).
    platform::TextView* languageName = nullptr;
    // The maker's privacy page (configuration; its path is "/home/privacy").
    std::string privacyPolicyUrl;
    // The pop-up's part of the driver's `state` ("settingsScreen").
    platform::Json stateJson() const;

    void OnSettingBtnClick(const std::string& str);
    void onCloseScreen();
    void CloseScreen();
    void ValueUpdateAlpha(float val) {
        if (settingUI) settingUI->alpha = val;
    }
    void onAnimCompleted();
    // "Version 1.0.0" in the player's language.
    static std::string versionText();
    void showLanguage();

    void start() override;
    std::string_view typeName() const override { return "SettingUI"; }

private:
    platform::PopupMotion motion();
    void showMarkers();
    // The next (1) or previous (-1) language choice: spoken at once everywhere, and stored.
    void chooseLanguage(int step);
    bool onTable() const { return tableOpen_ && tableOpen_(); }
    Draws& draws_;
    std::function<bool()> tableOpen_;
    bool closing_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<SettingUI> inst_{this};
};

// The preference key of the language chosen: a language's code, or "" (absent) for the
// desktop's.
inline constexpr const char* kLanguagePref = "language";

// The settings template: the pop-up as the last child of `parent`.
SettingUI& MakeSettingUI(platform::Object& parent, SettingUISetup setup);
