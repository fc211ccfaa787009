// The settings pop-up: controller and template.
#include "screens/setting_ui.h"
#include "screens/popup_frame.h"

#include <utility>

#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/core/tween.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/resources.h"
#include "screens/close_advert.h"
#include "screens/help_ui.h"
#include "screens/house_rules_ui.h"
#include "screens/web_view_ui.h"
#include "state/gs.h"

using namespace platform;

// Shows and changes the game's settings, and opens the help, rules, feedback and other pages from
// one pop-up. MakeSettingUI builds the tree, and each button sends a word to OnSettingBtnClick,
// which changes the setting in GS, applies its effect and updates the markers. The language takes
// its own path through chooseLanguage, which stores the choice itself. The markers and labels are
// pointers into the built tree, so the template must fill them before start() shows the current
// values. Closing goes from onCloseScreen through closePopup to CloseScreen, which deals with the
// adverts and destroys the object.
SettingUI* SettingUI::Inst = nullptr;

SettingUI::SettingUI(SettingUISetup setup)
    : privacyPolicyUrl(std::move(setup.privacyPolicyUrl)),
      draws_(setup.draws),
      tableOpen_(std::move(setup.tableOpen)) {}
SettingUI::~SettingUI() = default;

void SettingUI::start() {
    if (versionNumber) versionNumber->say(versionText);
    showLanguage();
    // The counterpart is in CloseScreen, which passes true when the play table is the current
    // screen.
    CloseAdvert::Banner("settings", false);
    openPopup(object(), motion(), [this] { onAnimCompleted(); });
    showMarkers();
}

// Copies the settings onto the markers without changing any setting, so it can be called again
// after a change. The two robot markers are tested against the same level, so at most one of them
// is lit.
void SettingUI::showMarkers() {
    GS* gs = GS::Inst;
    if (!gs) return;
    if (SoundOnOff) SoundOnOff->setActive(gs->isSoundOn());
    if (VibrateOnOff) VibrateOnOff->setActive(gs->isVibrateOn());
    if (HapticOnOff) HapticOnOff->setActive(gs->isHaptic());
    if (musicOnOff) musicOnOff->setActive(gs->isMusic());
    if (RobotsClassic) RobotsClassic->setActive(gs->settings().robotLevel() == RobotLevel::Classic);
    if (RobotsStrong) RobotsStrong->setActive(gs->settings().robotLevel() == RobotLevel::Strong);
    if (FourColourOnOff) FourColourOnOff->setActive(gs->settings().isFourColourDeck());
    if (LargeCardsOnOff) LargeCardsOnOff->setActive(gs->settings().isLargeCards());
}

// Reports what the pop-up shows, not what GS holds: a switch is true when its marker is active,
// and a marker that was not built reads as false.
Json SettingUI::stateJson() const {
    auto shown = [](const Object* m) { return m && m->activeSelf(); };
    return {{"SoundOnOff", shown(SoundOnOff)},
            {"musicOnOff", shown(musicOnOff)},
            {"VibrateOnOff", shown(VibrateOnOff)},
            {"HapticOnOff", shown(HapticOnOff)},
            {"RobotsClassic", shown(RobotsClassic)},
            {"RobotsStrong", shown(RobotsStrong)},
            {"FourColourOnOff", shown(FourColourOnOff)},
            {"LargeCardsOnOff", shown(LargeCardsOnOff)},
            {"versionNumber", versionNumber ? versionNumber->text : ""},
            {"language", languageChoice()},
            {"languageName", languageName ? languageName->text : ""},
            {"privacyPolicyUrl", privacyPolicyUrl}};
}

void SettingUI::onAnimCompleted() {
    // The opening motion can end after a close has begun; the close button is then left alone.
    if (!closing_) popCloseButton(closeBtn);
}

