// Object tree and component life cycle; the engine keeps the per-frame lists.
#include "platform/object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/tween.h"

namespace platform {
namespace {
// Keeps a tree of named objects in which a parent owns its children and components, and turns
// changes to that tree into life-cycle calls. Attaching a component, switching activity and
// reparenting lead to the engine's registerEnabled and unregisterEnabled, with awake run
// beforehand if the component has not had it. Sequences and named delayed calls hang on their
// component, and a shared life token lets scheduled callbacks notice that it has gone. Transforms
// are not cached: world values are worked out on request by walking up the parents, so a setter
// has nothing to invalidate.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.f;
}

// ---------------- Component ----------------

Component::~Component() {
    // The flag goes down before anything else because scheduled callbacks hold a copy of this
    // token and test it before touching the component. It also covers the case where cancelInvoke
    // finds no engine and so cannot cancel the tasks themselves.
    life_->alive = false;
    cancelInvoke();
}

// A queued destruction does not count here: destroyed() reads the life token, while markDestroyed
// sets a separate flag.
bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy() && !object_->destroyed();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    // The flag is stored even when the object is inactive or has no engine. Nothing is registered
    // then; propagateActivation reads the flag when the object becomes active.
    enabled_ = on;
    if (!object_ || !object_->engine() || !object_->activeInHierarchy()) return;
    Engine* e = object_->engine();
    if (on) {
        if (!awoken_) {
            // Set before the call, so that a setEnabled made from inside awake cannot run awake a
            // second time.
            awoken_ = true;
            awake();
        }
        e->registerEnabled(this);
    } else {
        e->unregisterEnabled(this);
    }
}

// Returns an empty handle for an invalid sequence. Otherwise the first stretch runs inside this
// call, so the sequence may already have finished when the caller gets the handle.
SequenceHandle Component::startCoroutine(Sequence seq, std::string label) {
    if (!seq.valid()) return {};
    auto state = std::make_shared<SequenceState>();
    static uint64_t nextId = 1;
    state->id = nextId++;
    state->owner = this;
    state->label = std::move(label);
    state->top = seq.release();
    state->top.promise().root = state.get();
    // Listed before the first resume, so that stopAllCoroutines called by the sequence itself
    // finds it. The local pointer and the handle keep the state alive even if the list entry goes
    // during that resume.
    sequences_.push_back(state);
    SequenceHandle handle(state);
    state->resume(state->top);
    return handle;
}

// Does nothing if the state is no longer listed, as after stopAllCoroutines has taken it out.
void Component::reapSequence(SequenceState* s) {
    auto it = std::find_if(sequences_.begin(), sequences_.end(),
                           [s](const auto& p) { return p.get() == s; });
    if (it != sequences_.end()) sequences_.erase(it);  // destroys the frames
}

void Component::stopAllCoroutines() {
    // Sequences that are running right now (stopping themselves) are reaped when they suspend.
    std::vector<std::shared_ptr<SequenceState>> keep;
    for (auto& s : sequences_) {
        s->cancelled = true;
        if (s->running) keep.push_back(s);
    }
    // The list is moved out and replaced before the states are released. Destroying a frame can
    // run destructors that come back to this component, and they then find a settled list instead
    // of one in the middle of being cleared.
    auto doomed = std::move(sequences_);
    sequences_ = std::move(keep);
    doomed.clear();
}

// A sequence that stopped itself stays listed until it suspends, so cancelled entries are skipped
// and the list size is not the answer.
size_t Component::runningCoroutines() const {
    size_t n = 0;
    for (auto& s : sequences_)
        if (!s->finished && !s->cancelled) ++n;
    return n;
}

// Drops the name with its last id, so invokes_ does not fill up with empty entries.
void Component::forgetInvoke(const std::string& name, Scheduler::TaskId id) {
    auto it = invokes_.find(name);
    if (it == invokes_.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), id), v.end());
    if (v.empty()) invokes_.erase(it);
}

