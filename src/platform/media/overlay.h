// The overlay layer above every screen: the platform's modal dialogs, its short text toasts and
// the diagnostic log viewer (F12). Everything is built from ordinary objects under the engine's
// overlay root, so the script driver finds and presses them like any other button:
// dialogs answer to "ok" (one button) or "yes" / "cancel" (two buttons).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/media/image.h"

namespace platform {

class Engine;

// Pictures the overlay draws with; any may be null (plain rectangles are drawn instead).
struct OverlayTheme {
    std::shared_ptr<Sprite> panel, titleBar, buttonPrimary, buttonSecondary, toast;
    float panelBorder = 24, buttonBorder = 24, toastBorder = 24;  // nine-slice borders (source px)
};

struct DialogRecord {
    std::string title, message;
    std::vector<std::string> buttons;
    std::string answer;  // command word pressed, empty while open
};

struct ToastRecord {
    std::string text;
    int durationCode = 0;
    double shownAt = -1;  // real seconds when it appeared; -1 while queued
};

class Overlay : public Component {
public:
    static Overlay* Inst;

    OverlayTheme theme;

    // A modal dialog with one button ("ok") or two ("yes", "cancel"); the callback gets the
    // command word. Pressing a button closes the dialog first.
    void showDialog(const std::string& title, const std::string& message,
                    const std::vector<std::string>& captions,
                    std::function<void(const std::string& word)> onAnswer);
    // Toast display time for a duration code: 1 is the long display, anything else the short.
    static double toastSeconds(int durationCode) { return durationCode == 1 ? 3.5 : 2.0; }
    void showToast(const std::string& text, int durationCode = 0);

    void toggleLogViewer();
    bool logViewerOpen() const;
    // The dialogs currently open (top last).
    size_t openDialogs() const { return open_.size(); }

    const std::vector<DialogRecord>& dialogHistory() const { return dialogs_; }
    const std::vector<ToastRecord>& toastHistory() const { return toasts_; }
    Json stateJson() const;

    void update() override;
    std::string_view typeName() const override { return "Overlay"; }

private:
    void showNextToast();
    void placeToast(Object& toast);
    void refreshLogViewer();

    std::vector<DialogRecord> dialogs_;
    std::vector<ToastRecord> toasts_;
    std::vector<Ref<Object>> open_;
    size_t nextToast_ = 0;
    Ref<Object> toastObj_;
    double toastEnds_ = 0;
    uint64_t toastTree_ = 0;  // the tree the toast was placed for
    Ref<Object> logViewer_;
    double logRefreshAt_ = 0;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<Overlay> inst_{this};
};

}  // namespace platform