// The words must match those bound in MakeSettingUI; an unknown word plays the click sound and
// does nothing more. Without GS no word is handled, "close" included.
void SettingUI::OnSettingBtnClick(const std::string& str) {
    GS* gs = GS::Inst;
    if (!gs) return;
    // Under the sound setting as it was before this click.
    gs->PlaySFX(0);
    if (str == "sound") {
        gs->settings().setSoundOn(!gs->isSoundOn());
        // Read back from GS after the change, so the marker shows the stored value rather than the
        // one asked for.
        if (SoundOnOff) SoundOnOff->setActive(gs->isSoundOn());
        // Muting is the reverse of the setting: turning sound on passes false here.
        gs->sounds().muteEffects(!gs->isSoundOn());
    } else if (str == "music") {
        gs->settings().setMusic(!gs->isMusic());
        if (musicOnOff) musicOnOff->setActive(gs->isMusic());
        // Heard at once on every screen: on the lobby too, a switch that only took effect at the
        // next visit would read as broken.
        gs->setBgMute(!gs->isMusic());
        // Switching on lifts the mute first and then starts the music; switching off just mutes
        // it.
        if (gs->isMusic()) gs->startMusic();
    } else if (str == "vibrate") {
        gs->settings().setVibrateOn(!gs->isVibrateOn());
        if (VibrateOnOff) VibrateOnOff->setActive(gs->isVibrateOn());
        if (gs->isVibrateOn()) vibrate();  // a sample of what the user's turn will feel like
    } else if (str == "haptic") {
        gs->settings().setHaptic(!gs->isHaptic());
        if (HapticOnOff) HapticOnOff->setActive(gs->isHaptic());
        if (gs->isHaptic()) hapticImpulse();
    } else if (str == "robots") {
        // Strong turns to Classic, and any other level turns to Strong, so one button serves both
        // choices whichever half is tapped.
        gs->settings().setRobotLevel(gs->settings().robotLevel() == RobotLevel::Strong
                                         ? RobotLevel::Classic
                                         : RobotLevel::Strong);
        showMarkers();
        // A game keeps the robots it was dealt with; say so rather than seem to do nothing.
        if (onTable())
            gs->ShowToastMsg(gs->settings().robotLevel() == RobotLevel::Strong
                                 ? tr("Strong robots from the next game")
                                 : tr("Classic robots from the next game"),
                             2);
    } else if (str == "fourcolour") {
        gs->settings().setFourColourDeck(!gs->settings().isFourColourDeck());
        // applyDeck runs after the setting has changed and before the event below, so listeners
        // that redraw their cards find the new deck in place.
        if (!gs->applyDeck()) gs->ShowToastMsg(tr("The four-colour deck is not installed"), 2);
        showMarkers();
        // Only faces change, so the cards on the table turn over to the new deck at once.
        gs->OnCardLookChanged().invoke();
    } else if (str == "largecards") {
        gs->settings().setLargeCards(!gs->settings().isLargeCards());
        showMarkers();
        // No deck has to be applied for the card size; listeners to the event just draw again
        // under the new setting.
        gs->OnCardLookChanged().invoke();
    } else if (str == "feedback") {
        // The form gets this pop-up's object as its parent, as do the other pages opened from
        // here, so it comes up over the settings.
        if (gs->FeedBackPrefeb()) gs->FeedBackPrefeb()(object());
    } else if (str == "moregames") {
        gs->OpenMoreGames(object());
    } else if (str == "privacy" || str == "rules") {
        // Both words share one page pop-up and differ in title and address. The privacy address is
        // first turned into its form for the current language, while GS supplies the rules
        // address. A template without a WebViewUI component is left without a page to load.
        if (gs->rulePrefeb())
            if (auto* web = gs->rulePrefeb()(object()).getComponent<WebViewUI>())
                web->init(str == "privacy" ? tr("Privacy Policy") : tr("Game Rules"),
                          str == "privacy" ? gs->backend().pageUrlInLanguage(privacyPolicyUrl)
                                           : gs->getGameRuleUrl());
    } else if (str == "help") {
        MakeHelpUI(object(), draws_);
    } else if (str == "houserules") {
        MakeHouseRulesUI(object(), tableOpen_);
    } else if (str == "langnext" || str == "langprev") {
        chooseLanguage(str == "langnext" ? 1 : -1);
    } else if (str == "close") {
        onCloseScreen();
    }
}

// Static, so it can be handed to say() as a plain function from both the template and start().
// With the app version 1.0.0 the English text reads "Version 1.0.0".
std::string SettingUI::versionText() {
    return fill(tr("Version {version}"), {{"version", appVersion()}});
}

void SettingUI::showLanguage() {
    if (!languageName) return;
    // The label gets a function instead of a text, so it looks the choice up afresh whenever it
    // speaks again. An empty choice and a code that findLanguage does not know both read as
    // "System".
    languageName->say([] {
        const std::string& choice = languageChoice();
        const Language* l = findLanguage(choice);
        // TRANSLATORS: the language setting when it follows the desktop's language.
        return choice.empty() || !l ? std::string(tr("System")) : std::string(l->name);
    });
}

