// Title screen built in code: felt, logo, name, a primary button that opens a dialog.
#include "app/title_screen.h"

#include "platform/overlay.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/widgets.h"

namespace mirel {

using namespace platform;

namespace {

const Color kGold = Color::rgba8(0xe8, 0xb6, 0x4c);
const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);

class TitleUI : public Component {
public:
    int presses = 0;
    void start() override {
        // The logo settles in once, then nothing moves until the user acts.
        if (Object* logo = object().findChild("Logo")) {
            logo->setLocalScale(0.85f);
            tweenScale(*logo, {1, 1, 1}, 0.6).setEase(Ease::OutBack);
        }
    }
    void onButton(const std::string& word) {
        if (word != "start") return;
        ++presses;
        if (Overlay::Inst)
            Overlay::Inst->showDialog("Welcome to Mirel",
                                      "Beat every card laid against you, and be the first to run out of cards.",
                                      {"OK"}, nullptr);
    }
    std::string_view typeName() const override { return "TitleUI"; }
};

}  // namespace

void buildTitleScreen(Object& root) {
    auto& ui = root.addComponent<TitleUI>();
    Object& bg = addImage(root, "Background", resources().sprite("UI/felt_lobby"), {0, 0},
                          {kCanvasWidth, kCanvasHeight}).object();
    bg.getComponent<ImageView>()->raycastTarget = false;
    if (auto logo = resources().sprite("UI/logo")) {
        auto& img = addImage(root, "Logo", logo, {0, 110}, {logo->width() / 2, logo->height() / 2});
        img.raycastTarget = false;
    } else {
        addText(root, "Logo", "Mirel", {.size = 96, .bold = true, .color = kGold, .align = kAlignCentre, .outline = true},
                {0, 110}, {800, 200});
    }
    addText(root, "Subtitle", "Attack, defend, and never be the last one holding cards.",
            {.size = 22, .color = Color::white(), .align = kAlignCentre, .outline = true}, {0, -80}, {900, 40});
    auto& play = addButton(root, "PlayButton", "start", resources().sprite("UI/button_primary"), {0, -170},
                           {300, 76}, "Play", {.size = 30, .bold = true, .color = kCharcoal}, 24);
    Ref<Component> uiRef(&ui);
    play.onClick.push_back([&ui, uiRef] {
        if (uiRef) ui.onButton("start");
    });
    addText(root, "Version", std::string("Version ") + MIREL_VERSION,
            {.size = 16, .color = {1, 1, 1, 0.7f}, .align = kAlignRight}, {460, -335}, {320, 30});
}

}  // namespace mirel
