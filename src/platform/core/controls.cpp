// The button's and the scroll views' behaviour, and the settings the button and the fade group
// are put back to when their screen is used again.
#include "platform/core/controls.h"

#include "platform/core/engine.h"

namespace platform {

// ---------------- FadeGroup ----------------

std::unique_ptr<BuiltSettings> FadeGroup::builtSettings() const {
    // The fields named here are the ones put back when the screen is used again; a new field needs
    // adding to this list to be restored.
    return std::make_unique<FieldSettings<FadeGroup, &FadeGroup::alpha, &FadeGroup::interactable,
                                          &FadeGroup::blocksRaycasts>>(*this);
}

// ---------------- Button ----------------

bool Button::isInteractable() const {
    // The climb starts at the button's own object and goes up to the root. One enabled group that
    // is not interactable is enough to refuse; a disabled group is passed over.
    if (!interactable) return false;
    for (const Object* o = gameObject(); o; o = o->parent())
        if (auto* g = o->getComponent<FadeGroup>(); g && g->enabled() && !g->interactable)
            return false;
    return true;
}

void Button::onPointerDown(const PointerEvent&) {
    if (isInteractable()) pressed_ = true;
}
// Clears without asking isInteractable(), so a button switched off while held down does not stay
// pressed.
void Button::onPointerUp(const PointerEvent&) {
    pressed_ = false;
}
// Coming back over the button sets only the hover again; the pressed look needs a new pointer
// down.
void Button::onPointerExit(const PointerEvent&) {
    pressed_ = hovered_ = false;
}

void Button::onPointerClick(const PointerEvent&) {
    // These checks belong to the click alone: press() makes none, so code calling it directly must
    // decide for itself.
    if (!isInteractable() || !isActiveAndEnabled()) return;
    press();
}

void Button::press() {
    Ref<Button> self(this);
    if (Engine* e = object().engine()) e->buttonClicks().invoke(*this);
    // Listeners may destroy the button's screen; copy them first.
    auto listeners = onClick;
    // The handle is asked before each listener, so once one has destroyed the button the rest are
    // not run. A listener added meanwhile is not in the copy and waits for the next press.
    for (auto& fn : listeners) {
        if (!self) return;
        fn();
    }
}

// With the default tints, hovering gives (1 + 0.82) / 2 = 0.91 in each colour. A button that
// cannot act has its alpha multiplied by disabledAlpha, 1 becoming 0.4.
Color Button::stateTint() const {
    const bool live = isInteractable();
    Color t = pressed_ ? pressedTint : normalTint;
    if (hovered_ && !pressed_ && live)
        t = {(normalTint.r + pressedTint.r) / 2, (normalTint.g + pressedTint.g) / 2,
             (normalTint.b + pressedTint.b) / 2, normalTint.a};
    if (!live) t.a *= disabledAlpha;
    return t;
}

std::unique_ptr<BuiltSettings> Button::builtSettings() const {
    return std::make_unique<FieldSettings<Button, &Button::interactable, &Button::normalTint,
                                          &Button::pressedTint, &Button::disabledAlpha>>(*this);
}

// ---------------- ScrollBar ----------------

void ScrollBar::setValue(float v) {
    v = std::clamp(v, 0.f, 1.f);
    // A value that has not really changed tells no listener.
    if (std::fabs(v - value) < 1e-6f) return;
    value = v;
    auto listeners = onValueChanged;
    for (auto& fn : listeners) fn(value);
}

// Puts the handle's middle under the pointer: on a track of 200 with handleSize 0.2 the handle is
// 40 and the span 160, so a pointer 100 from the start gives (100 - 20) / 160 = 0.5. A handle
// filling the track leaves no span to divide by.
void ScrollBar::setFromPointer(Vec2 screen) {
    Rect r = object().screenRect();
    float track = vertical ? r.h : r.w;
    float handle = track * handleSize;
    float span = track - handle;
    if (span <= 0) return;
    float pos = vertical ? screen.y - r.y - handle / 2 : screen.x - r.x - handle / 2;
    setValue(pos / span);
}

void ScrollBar::lateUpdate() {
    if (!handle) return;
    Vec2 sz = object().size();
    float track = vertical ? sz.y : sz.x;
    float h = track * std::clamp(handleSize, 0.05f, 1.f);
    float span = track - h;
    if (vertical) {
        handle->setSize(sz.x, h);
        handle->setAnchor({0.5f, 1});
        handle->setPivot({0.5f, 1});
        // Measured down from the top edge, hence the minus: span 160 at value 0.5 gives -80.
        handle->setLocalPosition(0, -span * value);
    } else {
        handle->setSize(h, sz.y);
        handle->setAnchor({0, 0.5f});
        handle->setPivot({0, 0.5f});
        handle->setLocalPosition(span * value, 0);
    }
}

// ---------------- ScrollView ----------------

float ScrollView::scrollRange() const {
    if (!content) return 0;
    return std::max(0.f, content->size().y - object().size().y);
}

void ScrollView::setOffset(float y) {
    offset_ = std::clamp(y, 0.f, scrollRange());
    // The flag is up while the bar tells its listeners, so one that calls setOffset() does not set
    // the bar again.
    if (bar && !syncing_) {
        syncing_ = true;
        float range = scrollRange();
        bar->setValue(range > 0 ? offset_ / range : 0);
        syncing_ = false;
    }
}

void ScrollView::lateUpdate() {
    if (!content) return;
    if (bar) {
        float range = scrollRange();
        bar->handleSize =
            content->size().y > 0 ? std::min(1.f, object().size().y / content->size().y) : 1;
        // This is how moving the bar scrolls the content: with range 200, a bar at 0.5 takes an
        // offset of 50 to 100. Differences up to half a unit are left as rounding.
        if (!syncing_ && range > 0 && std::fabs(bar->value * range - offset_) > 0.5f)
            offset_ = bar->value * range;
    }
    // The content or the view may have changed size since the offset was set.
    offset_ = std::clamp(offset_, 0.f, scrollRange());
    content->setAnchor({0.5f, 1});
    content->setPivot({0.5f, 1});
    content->setLocalPosition(0, offset_);
}

}  // namespace platform
