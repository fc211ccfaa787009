// Title screen built in code: felt, logo, name, and the three table sizes to start a game.
#include "app/title_screen.h"

#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/widgets.h"
#include "state/gs.h"
#include "lobby/timer_controller.h"
#include "state/preloader.h"

namespace mirel {

using namespace platform;

namespace {

// Builds the title screen's object tree and starts games from it. buildTitleScreen puts a TitleUI
// component on the root, hangs the pictures, key counter and three seat buttons beneath it, and
// points the component at the counter's text. Later start() animates the logo and fills the
// counter, and a button press goes to play(), which passes the seat count to GS. GS::Inst holds
// the shared state, so both methods check it before use.
const Color kGold = Color::rgba8(0xe8, 0xb6, 0x4c);
const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);

class TitleUI : public Component {
public:
    void start() override {
        // The logo settles in once, then nothing moves until the user acts.
        if (Object* logo = object().findChild("Logo")) {
            // OutBack runs slightly past full size before settling, so the logo grows from 0.85 to
            // just over 1 and back.
            logo->setLocalScale(0.85f);
            tweenScale(*logo, {1, 1, 1}, 0.6).setEase(Ease::OutBack);
        }
        if (GS::Inst && chips) chips->text = GS::Inst->FormatNumber(GS::Inst->myProfile.myInfo->chip);
        // The lobby plays the music exactly when the setting is on.
        if (GS::Inst) GS::Inst->setBgMute(!GS::Inst->isMusic);
    }
    // The press sound comes before the checks, so a refused press is still heard. A balance below
    // 1 ends in a toast and loads no table.
    void play(int seats) {
        if (!GS::Inst) return;
        GS::Inst->PlaySFX(0);
        if (GS::Inst->touchEnable) return;
        GS::Inst->TouchDisable();
        if (GS::Inst->myProfile.myInfo->chip < 1) {
            GS::Inst->ShowToastMsg("You does not have key to join table.", 2);
            return;
        }
        // Set before the load call, so the seat count is already in place when loading begins.
        GS::Inst->_totalPlayer = seats;
        GS::Inst->LoadGameWithTableInfo(0);
        if (chips) chips->text = GS::Inst->FormatNumber(GS::Inst->myProfile.myInfo->chip);
    }
    // Not owned: the text view belongs to the "Count" child, and stays null until buildTitleScreen
    // assigns it.
    TextView* chips = nullptr;
    std::string_view typeName() const override { return "TitleUI"; }
};

}  // namespace

void buildTitleScreen(Object& root) {
    auto& ui = root.addComponent<TitleUI>();
    addImage(root, "Background", resources().sprite("UI/felt_lobby"), {0, 0}, {kCanvasWidth, kCanvasHeight})
        .raycastTarget = false;
    // Picture and fallback text share the name "Logo", which start() looks up, so either one gets
    // the animation. The picture is drawn at half its pixel size: 400 by 300 becomes 200 by 150.
    if (auto logo = resources().sprite("UI/logo")) {
        addImage(root, "Logo", logo, {0, 150}, {logo->width() / 2, logo->height() / 2}).raycastTarget = false;
    } else {
        addText(root, "Logo", "Mirel", {.size = 96, .bold = true, .color = kGold, .align = kAlignCentre, .outline = true},
                {0, 150}, {800, 200});
    }
    addText(root, "Subtitle", "Attack, defend, and never be the last one holding cards.",
            {.size = 22, .color = Color::white(), .align = kAlignCentre, .outline = true}, {0, -20}, {900, 40});

    Object& keys = root.createChild("Keys");
    keys.setLocalPosition(540, 320);
    keys.setSize(170, 50);
    keys.addComponent<ImageView>(resources().sprite("UI/nameplate")).sliceBorder = 20;
    addImage(keys, "Icon", resources().sprite("UI/icon_key"), {-52, 0}, {34, 34}).raycastTarget = false;
    // Created empty; start() writes the balance.
    ui.chips = &addText(keys, "Count", "", {.size = 24, .bold = true, .color = kGold, .align = kAlignCentre, .outline = true},
                        {16, 0}, {110, 40});

    Ref<Component> uiRef(&ui);
    for (int seats = 2; seats <= 4; ++seats) {
        // Centres the row on the three-seat button: 2, 3 and 4 seats give x = -260, 0 and 260.
        float x = float(seats - 3) * 260.f;
        std::string word = "play" + std::to_string(seats);
        auto& b = addButton(root, "Play" + std::to_string(seats), word, resources().sprite("UI/button_primary"),
                            {x, -150}, {230, 120}, "", {}, 24);
        addText(b.object(), "Label", std::to_string(seats) + " Players",
                {.size = 28, .bold = true, .color = kCharcoal, .align = kAlignCentre}, {0, 24}, {220, 40});
        // Icons sit 36 apart, centred on the button: two seats give x = -18 and 18, four give -54,
        // -18, 18 and 54.
        for (int i = 0; i < seats; ++i)
            addImage(b.object(), "Seat" + std::to_string(i), resources().sprite("UI/icon_seat"),
                     {float(i) * 36.f - float(seats - 1) * 18.f, -22}, {32, 32}, kCharcoal)
                .raycastTarget = false;
        // uiRef is tested before the plain reference ui is used, so a click after the component is
        // gone does nothing. seats is copied because the loop variable changes.
        b.onClick.push_back([&ui, uiRef, seats] {
            if (uiRef) ui.play(seats);
        });
    }
    addText(root, "Version", std::string("Version ") + MIREL_VERSION,
            {.size = 16, .color = {1, 1, 1, 0.7f}, .align = kAlignRight}, {460, -335}, {320, 30});
    root.createChild("TimerController").addComponent<TimerController>();
    AddPreloader(root);
}

}  // namespace mirel
