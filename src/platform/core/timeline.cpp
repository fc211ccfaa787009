// The table of timelines: ids are reused once released, each starting afresh at the clock's time.
#include "platform/core/timeline.h"

namespace platform {

TimelineId Timelines::create() {
    TimelineId id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = TimelineId(list_.size());
        list_.emplace_back();
    }
    list_[id] = Entry{.used = true, .game = clock_.time(), .real = clock_.realtime()};
    return id;
}

void Timelines::release(TimelineId id) {
    if (id == 0 || !valid(id)) return;
    list_[id] = Entry{};
    free_.push_back(id);
}

void Timelines::advance() {
    // The clock's own additions, so that a timeline never paused holds the clock's very values.
    const double game = clock_.deltaTime(), real = clock_.unscaledDeltaTime();
    for (size_t i = 1; i < list_.size(); ++i) {
        Entry& e = list_[i];
        if (!e.used) continue;
        if (e.pauses > 0) {
            e.pausedReal += real;
            continue;
        }
        e.game += game;
        e.real += real;
    }
}

bool Timelines::pause(TimelineId id) {
    if (id == 0 || !valid(id)) return false;
    return list_[id].pauses++ == 0;
}

bool Timelines::resume(TimelineId id) {
    if (id == 0 || !valid(id) || list_[id].pauses == 0) return false;
    return --list_[id].pauses == 0;
}

}  // namespace platform
