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

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/input.h"
#include "platform/life.h"
#include "platform/math.h"
#include "platform/scheduler.h"
#include "platform/sequence.h"

namespace platform {

class Engine;
class Object;
struct Tween;

// Bits telling the engine which per-frame hooks a component type overrides, so that only those
// components are visited each frame.
enum HookBits : unsigned { kHookUpdate = 1, kHookLateUpdate = 2, kHookStart = 4 };

// What a component is for the tree walks (hit tests, drawing, input routing), so that they test
// a bit instead of casting every component of every object they pass.
enum ComponentRole : unsigned { kRoleGraphic = 1, kRoleFadeGroup = 2, kRoleMask = 4, kRolePointer = 8 };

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
    const LifeToken& lifeToken() const { return life_; }

    // Timed sequences owned by this component. Starting runs the sequence up to its first wait.
    SequenceHandle startCoroutine(Sequence seq, std::string label = {});
    void stopAllCoroutines();
    size_t runningCoroutines() const;

    // Calls scheduled by name in game time (like a script's delayed invoke). Cancelled by name,
    // all at once, and when the component is destroyed.
    void invoke(const std::string& name, double delay, std::function<void()> fn);
    void invokeRepeating(const std::string& name, double delay, double rate, std::function<void()> fn);
    void cancelInvoke(const std::string& name);
    void cancelInvoke();
    bool isInvoking(const std::string& name) const;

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

protected:
    unsigned roles_ = 0;  // ComponentRole bits, set by the constructors of the role's classes

private:
    friend class Object;
    friend class Engine;
    friend struct SequenceState;
    friend class SequenceHandle;
    void reapSequence(SequenceState* s);
    void forgetInvoke(const std::string& name, Scheduler::TaskId id);

    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable has run and onDisable has not
    unsigned hooks_ = 0;
    LifeToken life_ = std::make_shared<Life>();
    std::vector<std::shared_ptr<SequenceState>> sequences_;
    std::unordered_map<std::string, std::vector<Scheduler::TaskId>> invokes_;
    std::vector<std::shared_ptr<std::function<void()>>> repeating_;  // keeps repeating calls alive
};

class Object {
public:
    explicit Object(std::string name = "Object");
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const LifeToken& lifeToken() const { return life_; }
    bool destroyed() const { return !life_->alive; }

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
    Object* root();
    Engine* engine() const { return engine_; }

    // --- activity ---
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return active_ && (!parent_ || parent_->activeInHierarchy()); }
    void setActive(bool on);

    // --- transform ---
    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { localPosition_ = p; }
    void setLocalPosition(float x, float y) { localPosition_ = {x, y, localPosition_.z}; }
    const Vec3& localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(Vec3 e) { localEuler_ = e; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; }
    void setLocalScale(float s) { localScale_ = {s, s, s}; }
    Vec2 size() const { return size_; }
    void setSize(Vec2 s) { size_ = s; }
    void setSize(float w, float h) { size_ = {w, h}; }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p) { pivot_ = p; }
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a) { anchor_ = a; }

    // Local to canvas transform (canvas units, y up, origin at the canvas centre).
    Affine localMatrix() const;
    Affine worldMatrix() const;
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
        if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) hooks |= kHookUpdate;
        if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
            hooks |= kHookLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::start), void (Component::*)()>) hooks |= kHookStart;
        if constexpr (std::is_base_of_v<PointerHandler, T>) ref.roles_ |= kRolePointer;
        attach(std::move(c), hooks);
        return ref;
    }
    template <class T>
    T* getComponent() const {
        // Exact type first: a type_info pointer test, where dynamic_cast compares type names.
        for (auto& c : components_) {
            const Component& component = *c;
            if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
        }
        if constexpr (!std::is_final_v<T>)
            for (auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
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

    // Survives screen changes (moved to the engine's persistent root when a screen unloads).
    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
    void setDontDestroyOnLoad(bool on) { dontDestroyOnLoad_ = on; }

private:
    friend class Engine;
    friend class Component;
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
    bool active_ = true;
    bool dontDestroyOnLoad_ = false;
    bool destroyQueued_ = false;
    Vec3 localPosition_{};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
    Vec2 size_{100, 100};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchor_{0.5f, 0.5f};
    LifeToken life_ = std::make_shared<Life>();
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
