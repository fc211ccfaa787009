// Tween stepping. Tweens run in creation order; each reads its time base, applies the eased
// value to its target and calls its callbacks. A tween whose target died is dropped silently.
#include "platform/core/tween.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/controls.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace platform {

// ---------------- TweenRef ----------------

TweenRef& TweenRef::setEase(Ease e) {
    if (auto* t = get()) t->ease = e;
    return *this;
}
TweenRef& TweenRef::setDelay(double s) {
    if (auto* t = get()) {
        t->delay = std::max(0.0, s);
        if (mgr_) mgr_->timingChanged();
    }
    return *this;
}
TweenRef& TweenRef::setIgnoreTimeScale(bool ignore) {
    if (auto* t = get()) {
        if (!mgr_) return *this;
        mgr_->timingChanged();
        TimeBase nb = ignore ? TimeBase::Real : TimeBase::Game;
        if (nb != t->base) t->createdAt = mgr_->now(t->timeline, nb);
        t->base = nb;
    }
    return *this;
}
TweenRef& TweenRef::setFrom(Vec3 from) {
    if (auto* t = get()) {
        t->from = from;
        t->fromGiven = true;
    }
    return *this;
}
TweenRef& TweenRef::setFrom(float from) {
    return setFrom(Vec3{from, 0, 0});
}
TweenRef& TweenRef::onUpdate(std::function<void(float)> fn) {
    if (auto* t = get()) {
        t->onUpdateFloat = std::move(fn);
        t->stepCallbacks = t->onUpdateFloat || t->onUpdateVec3;
    }
    return *this;
}
TweenRef& TweenRef::onUpdateVec3(std::function<void(Vec3)> fn) {
    if (auto* t = get()) {
        t->onUpdateVec3 = std::move(fn);
        t->stepCallbacks = t->onUpdateFloat || t->onUpdateVec3;
    }
    return *this;
}
TweenRef& TweenRef::onComplete(std::function<void()> fn) {
    if (auto* t = get()) t->onCompleteFn = std::move(fn);
    return *this;
}
void TweenRef::cancel() {
    if (auto* t = get()) {
        t->cancelled = true;
        if (mgr_) mgr_->timingChanged();
    }
}
bool TweenRef::running() const {
    return get() != nullptr;
}

// ---------------- TweenManager ----------------

namespace {

// Every fade group and every graphic carries its role, so an object without the role has none
// and the lookups (which also try the types derived from each) are left out.
FadeGroup* fadeGroupOf(Object& o) {
    return o.hasComponentRole(kRoleFadeGroup) ? o.getComponent<FadeGroup>() : nullptr;
}

Graphic* graphicOf(Object& o) {
    return o.hasComponentRole(kRoleGraphic) ? o.getComponent<Graphic>() : nullptr;
}

float readAlpha(Object& o) {
    if (auto* g = fadeGroupOf(o)) return g->alpha;
    if (auto* g = graphicOf(o)) return g->color.a;
    return 1;
}

void writeAlpha(Object& o, float a) {
    if (auto* g = fadeGroupOf(o)) {
        g->alpha = a;
        return;
    }
    if (auto* g = graphicOf(o)) g->color.a = a;
}

}  // namespace

void Tween::reset(uint64_t newId, TweenKind k, Object& o, Vec3 target_to, double seconds,
                  TimelineId onTimeline, double now) {
    id = newId;
    kind = k;
    target = &o;
    targetLife = o.lifeToken().ref();
    timeline = onTimeline;
    from = {};
    to = target_to;
    fromGiven = false;
    delay = 0;
    duration = std::max(0.0, seconds);
    ease = Ease::Linear;
    base = TimeBase::Game;
    createdAt = now;
    begun = false;
    cancelled = false;
    moveParent = nullptr;
    localFrom = {};
    localTo = {};
}

