// The splash screen and its three-second wait.
#include "state/splash_ui.h"

#include "platform/core/i18n.h"
#include "platform/media/resources.h"
#include "state/gs.h"
#include "state/preloader.h"

using namespace platform;

// Builds the opening screen and runs its timed hand-over to the next scene. BuildSplashScreen lays
// out the felt, logo, tagline and spinner, and gives the component the logo's fade group at alpha
// 0. When the component starts, its coroutine shows the logo, waits, and asks GS for the
// dashboard.
SplashUI* SplashUI::Inst = nullptr;

SplashUI::~SplashUI() = default;

void SplashUI::start() { startCoroutine(Run(), "Splash"); }

Sequence SplashUI::Run() {
    ScreenAlpha(1);
    co_await WaitForSeconds(3);
    // GS::Inst is read after the wait, so it may be set during those three seconds; if it is still
    // null, no scene change is requested.
    if (GS::Inst) GS::Inst->LoadNextScene("Dashboard");
}

void BuildSplashScreen(Object& root) {
    auto& felt = addImage(root, "Background", resources().sprite("UI/felt_lobby"), {0, 0},
                          {kCanvasWidth, kCanvasHeight});
    felt.raycastTarget = false;
    felt.fillsWindow = true;  // the felt runs on into a window's bars
    Object& logo = root.createChild("Logo");
    logo.setLocalPosition(0, 60);
    logo.setSize(800, 400);
    auto& fade = logo.addComponent<FadeGroup>();
    // The picture is half the sprite's size, so 1200 by 600 is drawn as 600 by 300. Without the
    // sprite, the rest of the screen is still built.
    if (auto sp = resources().sprite("UI/logo"))
        addImage(logo, "Picture", sp, {0, 0}, {sp->width() / 2, sp->height() / 2}).raycastTarget = false;
    addText(root, "Tagline", N_("A trump card game of attack and defence"),
            {.size = 22, .color = Color::white(), .align = kAlignCentre, .outline = true},
            {0, -150}, {800, 40})
        .shrinkToFit = true;
    auto& ui = root.addComponent<SplashUI>();
    ui.logoObj = &fade;
    fade.alpha = 0;
    // The spinner below the logo while the app starts.
    Preloader& p = AddPreloader(root);
    p.PreloaderOnOff(true);
    // Zero alpha makes the preloader's own image invisible, so the felt shows behind the spinner.
    if (auto* img = p.gameObject()->getComponent<ImageView>()) img->color = Color{0, 0, 0, 0};
    p.spinner->setLocalPosition(0, -230);
    p.spinner->setLocalScale(0.6f);
    if (Object* t = p.gameObject()->findChild("Text")) t->setActive(false);
}