void Component::invoke(const std::string& name, double delay, std::function<void()> fn) {
    Engine* e = object_ ? object_->engine() : nullptr;
    if (!e) return;
    // The callback needs its own task id, which exists only once at() has returned. The shared
    // holder is captured first and filled afterwards.
    auto idHolder = std::make_shared<Scheduler::TaskId>(0);
    *idHolder = e->scheduler().at(TimeBase::Game, e->clock().time() + std::max(0.0, delay),
                                  [this, life = life_, name, idHolder, fn = std::move(fn)]() {
                                      if (!life->alive) return;
                                      // Forgotten before it runs: inside fn the call no longer
                                      // counts as pending, and fn may schedule the same name again
                                      // without its new id being mixed up with this one.
                                      forgetInvoke(name, *idHolder);
                                      fn();
                                  });
    invokes_[name].push_back(*idHolder);
}

void Component::invokeRepeating(const std::string& name, double delay, double rate,
                                std::function<void()> fn) {
    Engine* e = object_ ? object_->engine() : nullptr;
    if (!e) return;
    struct Repeat {
        std::function<void()> fn;
        Scheduler::TaskId id = 0;
        double due = 0;
    };
    auto rep = std::make_shared<Repeat>();
    rep->fn = std::move(fn);
    auto tick = std::make_shared<std::function<void()>>();
    // The function refers to itself weakly. A strong reference would form a cycle and keep it
    // alive for good; repeating_ and the pending task hold the strong ones.
    std::weak_ptr<std::function<void()>> weakTick = tick;
    *tick = [this, life = life_, name, rep, rate, e, weakTick]() {
        if (!life->alive) return;
        auto it = invokes_.find(name);
        if (it == invokes_.end()) return;
        // The current id in the list is the permission to go on. Once cancelInvoke has removed the
        // name or the id, a tick that still arrives stops here.
        auto pos = std::find(it->second.begin(), it->second.end(), rep->id);
        if (pos == it->second.end()) return;
        // Reschedule before running so that the call may cancel its own repetition. The next
        // call is due one rate after this one was due (not after it ran late, which would drift),
        // but never before now: after a long frame it runs once and goes on from there.
        if (auto next = weakTick.lock()) {
            // With a rate of 0.5 and a call due at 2.0 that runs at 2.1, the next is due at 2.5.
            // If it runs at 3.2, the next is due at 3.2 and the missed calls are not made up. A
            // rate below kFrameSeconds, zero included, is raised to it.
            rep->due = std::max(rep->due + std::max(rate, kFrameSeconds), e->clock().time());
            // The new id takes the old one's place in the list, so a cancelInvoke made by fn
            // cancels the task just scheduled.
            rep->id = e->scheduler().at(TimeBase::Game, rep->due, [next]() { (*next)(); });
            *pos = rep->id;
        }
        rep->fn();
    };
    rep->due = e->clock().time() + std::max(0.0, delay);
    rep->id = e->scheduler().at(TimeBase::Game, rep->due, [tick]() { (*tick)(); });
    invokes_[name].push_back(rep->id);
    repeating_.push_back(tick);
}

void Component::cancelInvoke(const std::string& name) {
    auto it = invokes_.find(name);
    if (it == invokes_.end()) return;
    if (object_ && object_->engine())
        for (auto id : it->second) object_->engine()->scheduler().cancel(id);
    invokes_.erase(it);
}

// Without an engine the ids are just dropped. Clearing repeating_ lets go of this component's hold
// on the repeating functions.
void Component::cancelInvoke() {
    if (object_ && object_->engine())
        for (auto& [name, ids] : invokes_)
            for (auto id : ids) object_->engine()->scheduler().cancel(id);
    invokes_.clear();
    repeating_.clear();
}

bool Component::isInvoking(const std::string& name) const {
    auto it = invokes_.find(name);
    return it != invokes_.end() && !it->second.empty();
}

// ---------------- Object ----------------

