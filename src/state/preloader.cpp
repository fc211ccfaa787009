// The loading overlay.
#include "state/preloader.h"

#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/media/resources.h"
#include "platform/media/widgets.h"

using namespace platform;

Preloader* Preloader::Inst = nullptr;

Preloader::~Preloader() = default;

void Preloader::awake() {
    inst_.claim();
    // An overlay that was given no object of its own to show and hide uses the one it sits on.
    if (!child) child = gameObject();
}

void Preloader::PreloaderOnOff(bool isOn) {
    // Any earlier timer goes first, so showing again starts the 15 s afresh: shown at 0 s and
    // again at 10 s, the overlay hides at 25 s. A timer left running would cut the second wait
    // short.
    cancelInvoke("DisablePreloader");
    if (!child) return;
    child->setAsLastSibling();
    child->setLocalScale(isOn ? 1.f : 0.f);
    // The controller lives on the overlay object itself, so it only hides the visible parts.
    for (auto& ch : child->children()) ch->setActive(isOn);
    if (auto* img = child->getComponent<ImageView>()) img->setEnabled(isOn);
    if (isOn) invoke("DisablePreloader", 15, [this] { DisablePreloader(); });
}

void Preloader::update() {
    // The spinner turns at a steady pace while shown.
    if (spinner && spinner->activeInHierarchy()) {
        Vec3 e = spinner->localEulerAngles();
        // One full turn a second, or 6 degrees a frame at 60 frames a second. Unscaled time keeps
        // it turning when game time is slowed or stopped.
        e.z -= float(object().engine()->clock().unscaledDeltaTime() * 360.0);
        spinner->setLocalEulerAngles(e);
    }
}

Preloader& AddPreloader(Object& root) {
    Object& o = root.createChild("Preloader");
    o.setSize(kCanvasWidth, kCanvasHeight);
    auto& dim = o.addComponent<ImageView>(nullptr, Color{0, 0, 0, 0.55f});
    dim.raycastTarget = true;  // nothing underneath takes a tap while loading
    auto& p = o.addComponent<Preloader>();
    p.child = &o;
    auto& spin = addImage(o, "Spinner", resources().sprite("UI/spinner"), {0, 0}, {96, 96});
    spin.raycastTarget = false;
    p.spinner = &spin.object();
    addText(
        o, "Text", N_("Loading..."),
        {.size = 22, .bold = true, .color = Color::white(), .align = kAlignCentre, .outline = true},
        {0, -80}, {300, 40})
        .shrinkToFit = true;
    // Leaves the overlay as PreloaderOnOff(false) would, but without starting from a shown state.
    // The spinner and the text must exist by now, or the loop would miss them.
    dim.setEnabled(false);
    for (auto& ch : o.children()) ch->setActive(false);
    o.setLocalScale(0);
    return p;
}
