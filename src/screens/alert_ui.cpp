// The alert box, its template and its commands.
#include "screens/alert_ui.h"

#include <algorithm>
#include "screens/popup_frame.h"

#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/core/tween.h"
#include "platform/media/resources.h"
#include "state/gs.h"
#include "state/preloader.h"

using namespace platform;

namespace {

// Builds a modal alert with a title, a message and a row of up to seven buttons, and carries out
// the command of the button pressed. RaiseAlert makes the box through MakeAlert, fills in the
// texts and activates the wanted slots; start then captions and lays out the active ones and opens
// the popup. Slots must therefore be active before start runs. A click passes its slot's command
// string to OnAlertBtnClick, and most commands end in onCloseScreen, which closes the popup and
// then destroys the object. The index in kSlots is also the index in ButtonObjs and the number
// callers pass to RaiseAlert.
struct Slot {
    const char* command;
    Msg caption;
    bool primary;
    KeyRole keys;  // what Enter and Escape press
};
// Slot 4 is in the row but no alert shows it. Slot 1's caption is set for each alert.
const Slot kSlots[7] = {{"no", N_("OK"), true, KeyRole::DefaultAndDismiss},
                        {"no", N_("Close"), false, KeyRole::Dismiss},
                        {"leave", N_("Leave"), true, KeyRole::None},
                        {"free", N_("Free Keys"), true, KeyRole::Default},
                        {"no", N_("Close"), false, KeyRole::Dismiss},
                        {"gsign", N_("Sign In"), true, KeyRole::Default},
                        {"gcancel", N_("Not Now"), false, KeyRole::Dismiss}};

const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);

// Changes only the parts the button has; a missing image, label or text is skipped. The text's own
// colour and the one in its style are set together so that they agree.
void restyle(Object& button, const char* sprite, Color text) {
    if (auto* img = button.getComponent<ImageView>()) img->sprite = resources().sprite(sprite);
    if (Object* label = button.findChild("Label"))
        if (auto* t = label->getComponent<TextView>()) t->color = t->style.color = text;
}

// Passes a function rather than a finished string, so the translation is looked up when the text
// view calls it.
void setCaption(Object& button, Msg caption) {
    if (Object* label = button.findChild("Label"))
        if (auto* t = label->getComponent<TextView>())
            t->say([caption] { return std::string(tr(caption)); });
}

}  // namespace

void AlertUI::Init(const std::string& _title, const std::string& _msg) {
    if (Title) Title->text = _title;
    if (Msg) Msg->text = _msg;
}

void AlertUI::start() {
    arrangeButtons();
    startCoroutine(Open(), "AlertOpen");
}

// Works from which slots are active. Captions and key roles are settled first, because the
// ordering further down reads the key roles.
void AlertUI::arrangeButtons() {
    auto isShown = [this](size_t i) {
        return i < ButtonObjs.size() && ButtonObjs[i]->activeSelf();
    };
    // The dismiss slot says what dismissing does in this alert. Leaving a game loses it: staying
    // is the primary choice (Enter), and Leave is drawn in the warning red.
    if (isShown(1)) {
        const bool leave = isShown(2);
        // Leave is tested before Free Keys, so an alert showing slots 1, 2 and 3 says Stay.
        setCaption(*ButtonObjs[1], leave ? N_("Stay") : isShown(3) ? N_("Not Now") : N_("Close"));
        if (leave) {
            restyle(*ButtonObjs[1], "UI/button_primary", kCharcoal);
            restyle(*ButtonObjs[2], "UI/button_danger", Color::white());
            if (auto* b = ButtonObjs[1]->getComponent<Button>())
                b->keyRole = KeyRole::DefaultAndDismiss;
        }
    }
    // The shown slots share the button row, centred, in slot order but for the one Enter
    // presses, which goes to the right end as in every dialog of the game.
    std::vector<Object*> shown;
    for (Object* b : ButtonObjs)
        if (b->activeSelf()) shown.push_back(b);
    // Buttons that Enter does not press keep their order at the left, and those it does press move
    // to the end. For slots 1 and 2, Stay has just become the default, so the row reads Leave,
    // Stay.
    std::stable_partition(shown.begin(), shown.end(), [](Object* o) {
        const Button* b = o->getComponent<Button>();
        return !(b && (b->keyRole == KeyRole::Default || b->keyRole == KeyRole::DefaultAndDismiss));
    });
    // Distance between button centres; the buttons are 210 wide, which leaves 20 between
    // neighbours. Two buttons land at -115 and 115, a single one at 0.
    const float gap = 230;
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->setLocalPosition((float(i) - float(shown.size() - 1) / 2.f) * gap, 0);
}

Sequence AlertUI::Open() {
    co_await WaitForSecondsRealtime(0.2);
    openPopup(object(), motion(), [this] { onAnimCompleted(); });
}