Object::Object(std::string name) : name_(std::move(name)) { components_.reserve(4); }

Object::~Object() {
    // Children and components are cleared here, not left to member destruction, because a
    // component's destructor reaches back through object_ to engine(). At this point the members
    // of the object still exist.
    life_->alive = false;
    children_.clear();
    components_.clear();
}

Object& Object::createChild(std::string name) {
    auto child = std::make_unique<Object>(std::move(name));
    Object& ref = *child;
    child->parent_ = this;
    children_.push_back(std::move(child));
    // Takes over the parent's engine, which may be null. No hooks run, since the new child has no
    // components yet.
    ref.adoptEngine(engine_);
    if (engine_) engine_->bumpTree();
    return ref;
}

void Object::adoptEngine(Engine* e) {
    engine_ = e;
    for (auto& ch : children_) ch->adoptEngine(e);
}

// The back pointer, the hook bits and the list entry are set before awake runs, so awake can use
// object() and find its own component there. On an inactive object awake waits for
// propagateActivation.
void Object::attach(std::unique_ptr<Component> c, unsigned hooks) {
    Component* comp = c.get();
    comp->object_ = this;
    if (engine_) engine_->bumpTree();
    comp->hooks_ = hooks;
    components_.push_back(std::move(c));
    if (engine_ && activeInHierarchy()) {
        comp->awoken_ = true;
        comp->awake();
        // Tested after awake, which may have disabled the component or queued the object for
        // destruction.
        if (comp->enabled_ && comp->life_->alive && !destroyQueued_) engine_->registerEnabled(comp);
    }
}

void Object::propagateActivation(bool nowActive) {
    // Children of an inactive object keep their own flag; only those that change state hear.
    if (!active_) return;
    // Loops by index and reads the size anew on each pass, because awake may add components or
    // children and so move the vector's storage.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (nowActive) {
            if (!c->awoken_) {
                c->awoken_ = true;
                c->awake();
            }
            if (c->enabled_ && engine_) engine_->registerEnabled(c);
        } else {
            if (engine_) engine_->unregisterEnabled(c);
            // Sequences stop for disabled components too. Calls made through invoke are not
            // cancelled here and stay scheduled while the object is inactive.
            c->stopAllCoroutines();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagateActivation(nowActive);
}

void Object::setActive(bool on) {
    if (active_ == on) return;
    if (engine_) engine_->bumpTree();
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    // Under an inactive parent nothing changes for the components, so the flag alone is kept until
    // the parent comes back.
    if (!parentActive) {
        active_ = on;
        return;
    }
    if (on) {
        active_ = true;
        propagateActivation(true);
    } else {
        // Told before the flag drops, because propagateActivation returns at once when active_ is
        // false. Switching on sets the flag first for the same reason.
        propagateActivation(false);
        active_ = false;
    }
}

// Hands ownership to the caller, who must keep the pointer or the whole subtree dies. Null for a
// root. engine_ is left as it was, and setParent compares it afterwards.
std::unique_ptr<Object> Object::detach() {
    if (!parent_) return nullptr;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    if (it == sib.end()) return nullptr;
    std::unique_ptr<Object> self = std::move(*it);
    sib.erase(it);
    parent_ = nullptr;
    return self;
}

