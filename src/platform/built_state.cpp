// Recording a built subtree and putting it back. Records hold handles, so an object or component
// destroyed since is passed over.
#include "platform/built_state.h"

#include <algorithm>

#include "platform/engine.h"

namespace platform {

// An emptied record answers harmlessly: restore() finds no top and returns at once, and recorded()
// finds nothing in the empty index. take() begins here, so a second take replaces the first
// instead of adding to it.
void BuiltState::clear() {
    top_.reset();
    objects_.clear();
    index_.clear();
    components_.clear();
    images_.clear();
    texts_.clear();
    buttons_.clear();
    fades_.clear();
    sounds_.clear();
    bursts_.clear();
}

// Walks the subtree with a stack of its own instead of recursion, writing each object before its
// children: a top with children A and B, where A holds C, is recorded as top, A, C, B. restore()
// depends on this order, since a parent is back in place before its children are looked at.
void BuiltState::take(Object& top) {
    clear();
    top_ = &top;
    std::vector<Object*> stack{&top};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        // The top gets no parent and index -1, the two values by which restore() knows not to move
        // it or change its place among its siblings.
        objects_.push_back({Ref<Object>(o), Ref<Object>(o == &top ? nullptr : o->parent()),
                            o->name(), o->localPosition(), o->localEulerAngles(), o->localScale(),
                            o->size(), o->pivot(), o->anchor(), o->activeSelf(),
                            o == &top ? -1 : o->siblingIndex()});
        // Each component has its enabled flag recorded, and at most one record of settings
        // besides, from the first type in the chain that matches. A component of another type gets
        // the flag alone.
        for (auto& c : o->components()) {
            components_.push_back({Ref<Component>(c.get()), c->enabled()});
            if (auto* im = dynamic_cast<ImageView*>(c.get()))
                images_.push_back({Ref<ImageView>(im), im->sprite, im->color, im->raycastTarget,
                                   im->preserveAspect, im->sliceBorder, im->sliceScale,
                                   im->fillAmount});
            else if (auto* t = dynamic_cast<TextView*>(c.get()))
                texts_.push_back({Ref<TextView>(t), t->text, t->style, t->color, t->raycastTarget,
                                  t->shrinkToFit, t->verticalAlign, t->minSize});
            else if (auto* b = dynamic_cast<Button*>(c.get()))
                buttons_.push_back({Ref<Button>(b), b->interactable, b->normalTint, b->pressedTint,
                                    b->disabledAlpha});
            else if (auto* f = dynamic_cast<FadeGroup*>(c.get()))
                fades_.push_back({Ref<FadeGroup>(f), f->alpha, f->interactable, f->blocksRaycasts});
            else if (auto* a = dynamic_cast<AudioSource*>(c.get()))
                sounds_.push_back({Ref<AudioSource>(a), a->clip, a->volume, a->mute, a->loop});
            else if (auto* p = dynamic_cast<ParticleBurst*>(c.get()))
                bursts_.emplace_back(p);
        }
        // Pushed last to first, so the first child is popped next and siblings are recorded in
        // their order. The test comes before the decrement, so an object without children ends the
        // loop before the unsigned counter is used.
        for (size_t i = o->childCount(); i-- > 0;) stack.push_back(o->child(i));
    }
    // Pairs each address with its position in objects_, sorted by address for the binary search in
    // recorded(). The positions stay right because objects_ does not change again until the next
    // clear().
    for (size_t i = 0; i < objects_.size(); ++i) index_.emplace_back(objects_[i].object.get(), i);
    std::sort(index_.begin(), index_.end());
}

// Position 0 is the smallest a pair can have, so the search lands on the entry with this address
// if there is one, and otherwise on a higher address or the end.
bool BuiltState::recorded(const Object& o) const {
    auto it =
        std::lower_bound(index_.begin(), index_.end(), std::pair<const Object*, size_t>(&o, 0));
    // The address alone could be a later object's: the record's handle says whether it is the one.
    return it != index_.end() && it->first == &o && objects_[it->second].object.get() == &o;
}

