// The engine: owns the object tree's roots, the clock, the scheduler, the tweens and the input
// router, and steps one frame at a time. A frame runs, in order:
//   1. input events queued since the last frame, and HTTP completions (frame hooks)
//   2. start() of components enabled since the last frame
//   3. update() hooks            4. due calls and sequence waits (game and real time)
//   5. tweens                    6. lateUpdate() hooks
//   7. late-frame actions        8. queued destructions, then a queued screen change
// Changes to the tree that would disturb the walk (destruction, screen changes) are queued and
// applied in step 8. Creation is immediate: a new object's awake and onEnable run at once and
// its start runs at the beginning of the next frame.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scheduler.h"

namespace platform {

class Button;
class TweenManager;
class InputRouter;
class BuiltState;

// Root objects in drawing order: the loaded screen, the objects that survive screen changes,
// and the overlay layer (dialogs, toasts, adverts, the log viewer) above everything.
enum class Layer { Screen = 0, Persistent = 1, Overlay = 2 };

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the last one constructed and not yet destroyed).
    static Engine* current();

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Scheduler& scheduler() { return scheduler_; }
    const Timelines& timelines() const { return timelines_; }
    TweenManager& tweens() { return *tweens_; }
    InputRouter& input() { return *input_; }

    Object& root(Layer layer);
    Object& screenRoot() { return root(Layer::Screen); }
    Object& persistentRoot() { return root(Layer::Persistent); }
    Object& overlayRoot() { return root(Layer::Overlay); }

    // --- screens ---
    using ScreenFactory = std::function<void(Object& screenRoot)>;
    // Puts a screen's objects back as its factory built them, when the screen is loaded over
    // itself (see loadScreen).
    using ScreenReset = std::function<void(Object& screenRoot)>;
    void registerScreen(const std::string& name, ScreenFactory factory, ScreenReset reset = {});
    bool hasScreen(const std::string& name) const { return screens_.count(name) != 0; }
    // Queues a screen change: at the end of the frame the current screen's objects are destroyed
    // (those marked to survive move to the persistent root) and the new screen is built.
    // A screen registered with a reset and loaded over itself keeps its objects instead, to the
    // same effect: every component hears onDisable and onDestroy, its sequences and calls and
    // the tweens of its objects end; the reset puts the objects back as built (destroying or
    // retiring what the screen gained meanwhile); then every component wakes as at its creation
    // (awake, onEnable, start at the start of the next frame), in tree order.
    bool loadScreen(const std::string& name);
    // Builds the named screen now; only for start-up before the first frame.
    bool loadScreenNow(const std::string& name);
    const std::string& currentScreen() const { return currentScreen_; }
    bool screenLoadPending() const { return !pendingScreen_.empty(); }

    // --- frame ---
    // One frame of realDelta seconds counted as `frames` frames.
    void step(double realDelta, int64_t frames = 1);
    // Real seconds until the next scheduled event (call, wait, tween end, pending start), 0 when
    // something must run next frame, negative when nothing is scheduled at all.
    double realSecondsUntilNextEvent() const;
    // Runs fn after every per-frame hook of the current frame (or of the next frame, when called
    // outside a frame).
    void runLate(std::function<void()> fn);
    // Hooks the app adds to step 1 (input pumping, HTTP polling) in registration order.
    void addFrameHook(std::function<void()> hook) { frameHooks_.push_back(std::move(hook)); }

    // --- timelines (timeline.h) ---
    // Gives `o` and everything under it a timeline of its own, kept while `o` lives (the one it
    // has, if any). What is already pending under it stays on the time it was given in.
    TimelineId giveOwnTimeline(Object& o);
    // Pauses nest; while one is in force the timeline stands still: the sequences' waits, the
    // calls by name and the tweens of its objects wait, and then go on where they were.
    void pauseTimeline(TimelineId id);
    void resumeTimeline(TimelineId id);
    // The time on `o`'s timeline: what a component that moves something each frame reads.
    double timeOf(const Object& o, TimeBase base = TimeBase::Game) const {
        return timelines_.now(o.timeline(), base);
    }

    // --- buttons ---
    // Raised for every accepted click of every button of this engine, before the button's own
    // listeners (a click sound, say). Subscriptions end with the engine at the latest.
    Event<Button&>& buttonClicks() { return buttonClicks_; }

    // --- application events ---
    void broadcastPause(bool paused);
    void broadcastQuit();
    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

    // --- pools ---
    // Takes obj and its subtree out of the tree at once, to the same effect as destroying it for
    // everything else: its components hear onDisable and onDestroy, their sequences and calls
    // end, and every handle to it and every tween of it go dead. The caller keeps the objects,
    // detached and without an engine, to put them back with revive. Not for a layer root, nor
    // from inside a walk of obj's parent's children.
    std::unique_ptr<Object> retire(Object& obj);
    // Puts a retired object back at the end of parent's children, as if it had just been created
    // there: its components awake and are enabled (those of active objects), and start at the
    // start of the next frame.
    Object& revive(std::unique_ptr<Object> obj, Object& parent);

    // --- object life (used by Object and Component) ---
    void queueDestroy(Object* obj);
    void destroyNow(std::unique_ptr<Object> obj);
    void registerEnabled(Component* c);
    void unregisterEnabled(Component* c);
    void applyDestructions();
    size_t objectCount() const;
    // Changes whenever objects are created, moved in the tree, (de)activated or destroyed.
    uint64_t treeVersion() const { return treeVersion_; }
    // Changes with the tree version when the change lies at the top of a layer (see
    // Object::atLayerTop), where the pop-ups and their backdrops are: a card moving within a hand
    // leaves it alone, so the search for stacked pop-ups does not run for every card.
    uint64_t topVersion() const { return topVersion_; }
    // A change anywhere, or at `at` (a change of `at` itself or of its list of children).
    void bumpTree() {
        ++treeVersion_;
        ++topVersion_;
    }
    void bumpTree(const Object& at) {
        ++treeVersion_;
        if (at.atLayerTop()) ++topVersion_;
    }
    void bumpTop() { ++topVersion_; }

    // Finds an object by path. The first segment may name a layer root's child ("Dashboard"
    // screen objects, pop-ups, overlay objects) or the current screen's name.
    Object* findPath(std::string_view path) const;

