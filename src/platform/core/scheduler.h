// Calls due at a game-time or real-time moment, and calls for the next frame. Everything timed
// in the app ends up here: sequence waits, calls scheduled by name, tween-free timers.
// Calls are run in due order (ties in scheduling order). A call scheduled while the due calls
// run is never run in the same pass, so a zero delay means "next frame", never a loop.
//
// A call may be on a timeline (timeline.h): its time is the timeline's, and it does not come due
// while the timeline is paused. Calls due in the same pass run in the order of their times on the
// clock, which for a timeline never paused are its own.
//
// Storage: each pending call lives in a slot of one vector, its callable inline when small (see
// SmallFunction); freed slots are reused, so scheduling allocates nothing once the vector has
// grown to the peak. A task id carries its slot and a sequence number, which also orders ties.
#pragma once

#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/small_function.h"
#include "platform/core/timeline.h"

namespace platform {

class Scheduler {
public:
    using TaskId = uint64_t;

    // `due` is a time of `timeline` (0: the clock's own).
    TaskId at(TimeBase base, double due, SmallFunction fn, TimelineId timeline = 0);
    TaskId nextFrame(SmallFunction fn, TimelineId timeline = 0);
    void cancel(TaskId id);
    bool pending(TaskId id) const;

    // Marks the start of a frame: next-frame calls queued from here on (by input handlers, starts
    // and updates of this frame) wait for the next frame's run.
    void beginFrame() { frameBarrier_ = nextSeq_; }
    // Runs the next-frame calls queued before this frame began (before this pass, without
    // beginFrame), then every call due by the clock.
    void run(const Clock& clock);

    // Seconds of real time until the earliest due call, given the clock and its time scale;
    // 0 when next-frame calls wait; a negative value when nothing is scheduled.
    double realSecondsUntilNext(const Clock& clock) const;
    size_t size() const { return live_; }
    void clear();

    // The timelines calls may be on; without them every call is on the clock's own.
    void setTimelines(const Timelines* timelines) { timelines_ = timelines; }
    // The timeline was paused, or runs again: its next-frame calls wait aside meanwhile (its
    // timed calls simply do not come due).
    void hold(TimelineId timeline);
    void release(TimelineId timeline);
    // The timeline is about to end: calls still pending on it go on on the clock's own, as far
    // off as they were.
    void forget(TimelineId timeline);

private:
    static constexpr unsigned kSlotBits = 24;  // 16 million calls pending at once
    static constexpr TaskId kSlotMask = (TaskId(1) << kSlotBits) - 1;

    struct Slot {
        uint64_t seq = 0;  // 0: free
        TimelineId timeline = 0;
        SmallFunction fn;
    };
    struct Entry {
        double due;  // on the slot's timeline
        uint64_t seq;
        uint32_t slot;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    // A priority queue whose storage `forget` may empty.
    struct Heap : std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> {
        using priority_queue::c;
    };
    struct Heaps {
        Heap game, real;
        Heap& of(TimeBase base) { return base == TimeBase::Game ? game : real; }
    };
    struct Later {
        Entry entry;
        TimelineId timeline;
    };

    uint32_t store(uint64_t seq, SmallFunction fn, TimelineId timeline);
    Heaps& heapsOf(TimelineId timeline) {
        if (timeline >= heaps_.size()) heaps_.resize(timeline + 1);
        return heaps_[timeline];
    }
    bool running(TimelineId timeline) const {
        return timeline == 0 || !timelines_ || !timelines_->paused(timeline);
    }
    double now(TimelineId timeline, TimeBase base, const Clock& clock) const {
        if (timeline == 0 || !timelines_)
            return base == TimeBase::Game ? clock.time() : clock.realtime();
        return timelines_->now(timeline, base);
    }
    // The due calls of every running timeline in one time base, in the order of their times.
    void runBase(TimeBase base, const Clock& clock, uint64_t barrier);
    bool live(uint64_t seq, uint32_t slot) const { return slots_[slot].seq == seq; }
    // Frees the slot and runs its call (the slot may be reused by what the call schedules).
    void runSlot(uint32_t slot);
    void dropCancelledTop(Heap& heap) const;

    uint64_t nextSeq_ = 1;
    uint64_t frameBarrier_ = 0;  // set by beginFrame for the coming run; 0 = none
    std::vector<Heaps> heaps_ = std::vector<Heaps>(1);  // by timeline; [0] the clock's own
    std::vector<Entry> frameQueue_;  // next-frame calls in scheduling order (due unused)
    std::vector<Entry> held_;        // next-frame calls of paused timelines, in that order
    std::vector<Entry> scratch_;     // reused by run
    std::vector<Later> later_;       // reused by runBase
    const Timelines* timelines_ = nullptr;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    size_t live_ = 0;
};

}  // namespace platform
