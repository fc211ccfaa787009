// The walk for pop-ups over an object, and its timeline held while one is up.
#include "platform/media/pause_under_popups.h"

#include "platform/core/engine.h"
#include "platform/core/focus.h"
#include "platform/media/widgets.h"

namespace platform {

namespace {

// A fade group that lets raycasts through hides its subtree from the pointer, and with it any
// backdrop it holds (an advert's click shield, say); a transparent one still counts, since a
// pop-up fading in or out is still up.
bool hidesPopups(const Object& o) {
    if (!o.hasComponentRole(kRoleFadeGroup)) return false;
    for (auto& c : o.components())
        if (c->enabled() && c->hasRole(kRoleFadeGroup) &&
            !static_cast<const FadeGroup*>(c.get())->blocksRaycasts)
            return true;
    return false;
}

// Drawing order over the top of the layers, the object's own ancestors entered whatever their
// size: a blocker met after the object is drawn over it.
struct Walk {
    const Object& self;
    const std::vector<Ref<Object>>& except;
    bool passedSelf = false;
    Object* found = nullptr;

    bool excepted(const Object& o) const {
        for (const Ref<Object>& e : except)
            for (const Object* p = &o; p; p = p->parent())
                if (p == e.get()) return true;
        return false;
    }
    bool ancestorOfSelf(const Object& o) const {
        for (const Object* p = self.parent(); p; p = p->parent())
            if (p == &o) return true;
        return false;
    }
    void visit(const Object& o, bool enterAll) {
        for (auto& ch : o.children()) {
            const Object& c = *ch;
            if (&c == &self) {
                passedSelf = true;  // its own subtree is drawn with it, not over it
                continue;
            }
            if (!c.activeSelf() || c.destroyed() || hidesPopups(c)) continue;
            if (ancestorOfSelf(c)) {
                visit(c, true);
                continue;
            }
            if (!enterAll && !c.canvasSized()) continue;
            if (passedSelf && isModalBlocker(c) && !excepted(c)) found = const_cast<Object*>(&c);
            visit(c, false);
        }
    }
};

}  // namespace

void PauseUnderPopups::awake() {
    if (Engine* e = object().engine()) e->giveOwnTimeline(object());
}

Object* PauseUnderPopups::popupAbove() const {
    Engine* e = object().engine();
    if (!e) return nullptr;
    Walk walk{object(), except};
    for (int layer = 0; layer < 3; ++layer) walk.visit(e->root(Layer(layer)), true);
    return walk.found;
}

void PauseUnderPopups::update() {
    Object* popup = popupAbove();
    holder_ = popup;
    hold(popup != nullptr);
}

void PauseUnderPopups::onDisable() {
    holder_.reset();
    hold(false);
}

void PauseUnderPopups::hold(bool on) {
    if (on == holding_) return;
    Engine* e = object().engine();
    if (!e) return;
    holding_ = on;
    const TimelineId id = e->giveOwnTimeline(object());
    if (on)
        e->pauseTimeline(id);
    else
        e->resumeTimeline(id);
}

}  // namespace platform
