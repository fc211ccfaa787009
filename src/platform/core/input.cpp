// Pointer routing: hit test from the top of the drawing order, then the nearest handler up the
// tree. Presses, drags and clicks follow the usual rules of a UI event system.
#include "platform/core/input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/controls.h"
#include "platform/core/engine.h"
#include "platform/core/focus.h"
#include "platform/core/object.h"

namespace platform {

PointerHandler* findHandler(Object* start, unsigned bits, Object** owner) {
    for (Object* o = start; o; o = o->parent()) {
        for (auto& c : o->components()) {
            if (!c->hasRole(kRolePointer) || !c->isActiveAndEnabled()) continue;
            PointerHandler* h = c->pointerHandler();
            if (h && (h->handledEvents() & bits)) {
                if (owner) *owner = o;
                return h;
            }
        }
    }
    return nullptr;
}

namespace {

// Every enabled handler of `bit` on the object gets the event, in component order.
template <class F>
void dispatch(Object* owner, unsigned bit, F&& f) {
    if (!owner) return;
    for (size_t i = 0; i < owner->components().size(); ++i) {
        Component* c = owner->components()[i].get();
        if (!c->hasRole(kRolePointer) || !c->isActiveAndEnabled()) continue;
        PointerHandler* h = c->pointerHandler();
        if (h && (h->handledEvents() & bit)) f(*h);
    }
}

bool insideRect(const Affine& m, const Rect& r, Vec2 canvas) {
    float det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-6f) return false;  // edge-on or scaled to nothing
    Vec2 local = m.inverse().apply(canvas);
    return local.x >= r.x && local.x <= r.x + r.w && local.y >= r.y && local.y <= r.y + r.h;
}

bool inBounds(const Rect& b, Vec2 p) {
    return p.x >= b.x && p.x <= b.x + b.w && p.y >= b.y && p.y <= b.y + b.h;
}

// Walks one subtree in reverse drawing order; returns the topmost raycast target. A subtree whose
// bounds do not hold the point holds no target under it and is not entered; world transforms are
// the objects' cached ones.
Object* hitWalk(Object& o, Vec2 canvas) {
    if (!o.activeSelf() || o.destroyed() || !inBounds(o.subtreeBounds(), canvas)) return nullptr;
    bool graphic = false;
    const bool roles = o.hasComponentRole(kRoleFadeGroup | kRoleMask | kRoleGraphic);
    for (size_t i = 0, n = roles ? o.components().size() : 0; i < n; ++i) {
        const Component* c = o.components()[i].get();
        if (!c->enabled()) continue;
        if (c->hasRole(kRoleFadeGroup)) {
            auto* fg = static_cast<const FadeGroup*>(c);
            if (!fg->blocksRaycasts || fg->alpha <= 0.001f) return nullptr;
        }
        if (c->hasRole(kRoleMask) && !insideRect(o.worldMatrix(), o.localRect(), canvas))
            return nullptr;
        if (c->hasRole(kRoleGraphic) && static_cast<const Graphic*>(c)->raycastTarget)
            graphic = true;
    }
    const auto& kids = o.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Object* hit = hitWalk(**it, canvas)) return hit;
    if (graphic && insideRect(o.worldMatrix(), o.localRect(), canvas)) return &o;
    return nullptr;
}

}  // namespace

InputRouter::InputRouter(Engine& engine) : engine_(engine), focusManager_(std::make_unique<FocusManager>(engine)) {}

InputRouter::~InputRouter() = default;

Object* InputRouter::hitTest(Vec2 screen) const {
    const Vec2 canvas = screenToCanvas(screen);
    for (int layer = 2; layer >= 0; --layer)
        if (Object* hit = hitWalk(engine_.root(Layer(layer)), canvas)) return hit;
    return nullptr;
}

void InputRouter::pointerMove(Vec2 s) {
    queue_.push_back({Kind::Move, s, 0, {}});
}
void InputRouter::pointerDown(Vec2 s) {
    queue_.push_back({Kind::Down, s, 0, {}});
}
void InputRouter::pointerUp(Vec2 s) {
    queue_.push_back({Kind::Up, s, 0, {}});
}
void InputRouter::scroll(Vec2 s, float d) {
    queue_.push_back({Kind::Scroll, s, d, {}});
}
void InputRouter::keyDown(const std::string& name) {
    queue_.push_back({Kind::Key, {}, 0, name});
}
void InputRouter::textInput(const std::string& utf8) {
    queue_.push_back({Kind::Text, {}, 0, utf8});
}