// Opening and closing both take their description from here, so they act on the same panel and the
// same alpha callback.
PopupMotion AlertUI::motion() {
    return {Popup, nullptr, [this](float v) { ValueUpdateAlpha(v); }};
}

// The strings must match the commands in kSlots; an unknown one only plays the sound.
void AlertUI::OnAlertBtnClick(const std::string& str) {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    if (str == "no") {
        onCloseScreen();
    } else if (str == "leave") {
        if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
        // On GS: the request outlives the play screen that is about to go.
        if (GS::Inst)
            GS::Inst->startCoroutine(GS::Inst->submitTrackingQuery({"game_left_midway"}),
                                     "submitTrackingQuery");
        // The alert is not closed on this path: the preloader is switched on first and the scene
        // change follows after the delay.
        invoke("LoadDashboard", 1.0, [this] { LoadDashboard(); });
    } else if (str == "free") {
        onCloseScreen();
        // Always on the lobby, whichever screen raised the alert: the lobby listens for it.
        if (GS::Inst) GS::Inst->OnFreeChipsAsked().invoke();
    } else if (str == "gsign") {
        // Without a connection a toast replaces the sign-in, but the alert closes either way.
        if (GS::Inst && !GS::Inst->internetAvail())
            GS::Inst->ShowToastMsg(tr("Please check your internet connection!"), 2);
        else if (GS::Inst)
            GS::Inst->AuthenticateLeaderboardUser();
        onCloseScreen();
    } else if (str == "gcancel") {
        // The refusal is stored and saved before the alert starts to close.
        prefs().setInt("playgames", 0);
        prefs().save();
        onCloseScreen();
    }
}

void AlertUI::onCloseScreen() {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // Once closing has begun, further clicks or key presses stop here, so closePopup is started
    // once and the object is destroyed once.
    if (closing_) return;
    closing_ = true;
    closePopup(object(), motion(), [this] { CloseScreen(); });
}

// Runs as the callback given to closePopup, so the object stays alive until then.
void AlertUI::CloseScreen() {
    destroy(gameObject());
}

// Slots are listed by index, not by their place on screen: a leave alert reports 1 and 2 although
// Leave is drawn first.
Json AlertUI::stateJson() const {
    Json slots = Json::array();
    for (size_t i = 0; i < ButtonObjs.size(); ++i)
        if (ButtonObjs[i]->activeSelf()) slots.push_back(i);
    return {
        {"title", Title ? Title->text : ""}, {"message", Msg ? Msg->text : ""}, {"slots", slots}};
}

void AlertUI::LoadDashboard() {
    if (GS::Inst) GS::Inst->LoadNextScene("Dashboard");
}

AlertUI& MakeAlert(Object& parent) {
    Object& o = parent.createChild("AlertUI");
    auto& fade = addModalBackdrop(o);
    auto& alert = o.addComponent<AlertUI>();
    alert.alertUI = &fade;

    Object& panel = addPopupPanel(o, "Popup", {640, 340});
    panel.setLocalScale(0.6f);
    alert.Popup = &panel;
    alert.Title = &addTitleBar(panel, "", {.height = 66, .textSize = 30});
    alert.Msg = &addText(panel, "Msg", "",
                         {.size = 22, .color = kCharcoal, .wrapWidth = 560, .align = kAlignCentre},
                         {0, 20}, {560, 160});
    alert.Msg->shrinkToFit = true;
    Object& row = panel.createChild("Buttons");
    row.setSize(640, 70);
    row.setLocalPosition(0, -115);
    // The click handlers hold this reference instead of a plain pointer and test it before calling
    // the alert.
    Ref<AlertUI> ref(&alert);
    for (int i = 0; i < 7; ++i) {
        const Slot& s = kSlots[i];
        auto& b = addButton(
            row, "Slot" + std::to_string(i), s.command,
            resources().sprite(s.primary ? "UI/button_primary" : "UI/button_secondary"), {0, 0},
            {210, 62}, s.caption, {.size = 24, .bold = true, .color = kCharcoal}, 24);
        b.keyRole = s.keys;
        std::string cmd = s.command;
        b.onClick.push_back([ref, cmd] {
            if (ref) ref->OnAlertBtnClick(cmd);
        });
        // Buttons start hidden, and RaiseAlert shows the chosen ones. Appending in loop order
        // keeps ButtonObjs in step with kSlots.
        b.object().setActive(false);
        alert.ButtonObjs.push_back(&b.object());
    }
    return alert;
}

// Numbers outside the row are ignored and repeats change nothing. The order of the list has no
// effect, since arrangeButtons goes by slot index; {2, 1} and {1, 2} give the same row.
AlertUI& RaiseAlert(Object& screen, const std::string& title, const std::string& msg,
                    std::initializer_list<int> slots) {
    AlertUI& a = MakeAlert(screen);
    a.Init(title, msg);
    for (int s : slots)
        if (s >= 0 && s < int(a.ButtonObjs.size())) a.ButtonObjs[size_t(s)]->setActive(true);
    return a;
}
