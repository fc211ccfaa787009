// Object tree and component life cycle; the engine keeps the per-frame lists.
#include "platform/core/object.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"

namespace platform {
namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.f;
}

// ---------------- Component ----------------

Component::~Component() {
    life_.kill();
    cancelInvoke();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy() && !object_->destroyed();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!object_ || !object_->engine() || !object_->activeInHierarchy()) return;
    Engine* e = object_->engine();
    if (on) {
        if (!awoken_) {
            awoken_ = true;
            awake();
        }
        e->registerEnabled(this);
    } else {
        e->unregisterEnabled(this);
    }
}

SequenceHandle Component::startCoroutine(Sequence seq, std::string label) {
    if (!seq.valid()) return {};
    auto state = std::allocate_shared<SequenceState>(detail::SequenceAllocator<SequenceState>{});
    static uint64_t nextId = 1;
    state->id = nextId++;
    state->owner = this;
    state->label = std::move(label);
    state->top = seq.release();
    state->top.promise().root = state.get();
    SequenceHandle handle(state);
    // The list takes the state over (no second count); resume keeps it alive while it runs,
    // even if it finishes and is reaped at once.
    SequenceState& started = *state;
    sequences_.push_back(std::move(state));
    started.resume(started.top);
    return handle;
}

void Component::reapSequence(SequenceState* s) {
    auto it = std::find_if(sequences_.begin(), sequences_.end(),
                           [s](const auto& p) { return p.get() == s; });
    if (it != sequences_.end()) sequences_.erase(it);  // destroys the frames
}

void Component::stopAllCoroutines() {
    // Most components run none: nothing to stop, and the list keeps its storage.
    if (sequences_.empty()) return;
    // Sequences that are running right now (stopping themselves) are reaped when they suspend.
    std::vector<std::shared_ptr<SequenceState>> keep;
    for (auto& s : sequences_) {
        s->cancelled = true;
        if (s->running) keep.push_back(s);
    }
    auto doomed = std::move(sequences_);
    sequences_ = std::move(keep);
    doomed.clear();
}

size_t Component::runningCoroutines() const {
    size_t n = 0;
    for (auto& s : sequences_)
        if (!s->finished && !s->cancelled) ++n;
    return n;
}

size_t Component::addInvoke(std::string_view name, std::function<void()> fn, double rate) {
    size_t index = invokes_.size();
    for (size_t i = 0; i < invokes_.size(); ++i)
        if (invokes_[i].serial == 0) {
            index = i;
            break;
        }
    if (index == invokes_.size()) invokes_.emplace_back();
    Invoke& inv = invokes_[index];
    inv.name.assign(name);
    inv.serial = ++invokeSerial_;
    inv.fn = std::move(fn);
    inv.rate = rate;
    return index;
}

void Component::scheduleInvoke(size_t index) {
    Invoke& inv = invokes_[index];
    // The entry is found again by position and checked by serial; the life check covers a call
    // that outlives its component (one that was never cancelled because it had no engine then).
    inv.task = object_->engine()->scheduler().at(
        TimeBase::Game, inv.due,
        [this, life = life_.ref(), index, serial = inv.serial]() {
            if (life.alive()) runInvoke(index, serial);
        },
        object_->timeline());
}

void Component::freeInvoke(Invoke& inv) {
    inv.serial = 0;
    inv.task = 0;
    inv.fn = nullptr;
}

void Component::runInvoke(size_t index, uint64_t serial) {
    if (index >= invokes_.size() || invokes_[index].serial != serial) return;
    Invoke& inv = invokes_[index];
    auto fn = std::move(inv.fn);
    inv.fn = nullptr;
    if (inv.rate < 0) {
        freeInvoke(inv);
        fn();
        return;
    }
    // Reschedule before running so that the call may cancel its own repetition. The next call
    // is due one rate after this one was due (not after it ran late, which would drift), but
    // never before now: after a long frame it runs once and goes on from there.
    Engine* e = object_->engine();
    if (!e) {
        freeInvoke(inv);
        fn();
        return;
    }
    inv.due = std::max(inv.due + std::max(inv.rate, kFrameSeconds), e->timeOf(*object_));
    scheduleInvoke(index);
    fn();
    // The call may have cancelled itself, or scheduled more calls (moving the entries).
    if (index < invokes_.size() && invokes_[index].serial == serial)
        invokes_[index].fn = std::move(fn);
}

void Component::invoke(std::string_view name, double delay, std::function<void()> fn) {
    Engine* e = object_ ? object_->engine() : nullptr;
    if (!e) return;
    size_t index = addInvoke(name, std::move(fn), -1);
    invokes_[index].due = e->timeOf(*object_) + std::max(0.0, delay);
    scheduleInvoke(index);
}

