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
    images_.clear();
    texts_.clear();
    buttons_.clear();
    fades_.clear();
    sounds_.clear();
    bursts_.clear();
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
        for (auto& c : o->components()) {
            components_.push_back({Ref<Component>(c.get()), c->enabled(), record});
            if (auto* im = dynamic_cast<ImageView*>(c.get()))
                images_.push_back({Ref<ImageView>(im), im->sprite, im->color, im->raycastTarget,
                                   im->preserveAspect, im->sliceBorder, im->sliceScale,
                                   im->fillAmount, record});
            else if (auto* t = dynamic_cast<TextView*>(c.get()))
                texts_.push_back({Ref<TextView>(t), t->text, t->style, t->color, t->raycastTarget,
                                  t->shrinkToFit, t->verticalAlign, t->minSize, record, t->source,
                                  t->said_});
            else if (auto* b = dynamic_cast<Button*>(c.get()))
                buttons_.push_back({Ref<Button>(b), b->interactable, b->normalTint, b->pressedTint,
                                    b->disabledAlpha, record});
            else if (auto* f = dynamic_cast<FadeGroup*>(c.get()))
                fades_.push_back(
                    {Ref<FadeGroup>(f), f->alpha, f->interactable, f->blocksRaycasts, record});
            else if (auto* a = dynamic_cast<AudioSource*>(c.get()))
                sounds_.push_back(
                    {Ref<AudioSource>(a), a->clip, a->volume, a->mute, a->loop, record});
            else if (auto* p = dynamic_cast<ParticleBurst*>(c.get()))
                bursts_.emplace_back(p);
        }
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
    for (const ImageState& s : images_)
        if (ImageView* im = s.image.get(); ours(s.record, im)) {
            im->sprite = s.sprite;
            im->color = s.color;
            im->raycastTarget = s.raycastTarget;
            im->preserveAspect = s.preserveAspect;
            im->sliceBorder = s.sliceBorder;
            im->sliceScale = s.sliceScale;
            im->fillAmount = s.fillAmount;
        }
    for (const TextState& s : texts_)
        if (TextView* t = s.text.get(); ours(s.record, t)) {
            if (t->text != s.value) t->text = s.value;
            if (t->said_ != s.said) t->said_ = s.said;
            // A controller may have given the label another source since; the built one is back.
            if (s.source || t->source) t->source = s.source;
            t->style = s.style;
            t->color = s.color;
            t->raycastTarget = s.raycastTarget;
            t->shrinkToFit = s.shrinkToFit;
            t->verticalAlign = s.verticalAlign;
            t->minSize = s.minSize;
        }
    for (const ButtonState& s : buttons_)
        if (Button* b = s.button.get(); ours(s.record, b)) {
            b->interactable = s.interactable;
            b->normalTint = s.normalTint;
            b->pressedTint = s.pressedTint;
            b->disabledAlpha = s.disabledAlpha;
        }
    for (const FadeState& s : fades_)
        if (FadeGroup* f = s.fade.get(); ours(s.record, f)) {
            f->alpha = s.alpha;
            f->interactable = s.interactable;
            f->blocksRaycasts = s.blocksRaycasts;
        }
    for (const SoundState& s : sounds_)
        if (AudioSource* a = s.source.get(); ours(s.record, a)) {
            a->clip = s.clip;
            a->volume = s.volume;
            a->mute = s.mute;
            a->loop = s.loop;
        }
    for (const Ref<ParticleBurst>& b : bursts_)
        if (ParticleBurst* p = b.get(); p && under(p->gameObject())) p->clear();
}

void BuiltState::sayAgain() {
    for (TextState& s : texts_) {
        if (!s.source) continue;
        const bool shown = s.value == s.said;
        s.said = s.source();
        if (shown) s.value = s.said;
    }
}

}  // namespace platform