void InputRouter::process() {
    cacheValid_ = false;
    focusManager_->refresh();
    if (queue_.empty()) return;
    // Swapped with a spare list, so that both keep their storage from frame to frame. Events
    // queued while these are delivered wait for the next frame.
    std::vector<Queued>& events = delivering_;
    events.swap(queue_);
    for (auto& e : events) {
        switch (e.kind) {
            case Kind::Move:
                deliverMove(e.pos);
                break;
            case Kind::Down:
                deliverDown(e.pos);
                break;
            case Kind::Up:
                deliverUp(e.pos);
                break;
            case Kind::Scroll:
                deliverScroll(e.pos, e.delta);
                break;
            case Kind::Key:
                deliverKey(e.text);
                break;
            case Kind::Text:
                if (auto* c = focus_.get())
                    if (auto* r = dynamic_cast<TextReceiver*>(c)) r->onTextInput(e.text);
                break;
        }
    }
    events.clear();
}

PointerEvent InputRouter::makeEvent(Vec2 pos) const {
    PointerEvent ev;
    ev.position = pos;
    ev.pressPosition = pressPos_;
    ev.delta = pos - pointer_;
    ev.clickTime = engine_.clock().realtime();
    ev.dragging = dragging_;
    return ev;
}

Object* InputRouter::hitAt(Vec2 pos) {
    // The events of one click ask for the same point three times. The answer holds while the
    // tree is unchanged within one delivery pass (transforms move by tweens, between frames).
    if (cacheValid_ && pos == cachePos_ && cacheVersion_ == engine_.treeVersion() &&
        cacheHit_ == cacheRaw_)
        return cacheRaw_;
    Object* hit = hitTest(pos);
    cacheValid_ = true;
    cachePos_ = pos;
    cacheVersion_ = engine_.treeVersion();
    cacheHit_ = hit;
    cacheRaw_ = hit;
    return hit;
}

void InputRouter::updateHover(Vec2 pos) {
    PointerEvent ev = makeEvent(pos);
    Object* hit = hitAt(pos);
    // Member lists, swapped rather than rebuilt, so that a hover costs no allocation. A handler
    // could move the pointer again only through the queue, so neither list is in use twice.
    std::vector<Object*>& chain = hoverChain_;
    chain.clear();
    for (Object* o = hit; o; o = o->parent()) chain.push_back(o);
    // Exit objects no longer under the pointer (innermost first), then enter new ones
    // (outermost first), as a pointer crossing nested rectangles would.
    for (auto& ref : hovered_) {
        Object* o = ref.get();
        if (!o || std::find(chain.begin(), chain.end(), o) != chain.end()) continue;
        for (auto& c : o->components())
            if (PointerHandler* h = c->pointerHandler();
                h && c->isActiveAndEnabled() && (h->handledEvents() & kPointerExit))
                h->onPointerExit(ev);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Object* o = *it;
        bool was =
            std::any_of(hovered_.begin(), hovered_.end(), [o](auto& r) { return r.get() == o; });
        if (!was)
            for (auto& c : o->components())
                if (PointerHandler* h = c->pointerHandler();
                    h && c->isActiveAndEnabled() && (h->handledEvents() & kPointerEnter))
                    h->onPointerEnter(ev);
    }
    std::vector<Ref<Object>>& next = hoverNext_;
    next.clear();
    for (Object* o : chain) next.emplace_back(o);
    hovered_.swap(next);
}

void InputRouter::deliverMove(Vec2 pos) {
    // A pointer that has not moved enters and leaves nothing new.
    if (!(hoverValid_ && pos == pointer_)) updateHover(pos);
    hoverValid_ = true;
    if (down_) {
        PointerEvent ev = makeEvent(pos);
        if (!dragging_) {
            Vec2 d = pos - pressPos_;
            if (std::hypot(d.x, d.y) >= kDragThreshold) {
                Object* owner = nullptr;
                if (findHandler(pressTarget_.get(), kAllDrag, &owner)) {
                    dragging_ = true;
                    eligibleForClick_ = false;
                    dragTarget_ = owner;
                    ev.dragging = true;
                    dispatch(owner, kBeginDrag, [&](PointerHandler& h) { h.onBeginDrag(ev); });
                }
            }
        }
        if (dragging_) dispatch(dragTarget_.get(), kDrag, [&](PointerHandler& h) { h.onDrag(ev); });
    }
    pointer_ = pos;
}

