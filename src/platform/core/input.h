// Pointer and key input. Events are queued as they arrive (window events, the script driver)
// and delivered at the start of the next frame, stamped with that frame's real time. A pointer
// event goes to the topmost raycast target under the pointer and then to the nearest component
// on it or its ancestors that handles that kind of event. One pointer at a time; touches arrive
// as the same pointer events.
//
// Drag threshold: a press becomes a drag once the pointer has moved 10 canvas pixels from where
// it went down. After that the release sends no click.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/life.h"
#include "platform/core/math.h"

namespace platform {

class Clock;
class Component;
class Engine;
class FocusManager;
class Object;

inline constexpr float kDragThreshold = 10.f;

enum PointerEventBits : unsigned {
    kPointerEnter = 1 << 0,
    kPointerExit = 1 << 1,
    kPointerDown = 1 << 2,
    kPointerUp = 1 << 3,
    kPointerClick = 1 << 4,
    kBeginDrag = 1 << 5,
    kDrag = 1 << 6,
    kEndDrag = 1 << 7,
    kScroll = 1 << 8,
    kAllDrag = kBeginDrag | kDrag | kEndDrag,
};

// What Enter (Default) and Escape (Dismiss) do to a button when nothing is focused. Auto leaves
// it to the button's command word (FocusManager's word lists).
enum class KeyRole { Auto, None, Default, Dismiss, DefaultAndDismiss };

struct PointerEvent {
    Vec2 position;         // screen pixels (y down)
    Vec2 pressPosition;    // where the pointer went down
    Vec2 delta;            // movement since the previous event
    double clickTime = 0;  // real seconds of this click (as the clock stamps it)
    int clickCount = 0;
    float scrollDelta = 0;  // wheel: positive = away from the user (scroll up)
    bool dragging = false;
};

// Implemented by components that take pointer events; handledEvents() says which.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual unsigned handledEvents() const = 0;
    virtual void onPointerEnter(const PointerEvent&) {}
    virtual void onPointerExit(const PointerEvent&) {}
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
    virtual void onScroll(const PointerEvent&) {}
};

// Receives typed text and editing keys while it has the keyboard focus.
class TextReceiver {
public:
    virtual ~TextReceiver() = default;
    virtual void onTextInput(const std::string& utf8) = 0;
    virtual void onEditKey(const std::string& key) = 0;  // "backspace", "delete", "return", ...
    virtual void onFocusLost() = 0;
};

// Keys: a field being edited takes them first (Escape and Tab still go on); then the focus
// manager's key handlers (the hand, the lobby, the help pages); then the key is "pressed this
// frame" for the components that poll for it, and at the end of the frame, unless one of them
// asked for it, it takes its default meaning (FocusManager::defaultKey). Asking
// keyPressedThisFrame counts as taking the key: a pop-up that handles the back key itself is
// not also closed by its dismiss button.
class InputRouter {
public:
    explicit InputRouter(Engine& engine);
    ~InputRouter();
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // Queue events (screen pixels of the logical canvas).
    void pointerMove(Vec2 screen);
    void pointerDown(Vec2 screen);
    void pointerUp(Vec2 screen);
    void scroll(Vec2 screen, float delta);
    // Lower-case names: "escape", "return", "space", "tab", "shift+tab", "left", "home", "f12",
    // "backspace", digits and letters.
    void keyDown(const std::string& name);
    void textInput(const std::string& utf8);

    // Delivers the queued events; the engine calls it at the start of every frame.
    void process();
    // Ends the frame's key state (keys pressed this frame are forgotten).
    void endFrame() {
        // Clearing a hash set wipes its buckets even when it is empty, as it is most frames.
        if (!keysThisFrame_.empty()) keysThisFrame_.clear();
        if (!keysTaken_.empty()) keysTaken_.clear();
        downThisFrame_ = upThisFrame_ = false;
    }
    // Whether the key was pressed in this frame; a true answer takes the key (see above).
    bool keyPressedThisFrame(const std::string& name) const {
        if (keysThisFrame_.count(name) == 0) return false;
        keysTaken_.insert(name);
        return true;
    }
    FocusManager& focusManager() { return *focusManager_; }
    // The primary pointer's press and release in this frame, for code that polls (swipes).
    bool pointerWentDownThisFrame() const { return downThisFrame_; }
    bool pointerWentUpThisFrame() const { return upThisFrame_; }
    Vec2 lastDownPosition() const { return lastDown_; }
    Vec2 lastUpPosition() const { return lastUp_; }
    bool hasQueuedEvents() const { return !queue_.empty(); }

    // Topmost object under the point that takes raycasts (active, enabled graphic, not faded out).
    Object* hitTest(Vec2 screen) const;
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerIsDown() const { return down_; }

    void setFocus(Component* receiver);  // must also be a TextReceiver; null clears
    Component* focus() const { return focus_.get(); }

    // What happened to the last event, for the script driver's answer.
    Object* lastClickTarget() const { return lastClick_.get(); }
    // Path of the object that took the last click, kept even if the click destroyed it.
    const std::string& lastClickPath() const { return lastClickPath_; }
    uint64_t clickCount() const { return clicks_; }

private:
    enum class Kind { Move, Down, Up, Scroll, Key, Text };
    struct Queued {
        Kind kind;
        Vec2 pos;
        float delta = 0;
        std::string text;
    };
    void deliverMove(Vec2 pos);
    void deliverDown(Vec2 pos);
    void deliverUp(Vec2 pos);
    void deliverScroll(Vec2 pos, float delta);
    void deliverKey(const std::string& name);
    void updateHover(Vec2 pos);
    PointerEvent makeEvent(Vec2 pos) const;

    Engine& engine_;
    std::vector<Queued> queue_;
    std::vector<Queued> delivering_;  // the events being delivered (storage kept)
    std::unordered_set<std::string> keysThisFrame_;
    mutable std::unordered_set<std::string> keysTaken_;  // asked for by a component this frame
    std::unique_ptr<FocusManager> focusManager_;
    bool downThisFrame_ = false, upThisFrame_ = false;
    Vec2 lastDown_{}, lastUp_{};
    Object* hitAt(Vec2 pos);  // hitTest, remembered within one delivery pass
    bool cacheValid_ = false;
    Vec2 cachePos_{};
    uint64_t cacheVersion_ = 0;
    Ref<Object> cacheHit_;
    Object* cacheRaw_ = nullptr;
    Vec2 pointer_{-1, -1};
    bool hoverValid_ = false;
    Vec2 pressPos_{};
    bool down_ = false;
    bool dragging_ = false;
    bool eligibleForClick_ = false;
    Ref<Object> pressTarget_;           // object that received the press
    Ref<Object> dragTarget_;            // object whose handler receives the drag
    std::vector<Ref<Object>> hovered_;  // hovered object and its ancestors, innermost first
    std::vector<Object*> hoverChain_;   // scratch lists of updateHover
    std::vector<Ref<Object>> hoverNext_;
    Ref<Component> focus_;
    Ref<Object> lastClick_;
    std::string lastClickPath_;
    uint64_t clicks_ = 0;
};

// Nearest object from `start` up whose components handle any of `bits`; the handler found.
PointerHandler* findHandler(Object* start, unsigned bits, Object** owner = nullptr);

}  // namespace platform
