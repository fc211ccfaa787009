// The object tree: named objects with a transform, an active flag, children in drawing order,
// and components. Components get the life-cycle hooks in this order: awake (creation), onEnable,
// start (before their first frame), then update and lateUpdate every frame, onDisable when their
// object leaves the active tree, onDestroy; plus onApplicationPause and onApplicationQuit.
//
// Coordinates: local position is relative to the parent's anchor point (anchor (0.5, 0.5) of the
// parent's rectangle by default), in canvas units with y up. An object's rectangle is `size`
// around its pivot. Euler z turns about the screen axis; euler y and x turn about the vertical
// and horizontal axes, which on a flat canvas squash the object (a 90 degree turn is edge-on).
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/life.h"
#include "platform/core/math.h"
#include "platform/core/scheduler.h"
#include "platform/core/sequence.h"
#include "platform/core/timeline.h"

namespace platform {

class Engine;
class Object;
struct Tween;

// Bits telling the engine which per-frame hooks a component type overrides, so that only those
// components are visited each frame.
enum HookBits : unsigned { kHookUpdate = 1, kHookLateUpdate = 2, kHookStart = 4 };

// What a component is for the tree walks (hit tests, drawing, input routing), so that they test
// a bit instead of casting every component of every object they pass.
enum ComponentRole : unsigned {
    kRoleGraphic = 1,
    kRoleFadeGroup = 2,
    kRoleMask = 4,
    kRolePointer = 8
};

// One id per component type: the address of a per-type tag. Comparing two is one integer test,
// where comparing type_info objects may compare their names.
using ComponentTypeId = const void*;
template <class T>
ComponentTypeId componentTypeId() {
    static const char tag = 0;
    return &tag;
}

// What a component was built with (the settings a screen's template gave it, not its state of
// play), so that a screen used again can be put back as built (BuiltState, Engine's screen
// reset). Only the widgets have such settings; a controller puts its own fields back itself.
class BuiltSettings {
public:
    virtual ~BuiltSettings() = default;
    // Puts the settings back on `c`, the live component they were taken from.
    virtual void restore(Component& c) const = 0;
    // A text of the program's own said again in the language spoken now (a label's record).
    virtual void sayAgain() {}
};

// Built settings that are copies of some of a component's fields (members of T or of its bases),
// put back in the order given: FieldSettings<ImageView, &ImageView::sprite, ...>.
template <class T, auto... Fields>
class FieldSettings final : public BuiltSettings {
public:
    explicit FieldSettings(const T& c) : values_(c.*Fields...) {}
    void restore(Component& c) const override {
        putBack(static_cast<T&>(c), std::index_sequence_for<decltype(Fields)...>{});
    }

private:
    template <size_t... I>
    void putBack(T& t, std::index_sequence<I...>) const {
        ((t.*Fields = std::get<I>(values_)), ...);
    }
    std::tuple<std::remove_cvref_t<decltype(std::declval<const T&>().*Fields)>...> values_;
};

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Object& object() const { return *object_; }
    Object* gameObject() const { return object_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    const Life& lifeToken() const { return life_; }
    // The exact type this component was added as (see componentTypeId).
    ComponentTypeId typeId() const { return typeId_; }
    // The component as a pointer-event handler, when its type is one (else null).
    PointerHandler* pointerHandler() const { return pointer_; }

    // Timed sequences owned by this component. Starting runs the sequence up to its first wait.
    SequenceHandle startCoroutine(Sequence seq, std::string label = {});
    void stopAllCoroutines();
    size_t runningCoroutines() const;

    // Calls scheduled by name in game time (like a script's delayed invoke). Cancelled by name,
    // all at once, and when the component is destroyed.
    void invoke(std::string_view name, double delay, std::function<void()> fn);
    void invokeRepeating(std::string_view name, double delay, double rate,
                         std::function<void()> fn);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;

    // Life-cycle hooks; public so that the engine and tests can drive them.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}

    bool hasRole(unsigned role) const { return (roles_ & role) != 0; }

    // Name of the component type for `tree` output.
    virtual std::string_view typeName() const { return "Component"; }
    // The settings to put back when the screen is used again (see BuiltSettings); none here.
    virtual std::unique_ptr<BuiltSettings> builtSettings() const { return nullptr; }

protected:
    unsigned roles_ = 0;  // ComponentRole bits, set by the constructors of the role's classes

private:
    friend class Object;
    friend class Engine;
    friend class BuiltState;
    friend struct SequenceState;
    friend class SequenceHandle;
    void reapSequence(SequenceState* s);
    // A call scheduled by name. Entries are reused once their call has run or been cancelled
    // (serial 0), keeping their name's storage, so that a component that schedules the same call
    // again and again allocates nothing for it.
    struct Invoke {
        std::string name;
        uint64_t serial = 0;  // 0: free entry
        Scheduler::TaskId task = 0;
        std::function<void()> fn;
        double rate = -1;  // seconds between repeated calls; negative for a single call
        double due = 0;    // when the pending call is due, on the object's timeline
    };
    size_t addInvoke(std::string_view name, std::function<void()> fn, double rate);
    void scheduleInvoke(size_t index);
    void runInvoke(size_t index, uint64_t serial);
    void freeInvoke(Invoke& inv);

    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable has run and onDisable has not
    bool wakeAgain_ = false;      // awake when a screen reset began (Engine::resetScreen)
    unsigned hooks_ = 0;
    ComponentTypeId typeId_ = nullptr;
    PointerHandler* pointer_ = nullptr;
    Life life_;
    std::vector<std::shared_ptr<SequenceState>> sequences_;
    std::vector<Invoke> invokes_;
    uint64_t invokeSerial_ = 0;
};

class Object {
public:
    explicit Object(std::string name = "Object");
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const Life& lifeToken() const { return life_; }
    bool destroyed() const { return !life_.alive(); }