private:
    void runStarts();
    void runHook(std::vector<Component*>& list, unsigned bit);
    void compact(std::vector<Component*>& list);
    void applyScreenChange();
    void resetScreen(Object& screen, const std::string& name, const ScreenReset& reset);
    // onDisable, the end of sequences, calls and tweens, then onDestroy (children first), for
    // every object of `order` (a subtree in pre-order).
    void endComponents(const std::vector<Object*>& order);
    // Destroys at once every object under `o` that the built state does not hold.
    void destroyUnrecorded(Object& o);
    void forEachEnabled(const std::function<void(Component&)>& fn);
    // The object's own timeline ends with it.
    void endTimeline(Object& o);
    // Every label of the program's own text said again in the language spoken now.
    void sayTextsAgain();

    Clock clock_;
    Timelines timelines_{clock_};
    Scheduler scheduler_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<InputRouter> input_;
    std::unique_ptr<Object> roots_[3];
    std::map<std::string, ScreenFactory> screens_;
    std::map<std::string, ScreenReset> resets_;
    std::unique_ptr<BuiltState> built_;  // the current screen as built, when it has a reset
    std::string currentScreen_;
    std::string pendingScreen_;
    std::vector<Component*> updaters_, lateUpdaters_;
    bool updatersDirty_ = false;
    std::vector<Ref<Component>> pendingStart_, startBatch_;
    std::vector<std::function<void()>> lateActions_, lateBatch_;
    std::vector<std::function<void()>> frameHooks_;
    std::vector<Object*> destroyQueue_, destroyBatch_;
    std::vector<Object*> destroyOrder_, destroyStack_;  // destroyNow's walk (storage kept)
    std::vector<Object*> retireOrder_, retireStack_;    // retire's walk (storage kept)
    bool retiring_ = false;
    std::vector<Object*> resetOrder_, resetStack_;  // resetScreen's walks (storage kept)
    bool destroying_ = false;
    bool inFrame_ = false;
    uint64_t treeVersion_ = 0;
    int languageToken_ = 0;
    uint64_t topVersion_ = 0;
    bool quitRequested_ = false;
    Event<Button&> buttonClicks_;
    Engine* previous_ = nullptr;
};

}  // namespace platform
