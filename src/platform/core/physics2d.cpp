// Box colliders, flying bodies and their contacts.
#include "platform/core/physics2d.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace platform {

namespace {

// Every enabled collider of every engine; a handful at a time, so a plain list does.
std::vector<Collider2D*>& registry() {
    static std::vector<Collider2D*> all;
    return all;
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect bounds(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Whether components of this exact type handle contacts. The answer depends on the type alone;
// a failed cross-cast walks the whole class hierarchy, so each type pays for one.
bool handlesContacts(const Component& c) {
    static std::vector<std::pair<ComponentTypeId, bool>> known;
    for (auto& [id, yes] : known)
        if (id == c.typeId()) return yes;
    const bool yes = dynamic_cast<const CollisionHandler*>(&c) != nullptr;
    if (c.typeId()) known.emplace_back(c.typeId(), yes);
    return yes;
}

void tellHandlers(Object& o, Collider2D& other) {
    // Collected first: a handler may add components. A handful at most, kept on the stack.
    constexpr size_t kInline = 8;
    CollisionHandler* inlined[kInline];
    std::vector<CollisionHandler*> more;
    size_t n = 0;
    for (auto& c : o.components()) {
        if (!handlesContacts(*c) || !c->isActiveAndEnabled()) continue;
        auto* h = dynamic_cast<CollisionHandler*>(c.get());
        if (n < kInline)
            inlined[n++] = h;
        else
            more.push_back(h);
    }
    for (size_t i = 0; i < n; ++i) inlined[i]->onCollisionEnter2D(other);
    for (CollisionHandler* h : more) h->onCollisionEnter2D(other);
}

}  // namespace

void Body2D::onEnable() {
    // Marked at once, so that no body meets this one as a resting collider in the first frame.
    if (auto* own = object().getComponent<Collider2D>()) own->moving_ = true;
}

void Body2D::onDisable() {
    if (auto* own = object().getComponent<Collider2D>()) own->moving_ = false;
}

Rect Collider2D::box() const {
    return object().screenRect();
}

void Collider2D::onEnable() {
    auto& all = registry();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Collider2D::onDisable() {
    std::erase(registry(), this);
}

Collider2D::~Collider2D() {
    std::erase(registry(), this);
}

std::vector<Collider2D*> Collider2D::enabledIn(const Engine* engine) {
    std::vector<Collider2D*> out;
    for (Collider2D* c : registry())
        if (c->gameObject() && c->object().engine() == engine && c->isActiveAndEnabled())
            out.push_back(c);
    return out;
}

void Body2D::update() {
    Engine* e = object().engine();
    if (!e) return;
    const float dt = float(e->clock().deltaTime());
    if (dt <= 0) return;
    Collider2D* own = object().getComponent<Collider2D>();
    if (own) own->moving_ = true;
    const bool colliding = own && own->isActiveAndEnabled();
    const Rect before = colliding ? own->box() : Rect{};
    Vec3 p = object().position();
    p.x += velocity.x * dt;
    p.y += velocity.y * dt + 0.5f * gravity * dt * dt;
    velocity.y += gravity * dt;
    object().setPosition(p);
    if (!colliding) return;

    const Rect swept = bounds(before, own->box());
    std::erase_if(touching_, [&](const Ref<Collider2D>& c) {
        return !c || !c->isActiveAndEnabled() || !overlaps(swept, c->box());
    });
    Ref<Body2D> self(this);
    Ref<Collider2D> mine(own);
    // By index: a handler may switch colliders on or off, which changes the list.
    auto& all = registry();
    for (size_t i = 0; i < all.size(); ++i) {
        Collider2D* c = all[i];
        if (c->moving_ || c->object().engine() != e || !c->isActiveAndEnabled()) continue;
        if (!overlaps(swept, c->box())) continue;
        if (std::find(touching_.begin(), touching_.end(), c) != touching_.end()) continue;
        touching_.emplace_back(c);
        Ref<Collider2D> other(c);
        // A handler may remove either object (destruction is queued) or switch a collider off.
        tellHandlers(object(), *c);
        if (!self || !mine) return;
        if (other) tellHandlers(other->object(), *own);
        if (!self || !mine) return;
    }
}

}  // namespace platform
