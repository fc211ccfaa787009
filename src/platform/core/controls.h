// The user-interface parts that the core's walks and the keyboard focus need, none of which
// draws: the graphic (what the tree walk draws, through media/render.cpp), the fade group, the
// mask, the button, the scroll bar and scroll view, and what the focus needs of a text field. The
// drawn widgets (media/widgets.h) build on them. Relies on the object tree and the input router's
// handler interfaces.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

// What a graphic is given to draw itself (the canvas, its world matrix and alpha): defined by
// the drawing layer (media/widgets.h), which is the only one that draws.
struct DrawContext;

class Graphic : public Component {
public:
    Graphic() { roles_ |= kRoleGraphic; }
    Color color = Color::white();
    bool raycastTarget = true;
    virtual void draw(DrawContext& ctx) = 0;
    std::string_view typeName() const override { return "Graphic"; }
};

// A graphic that shows a text of the program's own: said again, in the language spoken now,
// whenever the player's language changes (Engine).
class Label : public Graphic {
public:
    virtual void sayAgain() = 0;
};

// Alpha applied to every graphic below it; a group that does not block raycasts, or whose
// alpha is 0, takes no pointer input anywhere below it.
class FadeGroup final : public Component {
public:
    FadeGroup() { roles_ |= kRoleFadeGroup; }
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    std::string_view typeName() const override { return "FadeGroup"; }
    std::unique_ptr<BuiltSettings> builtSettings() const override;
};

// Clips the drawing of the object's children to its rectangle (and hit tests to it).
class Mask final : public Component {
public:
    Mask() { roles_ |= kRoleMask; }
    std::string_view typeName() const override { return "Mask"; }
};

class Button final : public Component, public PointerHandler {
public:
    bool interactable = true;
    std::string command;  // the command word that handlers and the script driver use
    std::vector<std::function<void()>> onClick;
    // Keyboard (platform/core/focus.h): what Enter and Escape do to it when nothing is focused, a
    // key that presses it while it can be reached ("t"), and whether Tab stops on it.
    KeyRole keyRole = KeyRole::Auto;
    std::string shortcut;
    bool focusable = true;
    bool focusFirst = false;  // where Tab starts on its layer when nothing is focused yet
    Color normalTint = Color::white();
    Color pressedTint = {0.82f, 0.82f, 0.82f, 1};
    float disabledAlpha = 0.4f;
    // Under the pointer an interactable button darkens halfway to its pressed look; one that
    // keeps its look when pressed (a card, which shows its state by its own tints) keeps it.

    Button() { roles_ |= kRolePointer; }
    explicit Button(std::string cmd) : command(std::move(cmd)) { roles_ |= kRolePointer; }
    unsigned handledEvents() const override {
        return kPointerDown | kPointerUp | kPointerClick | kPointerEnter | kPointerExit;
    }
    void onPointerEnter(const PointerEvent&) override { hovered_ = true; }
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerExit(const PointerEvent&) override;
    void onPointerClick(const PointerEvent&) override;
    // Same as an accepted click: the engine's buttonClicks(), then the listeners.
    void press();
    bool pressed() const { return pressed_; }
    bool hovered() const { return hovered_; }  // the pointer is over it
    // Whether the button and every fade group above it let it act.
    bool isInteractable() const;
    // Pressed and disabled looks, multiplied into the button's own image when drawn.
    Color stateTint() const;
    std::string_view typeName() const override { return "Button"; }

    void onDisable() override { pressed_ = hovered_ = false; }
    std::unique_ptr<BuiltSettings> builtSettings() const override;

private:
    bool pressed_ = false;
    bool hovered_ = false;
};

// A vertical or horizontal bar whose handle (a child object) shows and sets a value in 0..1.
class ScrollBar final : public Component, public PointerHandler {
public:
    ScrollBar() { roles_ |= kRolePointer; }
    bool vertical = true;
    float value = 0;          // 0 = top (vertical) or left
    float handleSize = 0.2f;  // fraction of the track
    Object* handle = nullptr;
    std::vector<std::function<void(float)>> onValueChanged;

    void setValue(float v);
    unsigned handledEvents() const override { return kPointerDown | kAllDrag; }
    void onPointerDown(const PointerEvent& e) override { setFromPointer(e.position); }
    void onDrag(const PointerEvent& e) override { setFromPointer(e.position); }
    void lateUpdate() override;  // lays out the handle
    std::string_view typeName() const override { return "ScrollBar"; }

private:
    void setFromPointer(Vec2 screen);
};

// Scrolls a content child vertically inside the object's rectangle: wheel, drag, scroll bar.
class ScrollView final : public Component, public PointerHandler {
public:
    ScrollView() { roles_ |= kRolePointer; }
    Object* content = nullptr;  // top-anchored child whose height is the scrollable length
    ScrollBar* bar = nullptr;
    float wheelStep = 60;

    float scrollRange() const;  // content height beyond the viewport
    float offset() const { return offset_; }
    void setOffset(float y);
    unsigned handledEvents() const override { return kAllDrag | kScroll; }
    // The content follows the pointer: dragging up (screen y falling) shows what lies below.
    void onDrag(const PointerEvent& e) override { setOffset(offset_ - e.delta.y); }
    void onScroll(const PointerEvent& e) override {
        setOffset(offset_ - e.scrollDelta * wheelStep);
    }
    void lateUpdate() override;
    std::string_view typeName() const override { return "ScrollView"; }

private:
    float offset_ = 0;
    bool syncing_ = false;
};

// A field that takes typed text once activated (the input field, media/widgets.h): what the
// keyboard focus needs of it.
class TextEntry : public Component, public PointerHandler, public TextReceiver {
public:
    bool interactable = true;
    virtual bool focused() const = 0;
    virtual void activate() = 0;  // takes the keyboard focus
};

}  // namespace platform
