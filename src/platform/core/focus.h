// Keyboard focus: which control the keys act on, the gold ring that shows it, and what the keys
// mean when nothing else takes them. The keyboard reaches what the pointer can reach: the
// controls drawn at or above the topmost modal blocker (an active, full-canvas raycast target,
// such as a pop-up's dimmed backdrop), or every control when no blocker is up. Tab, Shift+Tab
// and the arrows move the focus over the buttons and input fields there, in reading order; Enter
// and Space press the focused control (its own click handler); Enter with nothing focused presses
// the layer's default button and Escape its dismiss button; a letter presses a button that has
// it as its shortcut. Relies on the object tree and the controls (core/controls.h); the input
// router owns it and hands it every key that no text field keeps.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/controls.h"
#include "platform/core/json.h"
#include "platform/core/life.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class Engine;

// Components that see keys before their default meanings: the hand, the lobby's back key, the
// help pages. Asked newest first; a handler checks itself whether it is reachable (nothing modal
// over it) and returns true when it has used the key.
class KeyHandler {
public:
    virtual ~KeyHandler() = default;
    virtual bool onKey(const std::string& key) = 0;
};

// Implemented by components whose object can hold the keyboard focus without being a button (a
// card of the hand): told when the focus comes and goes, and asked first when Enter or Space is
// pressed on it (true: used).
class FocusListener {
public:
    virtual ~FocusListener() = default;
    virtual void onKeyFocus(bool focused) = 0;
    virtual bool onKeySubmit() { return false; }
    // Whether the object may take the focus now (a card that has left the hand may not).
    virtual bool acceptsKeyFocus() const { return true; }
};

// A row of items reached with Left/Right, Home/End and the digits 1-9 (the n-th item): the
// children of its object that carry a FocusListener, in left-to-right order. Its items are left
// out of the Tab order. When the focused item leaves the row (a card thrown), the focus moves to
// the item that took its place.
class FocusRow final : public Component, public KeyHandler {
public:
    std::vector<Object*> items() const;  // in screen order, left to right
    bool onKey(const std::string& key) override;
    void onEnable() override;
    void lateUpdate() override;
    std::string_view typeName() const override { return "FocusRow"; }

private:
    void focusItem(const std::vector<Object*>& row, size_t index);
    Ref<Object> lastFocused_;
    size_t lastIndex_ = 0;
};

// The ring: a full-canvas graphic on top of the overlay layer that outlines the focused control
// wherever it is drawn this frame. An item of a FocusRow (a card of a fanned hand) gets its ring
// inside its own edges, drawn with it: the items that lie over it cover it as they cover the
// item, and the ring never lies over a neighbour. The focus places the ring; the tree walk
// (media/render.cpp), which holds the canvas, draws both kinds where it meets them.
class FocusRingView final : public Graphic {
public:
    FocusRingView() { raycastTarget = false; }
    void draw(DrawContext&) override {}  // drawn by the tree walk
    std::string_view typeName() const override { return "FocusRing"; }
};

// A modal blocker: an enabled graphic that takes raycasts over the whole canvas, such as a
// pop-up's dimmed backdrop.
bool isModalBlocker(const Object& o);

// Whether the ring of `o` is drawn with it rather than over everything: an item of a FocusRow.
bool ringDrawnWithItem(const Object& o);

class FocusManager {
public:
    explicit FocusManager(Engine& engine);
    ~FocusManager();
    FocusManager(const FocusManager&) = delete;
    FocusManager& operator=(const FocusManager&) = delete;

    // Command words whose buttons take Enter (default) and Escape (dismiss) when they leave
    // their role to the word (KeyRole::Auto). The platform's own overlays' words are known.
    void addDefaultWords(std::initializer_list<std::string_view> words);
    void addDismissWords(std::initializer_list<std::string_view> words);

