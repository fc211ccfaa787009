// Tweens: move, local move, scale, rotate, value and alpha animations with delay, easing,
// per-step and completion callbacks. A tween belongs to its target object: it stops silently
// when the target is destroyed and can be cancelled with the target. A tween runs on its target's
// timeline (timeline.h, as the target stood when the tween was made): it stands still while the
// timeline is paused and goes on from there when it runs again. Each step applies the
// eased value, then calls the per-step callback; the last step applies the exact end value,
// calls the per-step callback and then the completion callback.
//   tweenMove(card, anchor.position(), 0.5).setEase(Ease::OutExpo).onComplete([] { ... });
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/easing.h"
#include "platform/core/life.h"
#include "platform/core/math.h"
#include "platform/core/scheduler.h"
#include "platform/core/timeline.h"

namespace platform {

class Clock;
class Object;

enum class TweenKind { Move, MoveLocal, Scale, Rotate, Value, Value3, Alpha };

// What every step reads comes first, so that stepping a tween touches as little of it as can be.
struct Tween {
    TweenKind kind = TweenKind::Value;
    Ease ease = Ease::Linear;
    TimeBase base = TimeBase::Game;
    bool begun = false;  // the delay has passed and `from` is known
    bool cancelled = false;
    bool stepCallbacks = false;  // onUpdateFloat or onUpdateVec3 is set
    bool fromGiven = false;  // value tweens and explicit starts; others read the target at start
    Object* target = nullptr;
    LifeRef targetLife;
    TimelineId timeline = 0;
    double createdAt = 0;  // time in `base` on the timeline when created
    double delay = 0, duration = 0;
    Vec3 from{}, to{};
    // Move tweens run in the parent's space, worked out once when they begin: the target's
    // parent rarely moves while it flies, and this spares a matrix inverse every step.
    Object* moveParent = nullptr;
    Vec3 localFrom{}, localTo{};
    uint64_t id = 0;
    std::function<void(float)> onUpdateFloat;
    std::function<void(Vec3)> onUpdateVec3;
    std::function<void()> onCompleteFn;

    double endTime() const { return createdAt + delay + duration; }
    // Makes a finished tween (callbacks already cleared) a new one, field by field: tweens are
    // reused thousands of times a game and the callbacks keep their storage.
    void reset(uint64_t newId, TweenKind k, Object& o, Vec3 target_to, double seconds,
               TimelineId onTimeline, double now);
};

// Fluent handle to a tween; setters are no-ops once the tween has ended. It points at the
// tween's storage, which the manager keeps until it is destroyed, and checks the id there: a
// reused tween has another.
class TweenRef {
public:
    TweenRef() = default;
    TweenRef(class TweenManager* m, Tween* t) : mgr_(m), tween_(t), id_(t ? t->id : 0) {}
    TweenRef& setEase(Ease e);
    TweenRef& setDelay(double seconds);
    TweenRef& setIgnoreTimeScale(bool ignore = true);
    TweenRef& setFrom(Vec3 from);
    TweenRef& setFrom(float from);
    TweenRef& onUpdate(std::function<void(float)> fn);
    TweenRef& onUpdateVec3(std::function<void(Vec3)> fn);
    TweenRef& onComplete(std::function<void()> fn);
    void cancel();
    bool running() const;
    uint64_t id() const { return id_; }

private:
    Tween* get() const {
        return tween_ && tween_->id == id_ && !tween_->cancelled ? tween_ : nullptr;
    }
    TweenManager* mgr_ = nullptr;
    Tween* tween_ = nullptr;
    uint64_t id_ = 0;
};

class TweenManager {
public:
    explicit TweenManager(const Clock& clock, const Timelines* timelines = nullptr)
        : clock_(clock), timelines_(timelines) {}
    TweenRef add(TweenKind kind, Object& target, Vec3 to, double duration);
    void step();
    // Cancels every tween of the target (no callbacks run).
    void cancel(Object& target);
    void cancel(uint64_t id);
    bool isTweening(const Object& target) const;
    size_t running() const { return active_.size(); }
    Tween* find(uint64_t id);
    // Real seconds until the earliest tween end (or start, for tweens still in their delay);
    // negative when none runs.
    double realSecondsUntilNext() const;
    void clear() {
        active_.clear();
        pool_.clear();
        storage_.clear();
        nextKnown_ = false;
    }
    // A running tween's timing changed (delay, time base, cancellation, a timeline paused or
    // resumed): the earliest moment is worked out again when next asked.
    void timingChanged() { nextKnown_ = false; }
    // The timeline is about to end: its tweens go on on the clock's own, where they stand.
    void forget(TimelineId timeline);
    // The time in `base` on a timeline.
    double now(TimelineId timeline, TimeBase base) const {
        if (timeline != 0 && timelines_) return timelines_->now(timeline, base);
        return base == TimeBase::Game ? clock_.time() : clock_.realtime();
    }

private:
    void apply(Tween& t, float eased);
    // The per-step callbacks, apart so that the common tween without any stays a short path.
    static void callStepCallbacks(Tween& t, Vec3 value);
    void release(Tween& t);  // a finished or cancelled tween back to the pool
    void begin(Tween& t);
    // Folds one tween's next moment (its start while in its delay, else its end) into the
    // earliest ones, by time base.
    void noteNext(const Tween& t);
    bool onHold(const Tween& t) const {
        return t.timeline != 0 && timelines_ && timelines_->paused(t.timeline);
    }
    // The tween's next moment (its start while in its delay, else its end) on the clock.
    double nextMoment(const Tween& t) const;
    const Clock& clock_;
    const Timelines* timelines_;
    uint64_t nextId_ = 1;
    // The earliest next moment of the running tweens in game and in real time, kept by step()
    // and add() so that the engine's "how long until something happens" needs no walk.
    bool nextKnown_ = false;
    double nextGame_ = 0, nextReal_ = 0;
    bool anyGame_ = false, anyReal_ = false;
    // Every tween ever made, never moved nor freed while the engine runs: objects and handles
    // remember tweens by address and id (the store is as large as the peak of running tweens).
    std::deque<Tween> storage_;
    std::vector<Tween*> active_;  // in creation order
    std::vector<Tween*> pool_;    // finished, for reuse
};

// The tween verbs, on the current engine's manager.
TweenRef tweenMove(Object& target, Vec3 worldTo, double seconds);
TweenRef tweenMoveLocal(Object& target, Vec3 localTo, double seconds);
TweenRef tweenMoveLocalY(Object& target, float localY, double seconds);
TweenRef tweenScale(Object& target, Vec3 to, double seconds);
TweenRef tweenRotateLocal(Object& target, Vec3 eulerTo, double seconds);
TweenRef tweenValue(Object& owner, float from, float to, double seconds);
TweenRef tweenValue3(Object& owner, Vec3 from, Vec3 to, double seconds);
// Alpha of the target's fade group, or else of its image or text colour.
TweenRef tweenAlpha(Object& target, float to, double seconds);
void cancelTweens(Object& target);
bool isTweening(const Object& target);

}  // namespace platform