TweenRef TweenManager::add(TweenKind kind, Object& target, Vec3 to, double duration) {
    // Finished tweens are kept for reuse: a game starts and ends thousands of them.
    Tween* t;
    if (!pool_.empty()) {
        t = pool_.back();
        pool_.pop_back();
    } else {
        t = &storage_.emplace_back();
    }
    const TimelineId timeline = target.timeline();
    t->reset(nextId_++, kind, target, to, duration, timeline, now(timeline, TimeBase::Game));
    active_.push_back(t);
    if (nextKnown_) noteNext(*t);
    return TweenRef(this, t);
}

double TweenManager::nextMoment(const Tween& t) const {
    const double startAt = t.createdAt + t.delay;
    const double at = now(t.timeline, t.base) < startAt ? startAt : t.endTime();
    return t.timeline != 0 && timelines_ ? at + timelines_->lag(t.timeline, t.base) : at;
}

void TweenManager::forget(TimelineId timeline) {
    if (timeline == 0 || !timelines_) return;
    for (Tween* t : active_)
        if (t->timeline == timeline) {
            t->createdAt += timelines_->lag(timeline, t->base);
            t->timeline = 0;
        }
    nextKnown_ = false;
}

void TweenManager::noteNext(const Tween& t) {
    // The same sums as the walk in realSecondsUntilNext, so that the answer is the same number.
    // A paused tween has no next moment until its timeline runs again.
    if (onHold(t)) return;
    const double at = nextMoment(t);
    if (t.base == TimeBase::Real) {
        if (!anyReal_ || at < nextReal_) nextReal_ = at;
        anyReal_ = true;
    } else {
        if (!anyGame_ || at < nextGame_) nextGame_ = at;
        anyGame_ = true;
    }
}

Tween* TweenManager::find(uint64_t id) {
    // Most lookups are for the tween just created (fluent set-up), so search from the back.
    for (auto it = active_.rbegin(); it != active_.rend(); ++it)
        if ((*it)->id == id) return (*it)->cancelled ? nullptr : *it;
    return nullptr;
}

void TweenManager::cancel(Object& target) {
    // Called for every object a screen reset or a retirement ends, most of which have no tween:
    // the earliest moment known stays known unless one was cancelled.
    for (auto& t : active_)
        if (t->target == &target && !t->cancelled) {
            t->cancelled = true;
            nextKnown_ = false;
        }
}

void TweenManager::cancel(uint64_t id) {
    for (auto& t : active_)
        if (t->id == id) t->cancelled = true;
    nextKnown_ = false;
}

bool TweenManager::isTweening(const Object& target) const {
    for (auto& t : active_)
        if (t->target == &target && !t->cancelled) return true;
    return false;
}

namespace {
// Tweens that drive the same property of an object; -1 for value tweens, which drive none.
int channelOf(TweenKind k) {
    switch (k) {
        case TweenKind::Move:
        case TweenKind::MoveLocal:
            return 0;
        case TweenKind::Scale:
            return 1;
        case TweenKind::Rotate:
            return 2;
        case TweenKind::Alpha:
            return 3;
        default:
            return -1;
    }
}
}  // namespace

void TweenManager::begin(Tween& t) {
    t.begun = true;
    // The newest motion of a property wins: an older tween of the same property on the same
    // object, without callbacks of its own, would otherwise pull the object back once the newer
    // one ends first (a hand laid out while its last card is still flying in).
    if (int ch = channelOf(t.kind); ch >= 0) {
        Object& o = *t.target;
        Tween* older = o.tweenChannel_[ch];
        if (older && older->id == o.tweenChannelId_[ch] && older->id < t.id && !older->cancelled &&
            older->target == t.target && !older->onCompleteFn && !older->onUpdateFloat &&
            !older->onUpdateVec3) {
            older->cancelled = true;
            nextKnown_ = false;
        }
        o.tweenChannel_[ch] = &t;
        o.tweenChannelId_[ch] = t.id;
    }
    if (t.fromGiven) return;
    Object& o = *t.target;
    switch (t.kind) {
        case TweenKind::Move: {
            t.from = o.position();
            t.moveParent = o.parent();
            t.localFrom = o.localPosition();
            Vec3 keep = o.localPosition();
            o.setPosition(t.to);
            t.localTo = o.localPosition();
            o.setLocalPosition(keep);
            break;
        }
        case TweenKind::MoveLocal:
            t.from = o.localPosition();
            break;
        case TweenKind::Scale:
            t.from = o.localScale();
            break;
        case TweenKind::Rotate:
            t.from = o.localEulerAngles();
            break;
        case TweenKind::Alpha:
            t.from = {readAlpha(o), 0, 0};
            break;
        case TweenKind::Value:
        case TweenKind::Value3:
            break;
    }
}