void Component::invokeRepeating(std::string_view name, double delay, double rate,
                                std::function<void()> fn) {
    Engine* e = object_ ? object_->engine() : nullptr;
    if (!e) return;
    size_t index = addInvoke(name, std::move(fn), std::max(0.0, rate));
    invokes_[index].due = e->timeOf(*object_) + std::max(0.0, delay);
    scheduleInvoke(index);
}

void Component::cancelInvoke(std::string_view name) {
    Engine* e = object_ ? object_->engine() : nullptr;
    for (Invoke& inv : invokes_) {
        if (inv.serial == 0 || inv.name != name) continue;
        if (e) e->scheduler().cancel(inv.task);
        freeInvoke(inv);
    }
}

void Component::cancelInvoke() {
    Engine* e = object_ ? object_->engine() : nullptr;
    for (Invoke& inv : invokes_) {
        if (inv.serial == 0) continue;
        if (e) e->scheduler().cancel(inv.task);
        freeInvoke(inv);
    }
}

bool Component::isInvoking(std::string_view name) const {
    for (const Invoke& inv : invokes_)
        if (inv.serial != 0 && inv.name == name) return true;
    return false;
}

// ---------------- Object ----------------

Object::Object(std::string name) : name_(std::move(name)) {
    components_.reserve(4);
}

Object::~Object() {
    life_.kill();
    children_.clear();
    components_.clear();
}

Object& Object::createChild(std::string name) {
    auto child = std::make_unique<Object>(std::move(name));
    Object& ref = *child;
    child->parent_ = this;
    children_.push_back(std::move(child));
    markBoundsStaleUp(this);  // the child starts with stale caches of its own
    ref.adoptEngine(engine_);
    if (engine_) engine_->bumpTree(*this);
    return ref;
}

void Object::adoptEngine(Engine* e) {
    engine_ = e;
    for (auto& ch : children_) ch->adoptEngine(e);
}

void Object::attach(std::unique_ptr<Component> c, unsigned hooks) {
    Component* comp = c.get();
    comp->object_ = this;
    if (engine_) engine_->bumpTree(*this);
    comp->hooks_ = hooks;
    if (comp->hasRole(kRoleGraphic)) markBoundsStaleUp(this);  // the rectangle can now be hit
    componentRoles_ |= comp->roles_;
    if (components_.size() < kTypeSlots) componentTypes_[components_.size()] = comp->typeId_;
    components_.push_back(std::move(c));
    if (engine_ && activeInHierarchy()) {
        comp->awoken_ = true;
        comp->awake();
        if (comp->enabled_ && comp->life_.alive() && !destroyQueued_)
            engine_->registerEnabled(comp);
    }
}

void Object::propagateActivation(bool nowActive) {
    // Children of an inactive object keep their own flag; only those that change state hear.
    if (!active_) return;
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
            c->stopAllCoroutines();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagateActivation(nowActive);
}

void Object::setActive(bool on) {
    if (active_ == on) return;
    if (engine_) engine_->bumpTree(*this);
    markBoundsStaleUp(parent_);  // the parent's bounds hold active children only
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    if (!parentActive) {
        active_ = on;
        return;
    }
    if (on) {
        active_ = true;
        propagateActivation(true);
    } else {
        propagateActivation(false);
        active_ = false;
    }
}