// Objects are put back first and components second, because whether a component still belongs is
// judged by where its object stands after the moves.
void BuiltState::restore() const {
    const Object* top = top_.get();
    if (!top) return;
    // Climbs the parents until it meets the top or runs out. The top counts as under itself, and a
    // null object as outside.
    auto under = [top](const Object* o) {
        while (o && o != top) o = o->parent();
        return o != nullptr;
    };
    for (const ObjectState& s : objects_) {
        Object* o = s.object.get();
        if (!o || !under(o)) continue;
        // Moved elsewhere in the subtree: back under its parent, without the hooks of a move
        // (whoever restores wakes the components afterwards).
        Object* parent = s.parent.get();
        // Needs the recorded parent alive and still under the top. Otherwise the object stays
        // where it is now, and only its own values below are put back.
        if (parent && o->parent_ != parent && under(parent)) {
            // The detached object is owned by this pointer alone until it is pushed into the new
            // parent's children. The raw `o` names the same object throughout, so the steps below
            // go on using it after the move.
            std::unique_ptr<Object> self = o->detach();
            self->parent_ = parent;
            // Goes to the end of the list for now; the sibling index set at the end of this pass
            // brings it to its recorded place.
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
        // Written straight to the field, so no activation hook runs here. The stale-bounds mark
        // and the tree bump therefore have to be made by hand.
        if (o->active_ != s.active) {
            o->active_ = s.active;
            Object::markBoundsStaleUp(o->parent_);
            if (o->engine_) o->engine_->bumpTree(*o);
        }
        // Pre-order puts each parent's recorded children in recorded order, first to last; the
        // top keeps whatever place it has now.
        if (s.index >= 0 && o->parent_ == parent && o->siblingIndex() != s.index)
            o->setSiblingIndex(s.index);
    }
    // Components of objects that have left the subtree are left alone too.
    auto ours = [&under](const Component* c) { return c && under(c->gameObject()); };
    // A component destroyed since reads as null, which `ours` rejects. The flag is written
    // directly, like the activity above.
    for (const ComponentState& s : components_)
        if (Component* c = s.component.get(); ours(c)) c->enabled_ = s.enabled;
    for (const ImageState& s : images_)
        if (ImageView* im = s.image.get(); ours(im)) {
            im->sprite = s.sprite;
            im->color = s.color;
            im->raycastTarget = s.raycastTarget;
            im->preserveAspect = s.preserveAspect;
            im->sliceBorder = s.sliceBorder;
            im->sliceScale = s.sliceScale;
            im->fillAmount = s.fillAmount;
        }
    for (const TextState& s : texts_)
        if (TextView* t = s.text.get(); ours(t)) {
            // Compared first, so an unchanged text costs no copy.
            if (t->text != s.value) t->text = s.value;
            t->style = s.style;
            t->color = s.color;
            t->raycastTarget = s.raycastTarget;
            t->shrinkToFit = s.shrinkToFit;
            t->verticalAlign = s.verticalAlign;
            t->minSize = s.minSize;
        }
    for (const ButtonState& s : buttons_)
        if (Button* b = s.button.get(); ours(b)) {
            b->interactable = s.interactable;
            b->normalTint = s.normalTint;
            b->pressedTint = s.pressedTint;
            b->disabledAlpha = s.disabledAlpha;
        }
    for (const FadeState& s : fades_)
        if (FadeGroup* f = s.fade.get(); ours(f)) {
            f->alpha = s.alpha;
            f->interactable = s.interactable;
            f->blocksRaycasts = s.blocksRaycasts;
        }
    for (const SoundState& s : sounds_)
        if (AudioSource* a = s.source.get(); ours(a)) {
            a->clip = s.clip;
            a->volume = s.volume;
            a->mute = s.mute;
            a->loop = s.loop;
        }
    // Bursts have no recorded values, only a handle: putting one back means emptying it.
    for (const Ref<ParticleBurst>& b : bursts_)
        if (ParticleBurst* p = b.get(); ours(p)) p->clear();
}

}  // namespace platform