void TweenManager::callStepCallbacks(Tween& t, Vec3 v) {
    if (t.onUpdateFloat) t.onUpdateFloat(v.x);
    if (t.onUpdateVec3) t.onUpdateVec3(v);
}

inline void TweenManager::apply(Tween& t, float k) {
    Object& o = *t.target;
    switch (t.kind) {
        case TweenKind::Move:
            if (o.parent() == t.moveParent && t.begun)
                o.setLocalPosition(t.localFrom + (t.localTo - t.localFrom) * k);
            else
                o.setPosition(t.from + (t.to - t.from) * k);
            break;
        case TweenKind::MoveLocal:
            o.setLocalPosition(t.from + (t.to - t.from) * k);
            break;
        case TweenKind::Scale:
            o.setLocalScale(t.from + (t.to - t.from) * k);
            break;
        case TweenKind::Rotate:
            o.setLocalEulerAngles(t.from + (t.to - t.from) * k);
            break;
        case TweenKind::Alpha:
            writeAlpha(o, (t.from + (t.to - t.from) * k).x);
            break;
        case TweenKind::Value:
        case TweenKind::Value3:
            break;
    }
    if (t.stepCallbacks) callStepCallbacks(t, t.from + (t.to - t.from) * k);
}

void TweenManager::release(Tween& t) {
    // The storage stays (see storage_); what the callbacks hold is let go now.
    if (t.stepCallbacks) {
        t.onUpdateFloat = nullptr;
        t.onUpdateVec3 = nullptr;
        t.stepCallbacks = false;
    }
    if (t.onCompleteFn) t.onCompleteFn = nullptr;
    pool_.push_back(&t);
}

void TweenManager::step() {
    // One reading of the clock for the whole pass: callbacks cannot advance it.
    const double nowGame = clock_.time(), nowReal = clock_.realtime();
    // One walk steps the tweens, drops those that ended and finds the earliest next moment of
    // the others. A callback that cancels a tween or changes its timing (or a newer tween that
    // stops an older one) clears nextKnown_, and a second walk then works the moment out anew.
    nextKnown_ = true;
    anyGame_ = anyReal_ = false;
    // Tweens added by callbacks during this pass start next frame.
    const size_t n = active_.size();
    size_t keep = 0;
    for (size_t i = 0; i < n; ++i) {
        Tween& t = *active_[i];  // the list may grow meanwhile, the tween stays where it is
        if (!t.cancelled) {
            if (!t.targetLife.alive()) {
                t.cancelled = true;
            } else if (t.timeline != 0 && onHold(t)) {
                // Stands where it is until its timeline runs again.
            } else {
                const double nowT = t.timeline != 0            ? now(t.timeline, t.base)
                                    : t.base == TimeBase::Game ? nowGame
                                                               : nowReal;
                const double elapsed = nowT - t.createdAt - t.delay;
                if (elapsed >= -kTimeEpsilon) {
                    if (!t.begun) begin(t);
                    const bool done = t.duration <= 0 || elapsed >= t.duration - kTimeEpsilon;
                    // Linear, the default and most tweens' ease, without the call: the same
                    // clamp and identity evaluateEase applies.
                    const float x = done ? 1.f : float(elapsed / t.duration);
                    const float k = done                     ? 1.f
                                    : t.ease != Ease::Linear ? evaluateEase(t.ease, x)
                                    : x <= 0                 ? 0.f
                                    : x >= 1                 ? 1.f
                                                             : x;
                    apply(t, k);
                    if (done && !t.cancelled) {
                        t.cancelled = true;  // finished: no further steps, even if re-added
                        if (t.onCompleteFn) {
                            auto fn = std::move(t.onCompleteFn);
                            fn();
                        }
                    }
                }
            }
        }
        if (t.cancelled) {
            release(t);
        } else {
            noteNext(t);
            active_[keep++] = &t;
        }
    }
    active_.erase(active_.begin() + long(keep), active_.begin() + long(n));
    if (nextKnown_) {
        for (size_t i = keep; i < active_.size(); ++i) noteNext(*active_[i]);
        return;
    }
    keep = 0;
    anyGame_ = anyReal_ = false;
    for (Tween* t : active_) {
        if (t->cancelled) {
            release(*t);
        } else {
            noteNext(*t);
            active_[keep++] = t;
        }
    }
    active_.resize(keep);
    nextKnown_ = true;
}

