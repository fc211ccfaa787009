// The frame every pop-up is built in, the game's and the platform's own (the share sheet, the
// consent form): a dimmed backdrop over the whole canvas that takes every click (so nothing below
// it can be pressed, and the keyboard's focus stays inside) with the fade group the pop-up
// animates, and a panel with its title bar; and the motion the pop-ups open and close with.
// Relies on the widgets, the tweens and the "UI/panel", "UI/titlebar" and "UI/icon_close"
// pictures.
#pragma once

#include <functional>
#include <string>

#include "platform/core/easing.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/media/widgets.h"

namespace platform {

// Sizes `root` to the canvas, adds the backdrop (black at opacity `dim`) and a fade group at
// alpha 0, and returns it.
FadeGroup& addModalBackdrop(Object& root, float dim = 0.5f);

// A panel child named `name` of `size`, drawn with the game's panel picture.
Object& addPopupPanel(Object& parent, const std::string& name, Vec2 size);

struct TitleBarStyle {
    float height = 70;
    int textSize = 36;
    float textWidth = 600;
};

// The panel's title bar ("TitleBar") along its top edge, with its text ("Title"); long titles
// shrink to fit the bar.
TextView& addTitleBar(Object& panel, const std::string& title, TitleBarStyle style = {});
TextView& addTitleBar(Object& panel, Msg title, TitleBarStyle style = {});

struct PopupWindow {
    Object& panel;
    Button& closeButton;
};

// The panel ("Popup") of `size` under `root`, made at scale 0.6 for the open motion to grow, with
// its title bar and, in its top right corner at scale 0.4, the close button ("CloseButton",
// command word "close").
PopupWindow addPopupWindow(Object& root, Vec2 size, Msg title, TitleBarStyle style = {});

// The parts of a pop-up that its open and close motion moves.
struct PopupMotion {
    Object* panel = nullptr;               // grows on opening, shrinks on closing
    Object* closeButton = nullptr;         // shrinks on closing (popCloseButton shows it)
    std::function<void(float)> alpha;      // the backdrop's opacity, on every step of its fades
    Ease closeButtonEase = Ease::OutBack;  // of the close button's shrink
};

// Sets the opacity of `fade` while it lives: PopupMotion::alpha for a pop-up that has no setter
// of its own.
std::function<void(float)> alphaOf(FadeGroup* fade);

// Opening: the panel grows to scale 1 over 0.4 s (ease-out-back) and `opened` runs when it is
// up; the backdrop fades in over 0.2 s. Both tweens belong to `owner`'s objects. Without a panel
// only the backdrop fades and `opened` never runs.
void openPopup(Object& owner, const PopupMotion& motion, std::function<void()> opened = {});

// The close button's entrance once the panel is up: to scale 1 over 0.5 s (ease-out-back).
void popCloseButton(Object* closeButton);

// Closing: the backdrop fades out over 0.4 s, the close button shrinks to nothing over 0.5 s and
// the panel over 0.2 s (ease-in-back); `closed` runs when the panel is gone, cutting the slower
// tweens short as it removes the pop-up. Without a panel `closed` runs at once.
void closePopup(Object& owner, const PopupMotion& motion, std::function<void()> closed);

}  // namespace platform