std::unique_ptr<Object> Object::detach() {
    if (!parent_) return nullptr;
    auto& sib = parent_->children_;
    // From the back: what leaves a parent was mostly added last (a card put on the table, taken
    // into a hand), and an object stands in its parent's list once.
    auto rit = std::find_if(sib.rbegin(), sib.rend(), [this](auto& p) { return p.get() == this; });
    if (rit == sib.rend()) return nullptr;
    auto it = std::prev(rit.base());
    std::unique_ptr<Object> self = std::move(*it);
    sib.erase(it);
    markBoundsStaleUp(parent_);
    if (engine_ && parent_->atLayerTop()) engine_->bumpTop();
    parent_ = nullptr;
    transformChanged();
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
    for (Object* p = newParent; p; p = p->parent_)
        if (p == this) {
            logWarn("object: cannot parent '{}' under its own descendant", name_);
            return;
        }
    if (engine_) {
        // Leaving the old parent's list is told by detach; joining the new one here.
        engine_->bumpTree(*newParent);
    }
    Vec3 worldPos = position();
    float worldAngle = worldAngleZ();
    Vec2 worldSc = worldScale();
    bool wasActive = activeInHierarchy();
    auto self = detach();
    self->parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    transformChanged();
    if (engine_ != newParent->engine_) adoptEngine(newParent->engine_);
    if (keepWorld) {
        float pa = newParent->worldAngleZ();
        Vec2 ps = newParent->worldScale();
        Vec3 euler = localEuler_;
        Vec3 scale = localScale_;
        euler.z = worldAngle - pa;
        // Dividing by cos(0), exactly 1, changes nothing: unturned objects skip it.
        if (ps.x != 0)
            scale.x = euler.y == 0 ? worldSc.x / ps.x
                                   : worldSc.x / ps.x /
                                         std::max(1e-6f, std::fabs(std::cos(euler.y * kDegToRad)));
        if (ps.y != 0)
            scale.y = euler.x == 0 ? worldSc.y / ps.y
                                   : worldSc.y / ps.y /
                                         std::max(1e-6f, std::fabs(std::cos(euler.x * kDegToRad)));
        setLocalEulerAngles(euler);
        setLocalScale(scale);
        setPosition(worldPos);
    }
    bool isActive = activeInHierarchy();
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
    // From the back, as detach looks: the objects moved about are mostly the last ones.
    auto& sib = parent_->children_;
    for (size_t i = sib.size(); i-- > 0;)
        if (sib[i].get() == this) return int(i);
    return 0;
}

void Object::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    int cur = siblingIndex();
    index = std::clamp(index, 0, int(sib.size()) - 1);
    if (cur == index) return;
    if (engine_) engine_->bumpTree(*parent_);
    // One pass over the siblings in between, where erase and insert would shift them twice.
    if (cur < index)
        std::rotate(sib.begin() + cur, sib.begin() + cur + 1, sib.begin() + index + 1);
    else
        std::rotate(sib.begin() + index, sib.begin() + cur, sib.begin() + cur + 1);
}

void Object::setAsLastSibling() {
    // Laying out a hand puts every card last in turn; most already are.
    if (parent_ && parent_->children_.back().get() != this)
        setSiblingIndex(int(parent_->children_.size()) - 1);
}
void Object::setAsFirstSibling() {
    setSiblingIndex(0);
}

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
        if (!part.empty()) cur = cur->findChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Object*>(cur);
}

std::string Object::path() const {
    std::string p;
    appendPath(p);
    return p;
}

void Object::appendPath(std::string& out) const {
    // The root's own name counts only when it is the object itself.
    if (parent_ && parent_->parent_) {
        parent_->appendPath(out);
        out += '/';
    }
    out += name_;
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
        anchorOffset = {(anchor_.x - parent_->pivot_.x) * parent_->size_.x,
                        (anchor_.y - parent_->pivot_.y) * parent_->size_.y};
    }
    // Most objects are not turned at all: skip the trigonometry for them.
    float sx =
        localEuler_.y == 0 ? localScale_.x : localScale_.x * std::cos(localEuler_.y * kDegToRad);
    float sy =
        localEuler_.x == 0 ? localScale_.y : localScale_.y * std::cos(localEuler_.x * kDegToRad);
    float c = 1, s = 0;
    if (localEuler_.z != 0) {
        float rz = localEuler_.z * kDegToRad;
        c = std::cos(rz);
        s = std::sin(rz);
    }
    return {c * sx,
            s * sx,
            -s * sy,
            c * sy,
            anchorOffset.x + localPosition_.x,
            anchorOffset.y + localPosition_.y};
}

void Object::canvasSizeChanged() {
    // Whether this object can be a pop-up's backdrop changed: the search for pop-ups sees it
    // when its parent is one it walks.
    if (engine_ && parent_ && parent_->atLayerTop()) engine_->bumpTop();
}

void Object::markSubtreeStale() {
    worldStale_ = true;
    boundsStale_ = true;
    for (auto& ch : children_)
        if (!ch->worldStale_) ch->markSubtreeStale();
}

const Affine& Object::computeWorld() const {
    // Composed from the root down, in the order drawing composes it, so that what is hit, drawn
    // and reported as a position is one and the same transform.
    world_ = parent_ ? parent_->worldMatrix() * localMatrix() : localMatrix();
    worldStale_ = false;
    return world_;
}