void SettingUI::chooseLanguage(int step) {
    // System first, then every language in its own name; the ends wrap round.
    const auto all = languages();
    // One place more than there are languages: place 0 is System and place i + 1 is all[i]. A
    // stored code that matches no language leaves `at` at 0, so stepping starts from System.
    const int count = int(all.size()) + 1;
    int at = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].code == languageChoice()) at = int(i) + 1;
    // In C++ the remainder keeps the sign, hence the added count. With three languages count is 4:
    // a step of -1 from 0 gives -1, then 3, the last language; a step of 1 from 3 gives 4, then 0,
    // System.
    at = ((at + step) % count + count) % count;
    const std::string choice = at == 0 ? std::string() : std::string(all[size_t(at - 1)].code);
    // Every label on screen says itself again in the new language before the next frame.
    setLanguage(choice);
    // System is stored as an empty string. The save follows at once, so the choice does not wait
    // for the app to pause or quit as the switches do.
    prefs().setString(kLanguagePref, choice);
    prefs().save();
    showLanguage();
}

void SettingUI::onCloseScreen() {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // Further clicks during the closing motion make a sound but do not start it again, so the
    // advert roll in CloseScreen happens once.
    if (closing_) return;
    closing_ = true;
    closePopup(object(), motion(), [this] { CloseScreen(); });
}

// Opening and closing share this description, so both move the same panel and button and fade
// through the same alpha.
PopupMotion SettingUI::motion() {
    return {Popup, closeBtn, [this](float v) { ValueUpdateAlpha(v); }};
}

void SettingUI::CloseScreen() {
    // Without a tableOpen function onTable() is false, and the banner call is left out.
    if (onTable()) CloseAdvert::Banner("settings", true);
    CloseAdvert::Roll(draws_, "settings");
    // Last, because the two steps above still use this component's members.
    destroy(gameObject());
}

// ---------------- template ----------------

