// The frame the game's pop-ups are built in. The platform's own overlays use the same frame, so
// it lives in the platform layer (platform/popup_frame.h); this header names it for game code.
#pragma once

#include "platform/media/popup_frame.h"

using platform::addModalBackdrop;
using platform::addPopupPanel;
using platform::addPopupWindow;
using platform::addTitleBar;
using platform::alphaOf;
using platform::closePopup;
using platform::openPopup;
using platform::popCloseButton;
using platform::PopupMotion;
using platform::PopupWindow;
using platform::TitleBarStyle;