    // --- hierarchy ---
    Object* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Object* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // Creates a child at the end of the drawing order (drawn on top of its siblings).
    Object& createChild(std::string name);
    // Moves this object under another parent (ownership moves with it); keepWorld keeps its
    // on-screen position, angle and scale.
    void setParent(Object* newParent, bool keepWorld = true);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();
    // Finds a descendant by a '/'-separated path of names (first match at each level).
    Object* find(std::string_view path) const;
    Object* findChild(std::string_view name) const;
    std::string path() const;  // names from the root, '/'-separated
    // Appends path() to `out` (a kept string reuses its storage).
    void appendPath(std::string& out) const;
    Object* root();
    Engine* engine() const { return engine_; }
    // The timeline (timeline.h) this object waits and tweens on: its own, given by
    // Engine::giveOwnTimeline, or the nearest ancestor's; 0, the clock's own, when none has one.
    TimelineId timeline() const {
        for (const Object* o = this; o; o = o->parent_)
            if (o->ownTimeline_ != 0) return o->ownTimeline_;
        return 0;
    }
    TimelineId ownTimeline() const { return ownTimeline_; }

    // --- activity ---
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return active_ && (!parent_ || parent_->activeInHierarchy()); }
    void setActive(bool on);

    // --- transform ---
    // Every setter that changes a value marks the cached world transforms of the subtree as stale
    // (see worldMatrix); writing the value already held (bit for bit), as a reset or a layout of
    // what already stands in place does, leaves every cache as it is.
    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        if (sameBits(p, localPosition_)) return;
        localPosition_ = p;
        transformChanged();
    }
    void setLocalPosition(float x, float y) { setLocalPosition({x, y, localPosition_.z}); }
    const Vec3& localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(Vec3 e) {
        if (sameBits(e, localEuler_)) return;
        localEuler_ = e;
        transformChanged();
    }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        if (sameBits(s, localScale_)) return;
        localScale_ = s;
        transformChanged();
    }
    void setLocalScale(float s) { setLocalScale({s, s, s}); }
    Vec2 size() const { return size_; }
    void setSize(Vec2 s) {
        const bool wasCanvasSized = canvasSized();
        size_ = s;
        transformChanged();  // children are placed from this rectangle's pivot
        if (wasCanvasSized != canvasSized()) canvasSizeChanged();
    }
    void setSize(float w, float h) { setSize({w, h}); }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p) {
        pivot_ = p;
        transformChanged();
    }
    // As large as the canvas (to a pixel), as pop-ups and their backdrops are.
    bool canvasSized() const { return size_.x >= kCanvasWidth - 1 && size_.y >= kCanvasHeight - 1; }
    // A layer root, a child of one, or a canvas-sized object whose parent is at the top too: the
    // part of the tree where pop-ups are looked for (FocusManager). A change below it, such as a
    // card moving within a hand, cannot make a pop-up appear, go or change places.
    bool atLayerTop() const {
        for (const Object* o = this;; o = o->parent_) {
            if (!o->parent_ || !o->parent_->parent_) return true;
            if (!o->canvasSized()) return false;
        }
    }
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a) {
        anchor_ = a;
        transformChanged();
    }

    // Local to canvas transform (canvas units, y up, origin at the canvas centre).
    Affine localMatrix() const;
    // The parent's world transform after this object's local one. Kept between calls and worked
    // out again only after a transform of this object or of an ancestor changed.
    const Affine& worldMatrix() const { return worldStale_ ? computeWorld() : world_; }
    // Canvas-space bounds (x, y of the lower-left corner, y up) that hold the rectangle of every
    // object with a graphic in this subtree, leaving out inactive children, with a small margin
    // for rounding: a point outside them hits nothing in the subtree. Kept like the world
    // transform; empty (negative size) when nothing in the subtree could be hit.
    const Rect& subtreeBounds() const { return boundsStale_ ? computeBounds() : bounds_; }
    // World position is the canvas point of the object's origin (its pivot), z kept from local.
    Vec3 position() const;
    void setPosition(Vec3 world);
    // Angle about the screen axis in canvas space, and the overall scale factors.
    float worldAngleZ() const;
    Vec2 worldScale() const;
    // The object's rectangle in local units (x, y of its lower-left corner, y up).
    Rect localRect() const;
    // Axis-aligned bounds of the rectangle on screen (pixels, y down, top-left origin).
    Rect screenRect() const;
    bool containsScreenPoint(Vec2 screen) const;

    // --- components ---
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        unsigned hooks = 0;
        if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>)
            hooks |= kHookUpdate;
        if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
            hooks |= kHookLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::start), void (Component::*)()>)
            hooks |= kHookStart;
        ref.typeId_ = componentTypeId<T>();
        if constexpr (std::is_base_of_v<PointerHandler, T>) {
            ref.roles_ |= kRolePointer;
            ref.pointer_ = static_cast<PointerHandler*>(&ref);
        }
        attach(std::move(c), hooks);
        return ref;
    }
    template <class T>
    T* getComponent() const {
        if constexpr (std::is_base_of_v<Component, T>) {
            // Exact type first, by id; then, for a base class, the types known to derive from it.
            const ComponentTypeId id = componentTypeId<T>();
            for (size_t i = 0, n = components_.size(); i < n; ++i)
                if ((i < kTypeSlots ? componentTypes_[i] : components_[i]->typeId_) == id)
                    return static_cast<T*>(components_[i].get());
            if constexpr (!std::is_final_v<T>)
                for (auto& c : components_)
                    if (derivesFrom<T>(*c)) return static_cast<T*>(c.get());
            return nullptr;
        } else {
            for (auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
            return nullptr;
        }
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Whether any component of this object has one of the roles (ComponentRole bits): the tree
    // walks pass objects without the role they look for without visiting their components.
    bool hasComponentRole(unsigned roles) const { return (componentRoles_ & roles) != 0; }

    // Survives screen changes (moved to the engine's persistent root when a screen unloads).
    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
    void setDontDestroyOnLoad(bool on) { dontDestroyOnLoad_ = on; }

private:
    friend class Engine;
    friend class Component;
    friend class BuiltState;
    // Whether a component's exact type derives from T. The answer depends on the type alone, so
    // each (T, type) pair pays for one dynamic_cast; the few pairs met are kept in a short list.
    template <class T>
    static bool derivesFrom(Component& c) {
        if constexpr (std::is_same_v<T, Component>) return true;
        // Never destroyed, like the life table: lookups may run during static destruction.
        static auto* known = new std::vector<std::pair<ComponentTypeId, bool>>;
        for (auto& [id, yes] : *known)
            if (id == c.typeId_) return yes;
        bool yes = dynamic_cast<T*>(&c) != nullptr;
        if (c.typeId_) known->emplace_back(c.typeId_, yes);
        return yes;
    }
    // Bitwise, not by value: 0 and -0 differ in what a matrix inverse makes of them.
    static bool sameBits(const Vec3& a, const Vec3& b) {
        return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
    }
    // A transform of this object changed: its subtree's world transforms and bounds are stale,
    // and so are the bounds of its ancestors.
    void transformChanged() {
        if (!worldStale_) markSubtreeStale();
        markBoundsStaleUp(parent_);
    }
    void markSubtreeStale();
    void canvasSizeChanged();
    const Affine& computeWorld() const;
    const Rect& computeBounds() const;
    static void markBoundsStaleUp(Object* from) {
        for (Object* o = from; o && !o->boundsStale_; o = o->parent_) o->boundsStale_ = true;
    }
    void attach(std::unique_ptr<Component> c, unsigned hooks);
    void adoptEngine(Engine* e);
    void propagateActivation(bool nowActive);
    void markDestroyed();
    std::unique_ptr<Object> detach();

    std::string name_;
    Object* parent_ = nullptr;
    Engine* engine_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    unsigned componentRoles_ = 0;  // the roles of components_, together
    // The exact types of the first components, beside the object: a lookup by type reads them
    // here instead of in each component.
    static constexpr size_t kTypeSlots = 4;
    ComponentTypeId componentTypes_[kTypeSlots] = {};
    bool active_ = true;
    bool dontDestroyOnLoad_ = false;
    bool destroyQueued_ = false;
    TimelineId ownTimeline_ = 0;  // released by the engine with the object
    Vec3 localPosition_{};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
    Vec2 size_{100, 100};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchor_{0.5f, 0.5f};
    // Caches. A stale world transform means every descendant's is stale too; stale bounds mean
    // every ancestor's are stale too: so marking stops at the first node already marked.
    mutable bool worldStale_ = true;
    mutable bool boundsStale_ = true;
    mutable Affine world_{};
    mutable Rect bounds_{};
    Life life_;
    uint32_t builtStamp_ = 0;  // the BuiltState record holding this object, if any
    // The last tween begun on each property (position, scale, angles, alpha), checked by id.
    friend class TweenManager;
    Tween* tweenChannel_[4] = {nullptr, nullptr, nullptr, nullptr};
    uint64_t tweenChannelId_[4] = {0, 0, 0, 0};
};

// Queues an object for destruction at the end of the frame (the object stays usable until then,
// but lookups by path no longer find it).
void destroy(Object* obj);
void destroy(Object& obj);

}  // namespace platform
