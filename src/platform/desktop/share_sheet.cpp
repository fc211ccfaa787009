// The share sheet, drawn in the overlay layer.
#include "platform/desktop/share_sheet.h"
#include "platform/core/i18n.h"

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/media/overlay.h"
#include "platform/media/popup_frame.h"
#include "platform/media/resources.h"
#include "platform/media/widgets.h"

namespace platform {

// Builds a modal sheet for each share request and keeps a history entry of what was offered and
// how it ended. share() adds the entry and the panel, then returns at once; the two buttons later
// call finish(), which settles the entry, removes the sheet and calls back. The entry's index ties
// these steps together.
ShareSheet* ShareSheet::Inst = nullptr;

const char* shareResultName(ShareResult r) {
    switch (r) {
        case ShareResult::Shared: return "shared";
        case ShareResult::NotShared: return "notShared";
        case ShareResult::Unknown: return "unknown";
    }
    return "unknown";
}

void ShareSheet::share(const std::string& file, const std::string& subject, const std::string& text, Callback onDone) {
    const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
    // The button handlers keep this index, not a reference, because a later share() can grow
    // history_ and move its entries.
    size_t index = history_.size();
    history_.push_back({subject, text, file, {}});
    Object& o = object().createChild("ShareSheet");
    addModalBackdrop(o);
    tweenAlpha(o, 1, 0.2).setIgnoreTimeScale();
    Object& panel = addPopupPanel(o, "Panel", {700, 380});
    panel.setLocalPosition(0, -120);
    addTitleBar(panel, NC_("verb", "Share"), {.height = 66, .textSize = 30});
    // Tabs separate the parts of what is shared; the preview shows them as spaces.
    auto shown = [](std::string t) {
        for (auto& ch : t)
            if (ch == '\t') ch = ' ';
        return t;
    };
    addText(panel, "Subject", shown(subject), {.size = 22, .bold = true, .color = kCharcoal, .wrapWidth = 620, .align = kAlignCentre},
            {0, 76}, {640, 40});
    addText(panel, "Text", shown(text), {.size = 18, .color = kCharcoal, .wrapWidth = 620, .align = kAlignCentre}, {0, 0},
            {640, 100});
    // A weak handle: if the sheet has been destroyed by other means before a click is handled,
    // get() gives null and finish() skips the destroy.
    Ref<Object> self(&o);
    auto& send = addButton(panel, "send", "send", resources().sprite("UI/button_primary"),
                           {120, -135}, {220, 62}, N_("Copy and Share"),
                           {.size = 22, .bold = true, .color = kCharcoal}, 24);
    auto& cancel = addButton(panel, "cancel", "cancel", resources().sprite("UI/button_secondary"),
                             {-120, -135}, {220, 62}, N_("Cancel"),
                             {.size = 22, .bold = true, .color = kCharcoal}, 24);
    send.onClick.push_back([this, index, self, onDone] {
        // The clipboard gets the strings from history_, tabs included, not the preview's; subject
        // "A" and text "B" become "A", a newline and "B".
        std::string all = history_[index].subject + "\n" + history_[index].text;
        if (SDL_SetClipboardText(all.c_str()) != 0)
            logInfo("share: no clipboard here ({})", SDL_GetError());
        else if (Overlay::Inst)
            Overlay::Inst->showToast(tr("Copied to the clipboard"));  // where it went, to paste it
        finish(index, self.get(), ShareResult::Shared, onDone);
    });
    cancel.onClick.push_back([this, index, self, onDone] { finish(index, self.get(), ShareResult::NotShared, onDone); });
    panel.setLocalScale(0.9f);
    tweenScale(panel, {1, 1, 1}, 0.2).setEase(Ease::OutBack).setIgnoreTimeScale();
    logInfo("share: sheet opened");
}

// Takes the callback by value, since destroying the sheet can destroy the button handler that
// holds the original.
void ShareSheet::finish(size_t index, Object* sheet, ShareResult r, Callback cb) {
    // An empty outcome means still open, so the first click decides: send followed by cancel calls
    // back once, with Shared.
    if (!history_[index].outcome.empty()) return;
    history_[index].outcome = shareResultName(r);
    if (sheet) destroy(sheet);
    logInfo("share: {}", shareResultName(r));
    // Runs last, so a callback that calls share() again finds this entry settled; nothing here
    // touches history_ afterwards.
    if (cb) cb(r, r == ShareResult::Shared ? "clipboard" : "");
}

Json ShareSheet::stateJson() const {
    Json a = Json::array();
    for (auto& h : history_)
        a.push_back({{"subject", h.subject}, {"text", h.text}, {"file", h.file}, {"outcome", h.outcome}});
    return a;
}

}  // namespace platform