void InputRouter::deliverDown(Vec2 pos) {
    if (pos != pointer_) deliverMove(pos);
    down_ = true;
    dragging_ = false;
    pressPos_ = pos;
    downThisFrame_ = true;
    lastDown_ = pos;
    focusManager_->pointerPressed();
    Object* hit = hitAt(pos);
    pressTarget_ = hit;
    eligibleForClick_ = hit != nullptr;
    // A press outside the focused text field ends its editing.
    if (Component* f = focus_.get()) {
        bool inside = false;
        for (Object* o = hit; o; o = o->parent())
            if (o == f->gameObject()) inside = true;
        if (!inside) setFocus(nullptr);
    }
    PointerEvent ev = makeEvent(pos);
    Object* downOwner = nullptr;
    if (findHandler(hit, kPointerDown, &downOwner))
        dispatch(downOwner, kPointerDown, [&](PointerHandler& h) { h.onPointerDown(ev); });
}

void InputRouter::deliverUp(Vec2 pos) {
    if (pos != pointer_) deliverMove(pos);
    if (!down_) return;
    down_ = false;
    upThisFrame_ = true;
    lastUp_ = pos;
    PointerEvent ev = makeEvent(pos);
    Object* press = pressTarget_.get();
    Object* upOwner = nullptr;
    if (findHandler(press, kPointerUp, &upOwner))
        dispatch(upOwner, kPointerUp, [&](PointerHandler& h) { h.onPointerUp(ev); });
    if (eligibleForClick_ && press) {
        // The click goes to the press's click handler when the release is over it too.
        Object* clickOwner = nullptr;
        PointerHandler* clickHandler = findHandler(press, kPointerClick, &clickOwner);
        Object* hit = hitAt(pos);
        Object* releaseOwner = nullptr;
        findHandler(hit, kPointerClick, &releaseOwner);
        if (clickHandler && clickOwner == releaseOwner) {
            ev.clickCount = 1;
            lastClick_ = clickOwner;
            lastClickPath_.clear();
            clickOwner->appendPath(lastClickPath_);
            ++clicks_;
            dispatch(clickOwner, kPointerClick, [&](PointerHandler& h) { h.onPointerClick(ev); });
        }
    }
    if (dragging_)
        dispatch(dragTarget_.get(), kEndDrag, [&](PointerHandler& h) { h.onEndDrag(ev); });
    dragging_ = false;
    eligibleForClick_ = false;
    pressTarget_.reset();
    dragTarget_.reset();
}

void InputRouter::deliverScroll(Vec2 pos, float delta) {
    PointerEvent ev = makeEvent(pos);
    ev.scrollDelta = delta;
    Object* owner = nullptr;
    if (findHandler(hitTest(pos), kScroll, &owner))
        dispatch(owner, kScroll, [&](PointerHandler& h) { h.onScroll(ev); });
}

void InputRouter::deliverKey(const std::string& name) {
    if (Component* f = focus_.get())
        if (auto* r = dynamic_cast<TextReceiver*>(f)) {
            r->onEditKey(name);
            // Typing stays in the field; the back key and Tab still leave it.
            if (name != "escape" && name != "tab" && name != "shift+tab") {
                keysThisFrame_.insert(name);
                return;
            }
        }
    if (focusManager_->offerKey(name)) return;
    keysThisFrame_.insert(name);
    engine_.runLate([this, name] {
        if (keysTaken_.count(name) == 0) focusManager_->defaultKey(name);
    });
}

void InputRouter::setFocus(Component* receiver) {
    Component* old = focus_.get();
    if (old == receiver) return;
    focus_ = receiver;
    if (old)
        if (auto* r = dynamic_cast<TextReceiver*>(old)) r->onFocusLost();
}

}  // namespace platform