double TweenManager::realSecondsUntilNext() const {
    if (nextKnown_) {
        double best = -1;
        if (anyReal_) best = std::max(0.0, nextReal_ - clock_.realtime());
        if (anyGame_ && clock_.timeScale() > 0) {
            double d = std::max(0.0, (nextGame_ - clock_.time()) / clock_.timeScale());
            if (best < 0 || d < best) best = d;
        }
        return best;
    }
    double best = -1;
    for (auto& t : active_) {
        if (t->cancelled || onHold(*t)) continue;
        double d;
        if (t->base == TimeBase::Real) {
            d = nextMoment(*t) - clock_.realtime();
        } else {
            if (clock_.timeScale() <= 0) continue;
            d = (nextMoment(*t) - clock_.time()) / clock_.timeScale();
        }
        if (d < 0) d = 0;
        if (best < 0 || d < best) best = d;
    }
    return best;
}

// ---------------- verbs ----------------

namespace {
TweenManager* mgr() {
    Engine* e = Engine::current();
    return e ? &e->tweens() : nullptr;
}
}  // namespace

TweenRef tweenMove(Object& target, Vec3 worldTo, double seconds) {
    TweenManager* m = mgr();
    return m ? m->add(TweenKind::Move, target, worldTo, seconds) : TweenRef();
}
TweenRef tweenMoveLocal(Object& target, Vec3 localTo, double seconds) {
    TweenManager* m = mgr();
    return m ? m->add(TweenKind::MoveLocal, target, localTo, seconds) : TweenRef();
}
TweenRef tweenMoveLocalY(Object& target, float localY, double seconds) {
    Vec3 to = target.localPosition();
    to.y = localY;
    return tweenMoveLocal(target, to, seconds);
}
TweenRef tweenScale(Object& target, Vec3 to, double seconds) {
    TweenManager* m = mgr();
    return m ? m->add(TweenKind::Scale, target, to, seconds) : TweenRef();
}
TweenRef tweenRotateLocal(Object& target, Vec3 eulerTo, double seconds) {
    TweenManager* m = mgr();
    return m ? m->add(TweenKind::Rotate, target, eulerTo, seconds) : TweenRef();
}
TweenRef tweenValue(Object& owner, float from, float to, double seconds) {
    TweenManager* m = mgr();
    if (!m) return {};
    TweenRef r = m->add(TweenKind::Value, owner, {to, 0, 0}, seconds);
    r.setFrom(from);
    return r;
}
TweenRef tweenValue3(Object& owner, Vec3 from, Vec3 to, double seconds) {
    TweenManager* m = mgr();
    if (!m) return {};
    TweenRef r = m->add(TweenKind::Value3, owner, to, seconds);
    r.setFrom(from);
    return r;
}
TweenRef tweenAlpha(Object& target, float to, double seconds) {
    TweenManager* m = mgr();
    return m ? m->add(TweenKind::Alpha, target, {to, 0, 0}, seconds) : TweenRef();
}
void cancelTweens(Object& target) {
    if (TweenManager* m = mgr()) m->cancel(target);
}
bool isTweening(const Object& target) {
    TweenManager* m = mgr();
    return m && m->isTweening(target);
}

}  // namespace platform
