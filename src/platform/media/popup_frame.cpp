// The common pop-up frame.
#include "platform/media/popup_frame.h"

#include <utility>

#include "platform/core/tween.h"
#include "platform/media/resources.h"

namespace platform {

// Builds pop-ups in their starting state and animates them from there. The backdrop starts at
// alpha 0, the panel at scale 0.6 and the close button at 0.4, so a pop-up stays unseen until its
// opacity is raised, usually by openPopup with a setter from alphaOf. popCloseButton then brings
// the button to full size, and closePopup takes all the parts back to nothing before the caller
// removes them.
FadeGroup& addModalBackdrop(Object& root, float dim) {
    root.setSize(kCanvasWidth, kCanvasHeight);
    root.addComponent<ImageView>(nullptr, Color{0, 0, 0, dim}).raycastTarget = true;
    auto& fade = root.addComponent<FadeGroup>();
    fade.alpha = 0;
    return fade;
}

Object& addPopupPanel(Object& parent, const std::string& name, Vec2 size) {
    Object& panel = parent.createChild(name);
    panel.setSize(size);
    panel.addComponent<ImageView>(resources().sprite("UI/panel")).sliceBorder = 24;
    return panel;
}

TextView& addTitleBar(Object& panel, const std::string& title, TitleBarStyle style) {
    Object& bar = panel.createChild("TitleBar");
    bar.setSize(panel.size().x, style.height);
    bar.setAnchor({0.5f, 1});
    bar.setPivot({0.5f, 1});
    bar.addComponent<ImageView>(resources().sprite("UI/titlebar")).sliceBorder = 24;
    auto& text = addText(bar, "Title", title,
                         {.size = style.textSize,
                          .bold = true,
                          .color = Color::white(),
                          .align = kAlignCentre,
                          .outline = true},
                         {0, 0}, {style.textWidth, style.height - 6});
    text.shrinkToFit = true;
    text.minSize = 20;
    return text;
}

// Builds the bar with empty text, then supplies a function that calls tr, so the title is looked
// up when that function runs.
TextView& addTitleBar(Object& panel, Msg title, TitleBarStyle style) {
    return addTitleBar(panel, std::string(), style).say([title] { return std::string(tr(title)); });
}

PopupWindow addPopupWindow(Object& root, Vec2 size, Msg title, TitleBarStyle style) {
    Object& panel = addPopupPanel(root, "Popup", size);
    panel.setLocalScale(0.6f);
    addTitleBar(panel, title, style);
    // Positions are from the panel's centre: an 800 by 600 panel puts the button at 370, 264,
    // which is 30 in from the right edge and 36 below the top.
    auto& close = addButton(panel, "CloseButton", "close", resources().sprite("UI/icon_close"),
                            {size.x / 2 - 30, size.y / 2 - 36}, {64, 64});
    close.object().setLocalScale(0.4f);
    return {panel, close};
}

std::function<void(float)> alphaOf(FadeGroup* fade) {
    // Holds a Ref, so a tween step that comes after the fade group has gone does nothing.
    return [f = Ref<FadeGroup>(fade)](float v) {
        if (f) f->alpha = v;
    };
}

void openPopup(Object& owner, const PopupMotion& motion, std::function<void()> opened) {
    if (motion.panel) {
        auto grow = tweenScale(*motion.panel, {1, 1, 1}, 0.4).setEase(Ease::OutBack);
        if (opened) grow.onComplete(std::move(opened));
    }
    auto fade = tweenValue(owner, 0, 1, 0.2);
    if (motion.alpha) fade.onUpdate(motion.alpha);
}

void popCloseButton(Object* closeButton) {
    if (closeButton) tweenScale(*closeButton, {1, 1, 1}, 0.5).setEase(Ease::OutBack);
}

// The panel's 0.2 s tween decides when `closed` runs, not the longer fade. Without a panel the
// call comes last, after the other tweens have been started, because it may remove the objects
// they use.
void closePopup(Object& owner, const PopupMotion& motion, std::function<void()> closed) {
    auto fade = tweenValue(owner, 1, 0, 0.4);
    if (motion.alpha) fade.onUpdate(motion.alpha);
    if (motion.closeButton)
        tweenScale(*motion.closeButton, {0, 0, 0}, 0.5).setEase(motion.closeButtonEase);
    if (motion.panel)
        tweenScale(*motion.panel, {0, 0, 0}, 0.2)
            .setEase(Ease::InBack)
            .onComplete(std::move(closed));
    else if (closed)
        closed();
}

}  // namespace platform
