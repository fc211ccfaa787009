// Recording a built subtree and putting it back. Records hold handles, so an object or component
// destroyed since is passed over.
#include "platform/core/built_state.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace platform {

namespace {
uint32_t gNextStamp = 0;  // the last stamp handed out
}

void BuiltState::clear() {
    top_.reset();
    objects_.clear();
    stamp_ = 0;  // every record takes a new one: the objects' old stamps match nothing
    components_.clear();
}

void BuiltState::take(Object& top) {
    clear();
    top_ = &top;
    stamp_ = ++gNextStamp ? gNextStamp : ++gNextStamp;       // 0 is nobody's
    std::vector<std::pair<Object*, int>> stack{{&top, -1}};  // with the parent's record
    while (!stack.empty()) {
        auto [o, parentRecord] = stack.back();
        stack.pop_back();
        o->builtStamp_ = stamp_;
        objects_.push_back({Ref<Object>(o), Ref<Object>(o == &top ? nullptr : o->parent()),
                            o->name(), o->localPosition(), o->localEulerAngles(), o->localScale(),
                            o->size(), o->pivot(), o->anchor(), o->activeSelf(),
                            o == &top ? -1 : o->siblingIndex(), parentRecord});
        const auto record = uint32_t(objects_.size() - 1);
        for (auto& c : o->components())
            components_.push_back(
                {Ref<Component>(c.get()), c->enabled(), record, c->builtSettings()});
        for (size_t i = o->childCount(); i-- > 0;) stack.push_back({o->child(i), int(record)});
    }
}

bool BuiltState::recorded(const Object& o) const {
    // A later object at a recorded one's address starts without the stamp.
    return stamp_ != 0 && o.builtStamp_ == stamp_ && !o.destroyed();
}

void BuiltState::restore() const {
    const Object* top = top_.get();
    if (!top) return;
    auto under = [top](const Object* o) {
        while (o && o != top) o = o->parent();
        return o != nullptr;
    };
    // Where each object stands, worked out once per object, from its recorded parent's answer
    // when it is still under that parent (pre-order puts the parent first). The moves below
    // change none of the answers: they happen under the top only, and what lies outside is left
    // alone.
    under_.assign(objects_.size(), 0);
    for (size_t i = 0; i < objects_.size(); ++i) {
        const ObjectState& s = objects_[i];
        const Object* o = s.object.get();
        if (!o) continue;
        bool in;
        if (s.parentRecord < 0)
            in = o == top;
        else if (const Object* p = objects_[size_t(s.parentRecord)].object.get();
                 p && o->parent_ == p)
            in = under_[size_t(s.parentRecord)] == 1;
        else
            in = under(o);
        under_[i] = in ? 1 : 2;
    }
    for (size_t i = 0; i < objects_.size(); ++i) {
        const ObjectState& s = objects_[i];
        Object* o = s.object.get();
        if (!o || under_[i] != 1) continue;
        // Moved elsewhere in the subtree: back under its parent, without the hooks of a move
        // (whoever restores wakes the components afterwards).
        Object* parent = s.parent.get();
        if (parent && o->parent_ != parent && under_[size_t(s.parentRecord)] == 1) {
            std::unique_ptr<Object> self = o->detach();
            self->parent_ = parent;
            parent->children_.push_back(std::move(self));
            Object::markBoundsStaleUp(parent);
            if (o->engine_) o->engine_->bumpTree(*parent);
        }
        if (o->name() != s.name) o->setName(s.name);
        if (o->localPosition() != s.position) o->setLocalPosition(s.position);
        if (o->localEulerAngles() != s.euler) o->setLocalEulerAngles(s.euler);
        if (o->localScale() != s.scale) o->setLocalScale(s.scale);
        if (o->size() != s.size) o->setSize(s.size);
        if (o->pivot() != s.pivot) o->setPivot(s.pivot);
        if (o->anchor() != s.anchor) o->setAnchor(s.anchor);
        if (o->active_ != s.active) {
            o->active_ = s.active;
            Object::markBoundsStaleUp(o->parent_);
            if (o->engine_) o->engine_->bumpTree(*o);
        }
        // Pre-order puts each parent's recorded children in recorded order, first to last; the
        // top keeps whatever place it has now. Most are in their place already.
        if (s.index >= 0 && o->parent_ == parent &&
            !(size_t(s.index) < parent->children_.size() &&
              parent->children_[size_t(s.index)].get() == o))
            o->setSiblingIndex(s.index);
    }
    // Components of objects that have left the subtree are left alone too.
    for (const ComponentState& s : components_)
        if (Component* c = s.component.get(); ours(s.record, c)) c->enabled_ = s.enabled;
    for (const ComponentState& s : components_)
        if (Component* c = s.component.get(); s.settings && ours(s.record, c))
            s.settings->restore(*c);
}

void BuiltState::sayAgain() {
    for (ComponentState& s : components_)
        if (s.settings) s.settings->sayAgain();
}

}  // namespace platform
