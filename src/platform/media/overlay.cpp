// Dialogs, toasts and the log viewer, drawn by the app in the overlay layer.
#include "platform/media/overlay.h"

#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/focus.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/media/popup_frame.h"
#include "platform/media/widgets.h"

namespace platform {

// Shows modal dialogs, a queue of toasts and a log panel, building each as child objects of the
// component's own object. A dialog's buttons all end in one shared handler, which records the
// answer, removes the dialog and then calls back. Toasts appear one at a time: showToast queues a
// record and update retires the current toast and starts the next, so update has to run every
// frame for the queue to move. Dialog and toast records are kept after they close, and indexes
// into them stay valid. Timing uses the real-time clock and tweens that ignore the time scale, so
// it continues while game time is slowed or stopped.
Overlay* Overlay::Inst = nullptr;

namespace {

const Color kPanel = Color::rgba8(0xf7, 0xf3, 0xea);
const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
const Color kGold = Color::rgba8(0xe8, 0xb6, 0x4c);

// With a picture the tint is white, which leaves its colours unchanged; without one the fallback
// colours a plain rectangle and the border is not used.
ImageView& panelImage(Object& o, const std::shared_ptr<Sprite>& sp, float border, Color fallback) {
    auto& img = o.addComponent<ImageView>(sp, sp ? Color::white() : fallback);
    if (sp) img.sliceBorder = border;
    return img;
}

}  // namespace

void Overlay::showDialog(const std::string& title, const std::string& message,
                         const std::vector<std::string>& captions,
                         std::function<void(const std::string&)> onAnswer) {
    // The handler below keeps this index rather than a reference, because a later dialog may
    // reallocate the vector.
    size_t index = dialogs_.size();
    // The number of captions decides the command words: none or one gives "ok", two or more give
    // "yes" and "cancel", and captions past the second are ignored.
    std::vector<std::string> words = captions.size() >= 2
                                         ? std::vector<std::string>{"yes", "cancel"}
                                         : std::vector<std::string>{"ok"};
    dialogs_.push_back({title, message, words, {}});
    logInfo("overlay: dialog '{}'", title);

    Object& root = object().createChild("Dialog");
    addModalBackdrop(root);  // modal: swallows input behind it
    // The backdrop's fade group starts at alpha 0, so without this tween the dialog would stay
    // invisible.
    tweenAlpha(root, 1, 0.2).setIgnoreTimeScale();

    Object& panel = root.createChild("Panel");
    panel.setSize(600, 320);
    panelImage(panel, theme.panel, theme.panelBorder, kPanel);
    panel.setLocalScale(0.9f);
    tweenScale(panel, {1, 1, 1}, 0.25).setEase(Ease::OutBack).setIgnoreTimeScale();

    Object& bar = panel.createChild("TitleBar");
    bar.setSize(600, 64);
    // Anchor and pivot both sit at the top centre, so the bar hangs down from the panel's top
    // edge.
    bar.setAnchor({0.5f, 1});
    bar.setPivot({0.5f, 1});
    panelImage(bar, theme.titleBar, theme.panelBorder, kGold);
    addText(
        bar, "Title", title,
        {.size = 28, .bold = true, .color = Color::white(), .align = kAlignCentre, .outline = true},
        {0, 0}, {560, 60})
        .shrinkToFit = true;
    addText(panel, "Message", message,
            {.size = 22, .color = kCharcoal, .wrapWidth = 540, .align = kAlignCentre}, {0, 20},
            {540, 150})
        .shrinkToFit = true;

    Object& buttons = panel.createChild("Buttons");
    buttons.setSize(600, 70);
    buttons.setLocalPosition(0, -105);
    Ref<Object> self(&root);
    // Shared by all of the dialog's buttons. A press that arrives once the dialog is gone does
    // nothing, and only the first answer is recorded. The entry leaves open_ before the callback
    // runs, so a callback that asks openDialogs or raises another dialog no longer counts this
    // one.
    auto answer = [this, self, index, onAnswer](const std::string& word) {
        if (!self) return;
        if (dialogs_[index].answer.empty()) dialogs_[index].answer = word;
        std::erase_if(open_, [&](auto& r) { return !r || r.get() == self.get(); });
        destroy(self.get());
        if (onAnswer) onAnswer(word);
    };
    // Two buttons 220 wide centred at 125 and -125 span 15 to 235 and -235 to -15, leaving a gap
    // of 30 within the 600 wide panel.
    float width = words.size() == 1 ? 240.f : 220.f;
    for (size_t i = 0; i < words.size(); ++i) {
        // The answer asked for (the first caption) on the right, as desktop dialogs have it.
        float x = words.size() == 1 ? 0.f : (i == 0 ? 125.f : -125.f);
        // A missing or empty caption falls back to the command word: captions {"Delete", ""} show
        // "Delete" and "cancel", while the buttons still answer "yes" and "cancel".
        std::string caption = i < captions.size() && !captions[i].empty() ? captions[i] : words[i];
        auto bg = i == 0 ? theme.buttonPrimary : theme.buttonSecondary;
        auto& b = addButton(buttons, words[i], words[i], bg, {x, 0}, {width, 62}, caption,
                            {.size = 24, .bold = true, .color = i == 0 ? kCharcoal : kCharcoal},
                            bg ? theme.buttonBorder : 0);
        if (!bg) b.object().getComponent<ImageView>()->color = i == 0 ? kGold : Color::white();
        // Enter takes the first button, Escape the last: a lone "ok" does both.
        b.keyRole = words.size() == 1 ? KeyRole::DefaultAndDismiss
                    : i == 0          ? KeyRole::Default
                                      : KeyRole::Dismiss;
        // Copied because the handler outlives the local list of words.
        std::string w = words[i];
        b.onClick.push_back([answer, w] { answer(w); });
    }
    open_.emplace_back(&root);
}

void Overlay::showToast(const std::string& text, int durationCode) {
    // The -1 marks the record as queued until showNextToast stamps it.
    toasts_.push_back({text, durationCode, -1});
    logInfo("overlay: toast '{}'", text);
    if (!toastObj_) showNextToast();
}

void Overlay::showNextToast() {
    if (nextToast_ >= toasts_.size()) return;
    ToastRecord& rec = toasts_[nextToast_++];
    double now = object().engine()->clock().realtime();
    rec.shownAt = now;
    // Code 1 shown at 10.0 ends at 13.5; any other code ends at 12.0.
    toastEnds_ = now + toastSeconds(rec.durationCode);
    TextStyle st{.size = 20, .color = Color::white(), .align = kAlignCentre};
    Vec2 sz = measureText(st, rec.text);
    Object& t = object().createChild("Toast");
    // The margins are 30 at each side and 12 above and below: text 100 wide gives the minimum of
    // 200, text 300 wide gives 360.
    t.setSize(std::max(200.f, sz.x + 60), std::max(52.f, sz.y + 24));
    // Needs the size set above, since placement measures the toast's strip from it.
    placeToast(t);
    auto& img = panelImage(t, theme.toast, theme.toastBorder, Color{0.1f, 0.1f, 0.1f, 0.85f});
    // Neither the picture nor the fade group takes the pointer, so controls beneath a toast can
    // still be pressed.
    img.raycastTarget = false;
    auto& fade = t.addComponent<FadeGroup>();
    fade.alpha = 0;
    fade.blocksRaycasts = false;
    tweenAlpha(t, 1, 0.2).setIgnoreTimeScale();
    addText(t, "Text", rec.text, st, {0, 0}, t.size());
    toastObj_ = &t;
}

void Overlay::placeToast(Object& t) {
    Engine* e = object().engine();
    // The bottom of the screen unless a button the user may need is there (a pop-up's buttons,
    // the hand, Take and Pass): then the first height whose strip covers the fewest of them.
    constexpr float kHeights[] = {-250, 250, -160, 160, 0};
    std::vector<Rect> buttons;
    if (e) buttons = e->input().focusManager().reachableButtonRects();
    const Vec2 size = t.size();
    float best = kHeights[0];
    int bestHits = -1;
    for (float y : kHeights) {
        // Local y runs up from the canvas centre while rectangles run down from the top, hence the
        // minus. A 200 by 52 toast at y -250 gives a 216 by 68 strip, with its top 216 below the
        // centre; the extra 8 on each side keeps buttons from touching it.
        const Rect strip{kCanvasWidth / 2 - size.x / 2 - 8, kCanvasHeight / 2 - y - size.y / 2 - 8,
                         size.x + 16, size.y + 16};
        int hits = 0;
        for (const Rect& b : buttons)
            if (b.x < strip.x + strip.w && strip.x < b.x + b.w && b.y < strip.y + strip.h &&
                strip.y < b.y + b.h)
                ++hits;
        // Strictly fewer, so the earlier height wins a tie: hits of 2, 1, 1, 3, 2 choose 250. The
        // initial -1 lets the first height in whatever its count.
        if (bestHits < 0 || hits < bestHits) {
            best = y;
            bestHits = hits;
        }
        if (hits == 0) break;
    }
    if (t.localPosition().y != best) t.setLocalPosition(0, best);
    // Read after the move, so a version change caused by the move itself does not bring another
    // placement on the next frame.
    toastTree_ = e ? e->treeVersion() : 0;
}

void Overlay::update() {
    Engine* e = object().engine();
    double now = e->clock().realtime();
    // Buttons may have come or gone since the last placement, so a changed tree has the toast
    // placed again.
    if (Object* t = toastObj_.get(); t && e->treeVersion() != toastTree_) placeToast(*t);
    if (Object* t = toastObj_.get()) {
        if (now >= toastEnds_) {
            destroy(t);
            // Cleared before the next toast is tried: if the queue is empty, the empty reference
            // lets a later showToast display at once.
            toastObj_.reset();
            showNextToast();
        } else if (now >= toastEnds_ - 0.3 && !isTweening(*t)) {
            // Starts in the last 0.3 s, at 11.7 for a toast ending at 12.0. The tween check keeps
            // later frames from restarting the fade while it runs.
            tweenAlpha(*t, 0, 0.3).setIgnoreTimeScale();
        }
    }
    if (logViewer_ && now >= logRefreshAt_) refreshLogViewer();
}

bool Overlay::logViewerOpen() const {
    return bool(logViewer_);
}

void Overlay::toggleLogViewer() {
    if (Object* v = logViewer_.get()) {
        destroy(v);
        logViewer_.reset();
        return;
    }
    Object& v = object().createChild("LogViewer");
    v.setSize(1200, 640);
    auto& bg = v.addComponent<ImageView>(nullptr, Color{0.05f, 0.07f, 0.06f, 0.92f});
    bg.raycastTarget = true;
    addText(v, "Heading", N_("Diagnostic Log (F12 closes)"),
            {.size = 20, .bold = true, .color = kGold}, {0, 295}, {1160, 36});
    addText(v, "Lines", "", {.size = 14, .color = Color::white(), .wrapWidth = 1160}, {0, -20},
            {1160, 580})
        .verticalAlign = 0;
    auto& close = addButton(v, "Close", "close", nullptr, {560, 295}, {60, 36}, "X",
                            {.size = 20, .bold = true, .color = Color::white()});
    close.object().getComponent<ImageView>()->color = Color::rgba8(0xc8, 0x42, 0x3b);
    close.onClick.push_back([this] { toggleLogViewer(); });
    logViewer_ = &v;
    // Fills the panel at once instead of on the next update; logViewer_ must be set first or the
    // refresh returns early.
    refreshLogViewer();
}

void Overlay::refreshLogViewer() {
    Object* v = logViewer_.get();
    if (!v) return;
    logRefreshAt_ = object().engine()->clock().realtime() + 0.5;
    std::string text;
    for (auto& line : recentLogLines(34)) {
        // A line of 170 is kept whole; one of 171 is cut to 167 plus three dots, which is 170
        // again.
        text += line.size() > 170 ? line.substr(0, 167) + "..." : line;  // lines are masked already
        text += '\n';
    }
    if (auto* lines = v->findChild("Lines")) lines->getComponent<TextView>()->text = text;
}

// Reports the whole history, not just what is on screen: "open" follows from an empty answer, and
// "shown" stays true after a toast has gone.
Json Overlay::stateJson() const {
    Json j = Json::object();
    Json d = Json::array();
    for (auto& r : dialogs_)
        d.push_back({{"title", r.title},
                     {"message", r.message},
                     {"buttons", r.buttons},
                     {"open", r.answer.empty()},
                     {"answer", r.answer}});
    j["dialogs"] = d;
    Json t = Json::array();
    for (auto& r : toasts_)
        t.push_back({{"text", r.text}, {"duration", r.durationCode}, {"shown", r.shownAt >= 0}});
    j["toasts"] = t;
    j["logViewer"] = logViewerOpen();
    return j;
}

}  // namespace platform