SettingUI& MakeSettingUI(Object& parent, SettingUISetup setup) {
    const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
    Object& o = parent.createChild("SettingUI");
    auto& fade = addModalBackdrop(o);
    // The setup is moved into the component here; read nothing from it after this line.
    auto& ui = o.addComponent<SettingUI>(std::move(setup));
    ui.settingUI = &fade;
    Ref<SettingUI> ref(&ui);
    // Each handler holds its own copy of the word and of the Ref, since both outlive this
    // function's locals. The Ref is tested before use in case the component has gone by the time
    // of a click.
    auto bind = [ref](Button& b, const std::string& word) {
        b.onClick.push_back([ref, word] {
            if (ref) ref->OnSettingBtnClick(word);
        });
    };

    auto [panel, close] = addPopupWindow(o, {860, 690}, N_("Settings"), {.height = 72});
    ui.Popup = &panel;
    bind(close, "close");
    ui.closeBtn = &close.object();

    // The on/off switches, two by two: icon, name, switch with its "on" marker above the "off"
    // art. The deck and card-size pair last: they change how the table looks, not the sound.
    struct Switch {
        // Serves three ends: part of the object names, the button's own word, and the string
        // OnSettingBtnClick compares. Change it here and there together.
        const char* word;
        const char* icon;
        Msg label;
        // Points at the SettingUI field to fill, so the loop can store each marker it creates
        // where showMarkers looks for it.
        Object** marker;
        const char* markerName;
    };
    const Switch switches[] = {
        {"sound", "UI/icon_sound", N_("Sound Effects"), &ui.SoundOnOff, "SoundOnOff"},
        {"music", "UI/icon_music", N_("Music"), &ui.musicOnOff, "musicOnOff"},
        {"vibrate", "UI/icon_vibrate", N_("Vibration"), &ui.VibrateOnOff, "VibrateOnOff"},
        {"haptic", "UI/icon_haptic", N_("Haptics"), &ui.HapticOnOff, "HapticOnOff"},
        {"fourcolour", "UI/icon_deck", N_("Four-colour deck"), &ui.FourColourOnOff,
         "FourColourOnOff"},
        {"largecards", "UI/icon_cards", N_("Large cards"), &ui.LargeCardsOnOff, "LargeCardsOnOff"}};
    // Five rows of 74 a step of 82 apart: three of switches, the robots, the language.
    Object& rows = panel.createChild("Switches");
    // The height is four steps of 82 plus one row of 74, which makes 402. A new row needs this
    // height and the places below worked out again.
    rows.setSize(800, 402);
    rows.setLocalPosition(0, 62);
    for (size_t i = 0; i < std::size(switches); ++i) {
        const Switch& s = switches[i];
        // Even entries go left and odd ones right. A row 380 wide at 205 spans 15 to 395, so a
        // pair covers 790 with a gap of 30, the same width as the robots and language rows.
        float x = i % 2 == 0 ? -205.f : 205.f;
        // The whole-number division gives both entries of a pair one height: 0 and 1 sit at 164, 2
        // and 3 at 82, 4 and 5 at 0. The robots and language rows carry on at -82 and -164.
        float y = 164.f - 82.f * float(i / 2);
        Object& row = rows.createChild(std::string("Row_") + s.word);
        row.setSize(380, 74);
        row.setLocalPosition(x, y);
        row.addComponent<ImageView>(resources().sprite("UI/nameplate")).sliceBorder = 20;
        // Light on the dark row, as its name is: both read at 4.5:1 and more.
        addImage(row, "Icon", resources().sprite(s.icon), {-150, 0}, {52, 52}).raycastTarget =
            false;
        addText(row, "Label", s.label,
                {.size = 22, .bold = true, .color = Color::white(), .outline = true}, {-20, 0},
                {200, 40})
            .shrinkToFit = true;
        auto& sw = addButton(row, std::string("Switch_") + s.word, s.word, resources().sprite("UI/switch_off"), {130, 0},
                             {96, 51});
        bind(sw, s.word);
        // A child of the switch and the same size as it, so the "on" art covers the "off" art
        // while active; hiding it is all it takes to show "off".
        Object& marker = sw.object().createChild(s.markerName);
        marker.setSize(96, 51);
        // Not a target for taps, or the marker would take the click meant for the switch beneath
        // it.
        marker.addComponent<ImageView>(resources().sprite("UI/switch_on")).raycastTarget = false;
        *s.marker = &marker;
    }

    // The robots' level across the full width: one switch with both choices written on it, the
    // chosen one lit.
    Object& robots = rows.createChild("Row_robots");
    robots.setSize(790, 74);
    robots.setLocalPosition(0, -82);
    robots.addComponent<ImageView>(resources().sprite("UI/nameplate")).sliceBorder = 20;
    addImage(robots, "Icon", resources().sprite("UI/icon_seat"), {-355, 0}, {52, 52})
        .raycastTarget = false;
    addText(robots, "Label", N_("Robots"),
            {.size = 22, .bold = true, .color = Color::white(), .outline = true}, {-215, 0},
            {200, 40})
        .shrinkToFit = true;
    // The whole track is a single button, so a tap on the choice already lit also changes the
    // level.
    auto& level = addButton(robots, "Switch_robots", "robots", resources().sprite("UI/nameplate"), {205, 0},
                            {340, 56}, "", {}, 20);
    if (auto* track = level.object().getComponent<ImageView>()) track->color = Color{0.17f, 0.17f, 0.17f, 0.55f};
    bind(level, "robots");
    const char* choices[] = {"Classic", "Strong"};
    const Msg captions[] = {NC_("robots", "Classic"), NC_("robots", "Strong")};
    // In the same order as choices and captions above; the loop pairs all three by index.
    Object** markers[] = {&ui.RobotsClassic, &ui.RobotsStrong};
    for (int i = 0; i < 2; ++i) {
        // The light caption on the track, hidden under the lit one while that choice is on.
        const float x = i == 0 ? -84.f : 84.f;
        addText(level.object(), std::string("Label_") + choices[i], captions[i],
                {.size = 20,
                 .bold = true,
                 .color = Color::rgba8(0xf7, 0xf3, 0xea),
                 .align = kAlignCentre},
                {x, 0}, {160, 40})
            .shrinkToFit = true;
        // At -84 and 84, each 164 wide, the two highlights span 2 to 166 on either side: 4 apart,
        // and 4 inside the ends of the 340 track.
        auto& lit = addImage(level.object(), std::string("Robots") + choices[i], resources().sprite("UI/button_primary"),
                             {x, 0}, {164, 48});
        lit.sliceBorder = 22;
        lit.raycastTarget = false;
        *markers[i] = &lit.object();
        // A child of the highlight, so the dark caption appears and disappears with it and needs
        // no handling in showMarkers.
        addText(lit.object(), "Label", captions[i],
                {.size = 20, .bold = true, .color = kCharcoal, .align = kAlignCentre}, {0, 0},
                {160, 40})
            .shrinkToFit = true;
    }

    // The language across the full width: its name between the arrows that step through the
    // choices (the system's language, then each language in its own name).
    Object& lang = rows.createChild("Row_language");
    lang.setSize(790, 74);
    lang.setLocalPosition(0, -164);
    lang.addComponent<ImageView>(resources().sprite("UI/nameplate")).sliceBorder = 20;
    addImage(lang, "Icon", resources().sprite("UI/icon_language"), {-355, 0}, {52, 52})
        .raycastTarget = false;
    addText(lang, "Label", N_("Language"),
            {.size = 22, .bold = true, .color = Color::white(), .outline = true}, {-215, 0},
            {200, 40})
        .shrinkToFit = true;
    Object& chooser = lang.createChild("Chooser");
    chooser.setSize(340, 56);
    chooser.setLocalPosition(205, 0);
    chooser
        .addComponent<ImageView>(resources().sprite("UI/nameplate"),
                                 Color{0.17f, 0.17f, 0.17f, 0.55f})
        .sliceBorder = 20;
    const TextStyle arrow{.size = 24, .bold = true, .color = kCharcoal};
    auto& prev = addButton(chooser, "Prev", "langprev", resources().sprite("UI/button_primary"),
                           {-142, 0}, {48, 48}, "◀", arrow, 22);
    auto& next = addButton(chooser, "Next", "langnext", resources().sprite("UI/button_primary"),
                           {142, 0}, {48, 48}, "▶", arrow, 22);
    bind(prev, "langprev");
    bind(next, "langnext");
    // Created empty and filled by showLanguage, which does nothing until this pointer is set. The
    // arrows' inner edges lie at 118 on either side, so a name 228 wide keeps 4 clear of each.
    ui.languageName = &addText(
        chooser, "Name", std::string(),
        {.size = 22, .bold = true, .color = Color::rgba8(0xf7, 0xf3, 0xea), .align = kAlignCentre},
        {0, 0}, {228, 40});
    ui.languageName->shrinkToFit = true;
    ui.showLanguage();

    // The ways out to the other pages.
    struct Link {
        const char* word;
        const char* icon;
        Msg label;
    };
    const Link links[] = {{"help", "UI/icon_help", N_("How to Play")},
                          {"rules", "UI/icon_rules", N_("Game Rules")},
                          {"houserules", "UI/icon_cards", N_("House Rules")},
                          {"feedback", "UI/icon_feedback", N_("Feedback")},
                          {"moregames", "UI/icon_moregames", N_("More Games")},
                          {"privacy", "UI/icon_privacy", N_("Privacy Policy")}};
    Object& more = panel.createChild("Links");
    more.setSize(800, 150);
    more.setLocalPosition(0, -213);
    for (size_t i = 0; i < std::size(links); ++i) {
        // Centres the row whatever the number of links: with six, the centres run from -330 to 330
        // in steps of 132. The labels are 128 wide, which leaves 4 between neighbours.
        float x = (float(i) - float(std::size(links) - 1) / 2.f) * 132.f;
        auto& b = addButton(more, std::string("Btn_") + links[i].word, links[i].word, resources().sprite("UI/button_green"),
                            {x, 18}, {88, 88}, "", {}, 24);
        // Lets taps on the icon through to the button, which would otherwise respond just around
        // its edge.
        addImage(b.object(), "Icon", resources().sprite(links[i].icon), {0, 0}, {54, 54}).raycastTarget = false;
        // Six labels side by side: each keeps to its own button's width, on two lines when its
        // words need them.
        addText(
            more, std::string("Label_") + links[i].word, links[i].label,
            {.size = 18, .bold = true, .color = kCharcoal, .wrapWidth = 128, .align = kAlignCentre},
            {x, -58}, {128, 46})
            .shrinkToFit = true;
        // The word must have a branch in OnSettingBtnClick, otherwise the button clicks but opens
        // nothing.
        bind(b, links[i].word);
    }
    // Given its text here as well as in start(), so the label already reads correctly before the
    // component starts.
    ui.versionNumber =
        &addText(panel, "versionNumber", std::string(),
                 {.size = 18, .color = Color::rgba8(0x6b, 0x66, 0x5c), .align = kAlignCentre},
                 {0, -322}, {400, 28})
             .say(SettingUI::versionText);
    return ui;
}