void Object::setParent(Object* newParent, bool keepWorld) {
    if (!newParent || newParent == parent_ || !parent_) {
        if (newParent == parent_) return;
        if (!newParent || !parent_) {
            logWarn("object: setParent of '{}' needs an attached object and a new parent", name_);
            return;
        }
    }
    // Starts at the new parent itself, so parenting an object to itself is caught too. A loop
    // would leave the subtree owning itself, cut off from the root.
    for (Object* p = newParent; p; p = p->parent_)
        if (p == this) {
            logWarn("object: cannot parent '{}' under its own descendant", name_);
            return;
        }
    if (engine_) engine_->bumpTree();
    // World values are worked out through the parents, so they must be taken before the move.
    Vec3 worldPos = position();
    float worldAngle = worldAngleZ();
    Vec2 worldSc = worldScale();
    bool wasActive = activeInHierarchy();
    auto self = detach();
    self->parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    if (engine_ != newParent->engine_) adoptEngine(newParent->engine_);
    if (keepWorld) {
        float pa = newParent->worldAngleZ();
        Vec2 ps = newParent->worldScale();
        // For example, a world angle of 90 under a parent at 30 becomes a local angle of 60.
        localEuler_.z = worldAngle - pa;
        // worldScale includes the cosine of the object's own turn, so it is divided out again: a
        // world scale of 0.5 with a 60 degree turn under a parent of scale 1 gives 0.5 / 1 / 0.5 =
        // 1. The lower bound avoids dividing by zero when edge-on, and a parent scaled to zero
        // leaves the local scale alone.
        if (ps.x != 0) localScale_.x = worldSc.x / ps.x / std::max(1e-6f, std::fabs(std::cos(localEuler_.y * kDegToRad)));
        if (ps.y != 0) localScale_.y = worldSc.y / ps.y / std::max(1e-6f, std::fabs(std::cos(localEuler_.x * kDegToRad)));
        setPosition(worldPos);
    }
    bool isActive = activeInHierarchy();
    // The object's own flag is the same before and after, so a difference comes from the
    // ancestors. With active_ off there is nobody to tell.
    if (wasActive != isActive && active_) {
        // Re-evaluate with the new ancestors.
        active_ = false;
        if (isActive) {
            active_ = true;
            propagateActivation(true);
        } else {
            active_ = true;
            propagateActivation(false);
        }
    }
}

int Object::siblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return int(i);
    return 0;
}

void Object::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    int cur = siblingIndex();
    index = std::clamp(index, 0, int(sib.size()) - 1);
    if (cur == index) return;
    if (engine_) engine_->bumpTree();
    auto self = std::move(sib[cur]);
    sib.erase(sib.begin() + cur);
    // The index counts positions after the removal, so it is the final place: moving A to 2 in A B
    // C D leaves B C D, then gives B C A D.
    sib.insert(sib.begin() + index, std::move(self));
}

void Object::setAsLastSibling() {
    if (parent_) setSiblingIndex(int(parent_->children_.size()) - 1);
}
void Object::setAsFirstSibling() { setSiblingIndex(0); }

// Skips children queued for destruction, so a replacement of the same name is found while the old
// one waits for the end of the frame.
Object* Object::findChild(std::string_view name) const {
    for (auto& ch : children_)
        if (!ch->destroyQueued_ && ch->name_ == name) return ch.get();
    return nullptr;
}

Object* Object::find(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // Empty parts are skipped: "a//b" reads as "a/b", and an empty path gives this object
        // itself.
        if (!part.empty()) cur = cur->findChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Object*>(cur);
}

// Leaves out the root's name except for the root itself. Play under Menu under the root gives
// "Menu/Play", which find() on the root understands.
std::string Object::path() const {
    if (!parent_) return name_;
    std::string p = parent_->parent_ ? parent_->path() + "/" : std::string();
    return p + name_;
}

Object* Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// ---------------- transform ----------------

Affine Object::localMatrix() const {
    Vec2 anchorOffset{0, 0};
    if (parent_) {
        // Measured from the parent's pivot: with a parent 200 wide, pivot 0.5 and anchor 1, the
        // offset is (1 - 0.5) * 200 = 100 to the right.
        anchorOffset = {(anchor_.x - parent_->pivot_.x) * parent_->size_.x,
                        (anchor_.y - parent_->pivot_.y) * parent_->size_.y};
    }
    // Most objects are not turned at all: skip the trigonometry for them.
    float sx = localEuler_.y == 0 ? localScale_.x : localScale_.x * std::cos(localEuler_.y * kDegToRad);
    float sy = localEuler_.x == 0 ? localScale_.y : localScale_.y * std::cos(localEuler_.x * kDegToRad);
    float c = 1, s = 0;
    if (localEuler_.z != 0) {
        float rz = localEuler_.z * kDegToRad;
        c = std::cos(rz);
        s = std::sin(rz);
    }
    // Scale applies before rotation. At 90 degrees and scale 1 the x axis maps to (0, 1), a
    // counter-clockwise turn with y up.
    return {c * sx, s * sx, -s * sy, c * sy, anchorOffset.x + localPosition_.x,
            anchorOffset.y + localPosition_.y};
}