    // `handler` must be a KeyHandler too; it is asked while it is active and enabled.
    void addKeyHandler(Component& handler);
    // Key handlers first; true when one of them used the key.
    bool offerKey(const std::string& key);
    // The key's default meaning (Tab, arrows, Enter, Space, Escape, shortcuts).
    void defaultKey(const std::string& key);
    // The pointer went down: keyboard mode ends and the ring goes.
    void pointerPressed();
    // Once a frame (the router calls it): drops a focus that can no longer be reached, follows
    // a new pop-up with the focus while the keyboard is in use, hides the close buttons of
    // pop-ups covered by another pop-up.
    void refresh();

    // The focused control, null when none (or it went away).
    Object* focused();
    // Puts the focus (and the ring) on any object; null clears it.
    void setFocus(Object* o);
    bool keyboardMode() const { return keyboardMode_; }

    // The topmost modal blocker under the pointer's rules (a fade group that is transparent or
    // lets raycasts through hides what is below it), or null. `structural` ignores fade alpha: a
    // pop-up still fading in or out counts.
    Object* topBlocker(bool structural = false);
    // Drawn at or above the topmost blocker (everything is, when none is up).
    bool reachable(const Object& o, bool structural = false);
    // For a pop-up that handles the back key itself: Escape was pressed this frame and `part`
    // (a part of the pop-up drawn above its backdrop) is on top. The key is taken only then, so
    // that a pop-up or advert above gets it instead.
    bool backPressedFor(const Object& part);
    // Buttons and input fields the focus can move over, in reading order.
    std::vector<Object*> focusables();
    // The buttons Enter and Escape press when nothing is focused, or null.
    Button* defaultButton();
    Button* dismissButton();
    // Screen rectangles of the interactable buttons that can be reached, pop-ups fading in
    // included (what a toast must keep clear of).
    std::vector<Rect> reachableButtonRects();

    Json stateJson();  // the focused control's path, or null

private:
    struct Scan;  // one walk of the tree in drawing order
    Scan scanControls(bool structural);
    void moveSequential(int step);
    void moveSpatial(Vec2 dir);
    void press(Object& o);
    Button* roleButton(KeyRole role);
    void hideCoveredCloses();
    void ensureRing();
    bool isRole(const Button& b, KeyRole role) const;
    // Drawing order alone: o is b, lies under b, or is drawn after it (true when b is null).
    bool drawnAtOrAbove(const Object& o, const Object* b) const;

    Engine& engine_;
    std::unordered_set<std::string> defaultWords_, dismissWords_;
    std::vector<Ref<Component>> handlers_;
    Ref<Object> focused_;
    Ref<Object> ring_;
    bool keyboardMode_ = false;
    // The layer the focus was last in and what was focused in each layer left behind, so that
    // closing a pop-up gives the focus back to the control that opened it.
    Ref<Object> scope_;
    bool scopeKnown_ = false, scopeWasBlocker_ = false;
    struct Remembered {
        Ref<Object> scope;  // null: the screen with no blocker
        Ref<Object> focus;
    };
    std::vector<Remembered> remembered_;
    // Close buttons hidden while their pop-up is covered, each with the fade group that hides it.
    struct Hidden {
        Ref<Object> button;
        Ref<Component> fade;
    };
    std::vector<Hidden> hidden_;
    // The tree as the last pass saw it; with fewer than two pop-ups up and nothing hidden, only
    // a change at the top of a layer can give the pass something to do.
    uint64_t coveredTree_ = ~uint64_t(0), coveredTop_ = ~uint64_t(0);
    bool watchWholeTree_ = true;
    std::vector<Object*> popupsScratch_;
    std::vector<Button*> coveredScratch_, buttonsScratch_;
    // Per-frame caches of the two blockers.
    int64_t cacheFrame_[2] = {-1, -1};
    uint64_t cacheTree_[2] = {0, 0};
    Ref<Object> cacheBlocker_[2];
};

}  // namespace platform
