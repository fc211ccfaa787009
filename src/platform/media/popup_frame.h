// The frame every pop-up is built in, the game's and the platform's own (the share sheet, the
// consent form): a dimmed backdrop over the whole canvas that takes every click (so nothing below
// it can be pressed, and the keyboard's focus stays inside) with the fade group the pop-up
// animates, and a panel with its title bar. Relies on the widgets and the "UI/panel" and
// "UI/titlebar" pictures.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/media/widgets.h"

namespace platform {

// Sizes `root` to the canvas, adds the backdrop and a fade group at alpha 0, and returns it.
FadeGroup& addModalBackdrop(Object& root);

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

}  // namespace platform
