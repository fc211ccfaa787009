// Timelines: a time of its own for a part of the object tree. An object given a timeline
// (Engine::giveOwnTimeline) and everything under it wait, call by name and tween on that
// timeline's clock, which moves on with the engine's clock, step for step, except while the
// timeline is paused. Paused, nothing of it comes due and its tweens stand still; resumed, it goes
// on from the moment it stopped, exactly as if the pause had not happened: its times are the very
// sums a run without the pause would have made. Timeline 0 is the engine's own clock and never
// pauses. Per-frame hooks keep running: a component that reads the time for its motion reads its
// own timeline's (Engine::timeOf). Relies on the clock only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/clock.h"

namespace platform {

using TimelineId = uint32_t;

class Timelines {
public:
    explicit Timelines(const Clock& clock) : clock_(clock), list_(1) { list_[0].used = true; }

    // A new timeline, running, at the clock's time.
    TimelineId create();
    // The timeline ends; its id may be given again.
    void release(TimelineId id);
    bool valid(TimelineId id) const { return id < list_.size() && list_[id].used; }
    size_t size() const { return list_.size(); }  // ids are below it

    bool paused(TimelineId id) const {
        return id != 0 && id < list_.size() && list_[id].pauses > 0;
    }
    // The time on the timeline.
    double now(TimelineId id, TimeBase base) const {
        if (id == 0 || id >= list_.size())
            return base == TimeBase::Game ? clock_.time() : clock_.realtime();
        return base == TimeBase::Game ? list_[id].game : list_[id].real;
    }
    // How far the clock is ahead of the timeline: 0 until it is first paused.
    double lag(TimelineId id, TimeBase base) const {
        return id == 0 ? 0.0 : now(0, base) - now(id, base);
    }
    // Moves the running timelines on by the clock's last step; the engine calls it right after
    // advancing the clock.
    void advance();

    // Pauses nest: the timeline runs again once every pause is resumed. Each returns true when
    // it changed whether the timeline runs.
    bool pause(TimelineId id);
    bool resume(TimelineId id);
    // Real seconds of the clock the timeline has spent paused.
    double pausedSeconds(TimelineId id) const {
        return id != 0 && valid(id) ? list_[id].pausedReal : 0;
    }

private:
    struct Entry {
        bool used = false;
        int pauses = 0;
        double game = 0, real = 0;  // its clock
        double pausedReal = 0;
    };
    const Clock& clock_;
    std::vector<Entry> list_;  // by id; entry 0 stands for the clock itself
    std::vector<TimelineId> free_;
};

}  // namespace platform
