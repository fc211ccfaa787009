// Toasts and dialogs on the overlay.
#include "state/dialogs.h"

#include "platform/media/overlay.h"

using namespace platform;

// Hands requests to the Overlay instance and adapts the word it passes back to separate callbacks.
// Without an overlay the request is dropped and neither callback ever runs, so a caller must not
// rely on an answer to continue.
void showToast(const std::string& text, int duration) {
    if (Overlay::Inst) Overlay::Inst->showToast(text, duration);
}

void showInfoDialog(const std::string& title, const std::string& msg, const std::string& okBtn,
                    std::function<void()> okCallback) {
    if (!Overlay::Inst) return;
    Overlay::Inst->showDialog(title, msg, {okBtn},
                              [cb = std::move(okCallback)](const std::string&) {
                                  if (cb) cb();
                              });
}

void showConfirmDialog(const std::string& title, const std::string& msg, const std::string& yesBtn,
                       const std::string& noBtn, std::function<void()> yesCallback,
                       std::function<void()> noCallback) {
    if (!Overlay::Inst) return;
    Overlay::Inst->showDialog(
        title, msg, {yesBtn, noBtn},
        [yes = std::move(yesCallback), no = std::move(noCallback)](const std::string& word) {
            // The test is against the literal word "yes", not the yesBtn label; any other word
            // runs the no callback.
            if (word == "yes") {
                if (yes) yes();
            } else if (no) {
                no();
            }
        });
}