const Rect& Object::computeBounds() const {
    // Only what a hit test can return counts: the rectangles of objects with a graphic (enabled
    // or not, hit-testable or not, as those flags change unannounced), in active subtrees.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    if (hasComponentRole(kRoleGraphic)) {
        const Affine& m = worldMatrix();
        Rect r = localRect();
        // A corner maps to (a*x + c*y) + tx: rounded addition never lets a smaller term give a
        // larger sum, so the smallest and largest terms of each axis give exactly what mapping
        // the four corners and comparing them gives, with half the products.
        const float x0 = r.x, x1 = r.x + r.w, y0 = r.y, y1 = r.y + r.h;
        const float ax0 = m.a * x0, ax1 = m.a * x1, cy0 = m.c * y0, cy1 = m.c * y1;
        const float bx0 = m.b * x0, bx1 = m.b * x1, dy0 = m.d * y0, dy1 = m.d * y1;
        minX = std::min(ax0, ax1) + std::min(cy0, cy1) + m.tx;
        maxX = std::max(ax0, ax1) + std::max(cy0, cy1) + m.tx;
        minY = std::min(bx0, bx1) + std::min(dy0, dy1) + m.ty;
        maxY = std::max(bx0, bx1) + std::max(dy0, dy1) + m.ty;
        if (std::isnan(minX + maxX + minY + maxY)) {
            // A broken transform: the corners themselves, compared as they come.
            minX = minY = 1e30f;
            maxX = maxY = -1e30f;
            for (Vec2 corner : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}}) {
                Vec2 p = m.apply(corner);
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        }
        // The hit test maps the point into the rectangle's own space, which rounds differently
        // from mapping the corners out: a margin keeps a point on the very edge inside.
        float margin = 0.01f + 1e-4f * std::max(maxX - minX, maxY - minY);
        minX -= margin;
        minY -= margin;
        maxX += margin;
        maxY += margin;
    }
    for (auto& ch : children_) {
        if (!ch->active_) continue;
        const Rect& b = ch->subtreeBounds();
        if (b.w < 0) continue;  // nothing to hit there
        minX = std::min(minX, b.x);
        minY = std::min(minY, b.y);
        maxX = std::max(maxX, b.x + b.w);
        maxY = std::max(maxY, b.y + b.h);
    }
    // Nothing to hit: an empty rectangle that holds no point.
    bounds_ = minX <= maxX ? Rect{minX, minY, maxX - minX, maxY - minY} : Rect{0, 0, -1, -1};
    boundsStale_ = false;
    return bounds_;
}

Vec3 Object::position() const {
    Vec2 p = worldMatrix().apply({0, 0});
    return {p.x, p.y, localPosition_.z};
}

void Object::setPosition(Vec3 world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    Vec2 local = parent_->worldMatrix().inverse().apply(world.xy());
    Vec2 anchorOffset{(anchor_.x - parent_->pivot_.x) * parent_->size_.x,
                      (anchor_.y - parent_->pivot_.y) * parent_->size_.y};
    setLocalPosition({local.x - anchorOffset.x, local.y - anchorOffset.y, world.z});
}

float Object::worldAngleZ() const {
    float a = 0;
    for (const Object* o = this; o; o = o->parent_) a += o->localEuler_.z;
    return a;
}

Vec2 Object::worldScale() const {
    // cos(0) is exactly 1: unturned objects (nearly all) skip the trigonometry.
    Vec2 s{1, 1};
    for (const Object* o = this; o; o = o->parent_) {
        const Vec3& e = o->localEuler_;
        s.x *= e.y == 0 ? o->localScale_.x : o->localScale_.x * std::cos(e.y * kDegToRad);
        s.y *= e.x == 0 ? o->localScale_.y : o->localScale_.y * std::cos(e.x * kDegToRad);
    }
    return s;
}

Rect Object::localRect() const {
    return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y};
}

Rect Object::screenRect() const {
    const Affine& m = worldMatrix();
    Rect r = localRect();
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
    const Affine& m = worldMatrix();
    float det = m.a * m.d - m.b * m.c;
    // Edge-on or scaled to nothing; a 90 degree turn leaves cos() at about 4e-8 in floats.
    if (std::fabs(det) < 1e-6f) return false;
    Vec2 local = m.inverse().apply(screenToCanvas(screen));
    Rect r = localRect();
    return local.x >= r.x && local.x <= r.x + r.w && local.y >= r.y && local.y <= r.y + r.h;
}

void Object::markDestroyed() {
    destroyQueued_ = true;
    for (auto& ch : children_) ch->markDestroyed();
}

void destroy(Object* obj) {
    if (!obj) return;
    if (Engine* e = obj->engine()) {
        e->queueDestroy(obj);
    } else {
        logWarn("object: destroy of '{}' outside an engine tree", obj->name());
    }
}
void destroy(Object& obj) {
    destroy(&obj);
}

}  // namespace platform
