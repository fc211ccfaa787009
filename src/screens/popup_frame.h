// The frame every pop-up of the game is built in: a dimmed backdrop over the whole canvas that
// takes every click (so nothing below it can be pressed) with the fade group the pop-up animates,
// and a panel with its title bar.
#pragma once

#include <string>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/widgets.h"

// Sizes `root` to the canvas, adds the backdrop and a fade group at alpha 0, and returns it.
platform::FadeGroup& addModalBackdrop(platform::Object& root);

// A panel child named `name` of `size`, drawn with the game's panel picture.
platform::Object& addPopupPanel(platform::Object& parent, const std::string& name, platform::Vec2 size);

struct TitleBarStyle {
    float height = 70;
    int textSize = 36;
    float textWidth = 600;
};

// The panel's title bar ("TitleBar") along its top edge, with its text ("Title").
platform::TextView& addTitleBar(platform::Object& panel, const std::string& title, TitleBarStyle style = {});
