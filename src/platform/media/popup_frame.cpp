// The common pop-up frame.
#include "platform/media/popup_frame.h"

#include "platform/media/resources.h"

namespace platform {

FadeGroup& addModalBackdrop(Object& root) {
    root.setSize(kCanvasWidth, kCanvasHeight);
    root.addComponent<ImageView>(nullptr, Color{0, 0, 0, 0.5f}).raycastTarget = true;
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

TextView& addTitleBar(Object& panel, Msg title, TitleBarStyle style) {
    return addTitleBar(panel, std::string(), style).say([title] { return std::string(tr(title)); });
}

}  // namespace platform