Affine Object::worldMatrix() const {
    Affine m = localMatrix();
    for (const Object* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

Vec3 Object::position() const {
    Vec2 p = worldMatrix().apply({0, 0});
    return {p.x, p.y, localPosition_.z};
}

// Reverses position(): the parent's matrix is undone first, then the anchor offset comes off. A
// root has neither, so world and local are the same.
void Object::setPosition(Vec3 world) {
    if (!parent_) {
        localPosition_ = world;
        return;
    }
    Affine parentWorld = parent_->worldMatrix();
    Vec2 local = parentWorld.inverse().apply(world.xy());
    Vec2 anchorOffset{(anchor_.x - parent_->pivot_.x) * parent_->size_.x,
                      (anchor_.y - parent_->pivot_.y) * parent_->size_.y};
    localPosition_ = {local.x - anchorOffset.x, local.y - anchorOffset.y, world.z};
}

// A plain sum that is not wrapped, so it can pass 360.
float Object::worldAngleZ() const {
    float a = 0;
    for (const Object* o = this; o; o = o->parent_) a += o->localEuler_.z;
    return a;
}

Vec2 Object::worldScale() const {
    Vec2 s{1, 1};
    for (const Object* o = this; o; o = o->parent_) {
        s.x *= o->localScale_.x * std::cos(o->localEuler_.y * kDegToRad);
        s.y *= o->localScale_.y * std::cos(o->localEuler_.x * kDegToRad);
    }
    return s;
}

Rect Object::localRect() const {
    return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y};
}

Rect Object::screenRect() const {
    Affine m = worldMatrix();
    Rect r = localRect();
    // All four corners are needed, since a turned rectangle can have any of them at an extreme.
    // The bounds are taken after the change to screen space, where y runs the other way.
    Vec2 pts[4] = {m.apply({r.x, r.y}), m.apply({r.x + r.w, r.y}), m.apply({r.x + r.w, r.y + r.h}),
                   m.apply({r.x, r.y + r.h})};
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (Vec2 p : pts) {
        Vec2 s = canvasToScreen(p);
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool Object::containsScreenPoint(Vec2 screen) const {
    Affine m = worldMatrix();
    float det = m.a * m.d - m.b * m.c;
    // Edge-on or scaled to nothing; a 90 degree turn leaves cos() at about 4e-8 in floats.
    if (std::fabs(det) < 1e-6f) return false;
    // The point is brought into local space, so a turned rectangle is tested by its real shape and
    // not by its screen bounds. Points on the edge count as inside.
    Vec2 local = m.inverse().apply(screenToCanvas(screen));
    Rect r = localRect();
    return local.x >= r.x && local.x <= r.x + r.w && local.y >= r.y && local.y <= r.y + r.h;
}

// Marks the whole subtree, so findChild passes over descendants as well and attach no longer
// registers new components on them.
void Object::markDestroyed() {
    destroyQueued_ = true;
    for (auto& ch : children_) ch->markDestroyed();
}

// Null is ignored. An object outside an engine tree has no queue to wait in, so it is left alive
// and a warning is logged.
void destroy(Object* obj) {
    if (!obj) return;
    if (Engine* e = obj->engine()) {
        e->queueDestroy(obj);
    } else {
        logWarn("object: destroy of '{}' outside an engine tree", obj->name());
    }
}
void destroy(Object& obj) { destroy(&obj); }

}  // namespace platform
