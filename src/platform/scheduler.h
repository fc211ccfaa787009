// Calls due at a game-time or real-time moment, and calls for the next frame. Everything timed
// in the app ends up here: sequence waits, calls scheduled by name, tween-free timers.
// Calls are run in due order (ties in scheduling order). A call scheduled while the due calls
// run is never run in the same pass, so a zero delay means "next frame", never a loop.
//
// Storage: each pending call lives in a slot of one vector, its callable inline when small (see
// SmallFunction); freed slots are reused, so scheduling allocates nothing once the vector has
// grown to the peak. A task id carries its slot and a sequence number, which also orders ties.
#pragma once

#include <cstdint>
#include <queue>
#include <vector>

#include "platform/small_function.h"

namespace platform {

class Clock;

enum class TimeBase { Game, Real };

class Scheduler {
public:
    using TaskId = uint64_t;

    TaskId at(TimeBase base, double due, SmallFunction fn);
    TaskId nextFrame(SmallFunction fn);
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

private:
    static constexpr unsigned kSlotBits = 24;  // 16 million calls pending at once
    static constexpr TaskId kSlotMask = (TaskId(1) << kSlotBits) - 1;

    struct Slot {
        uint64_t seq = 0;  // 0: free
        SmallFunction fn;
    };
    struct Entry {
        double due;
        uint64_t seq;
        uint32_t slot;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    using Heap = std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>;

    uint32_t store(uint64_t seq, SmallFunction fn);
    bool live(uint64_t seq, uint32_t slot) const { return slots_[slot].seq == seq; }
    // Frees the slot and runs its call (the slot may be reused by what the call schedules).
    void runSlot(uint32_t slot);
    void runHeap(Heap& heap, double now, uint64_t barrier);
    void dropCancelledTop(Heap& heap) const;

    uint64_t nextSeq_ = 1;
    uint64_t frameBarrier_ = 0;  // set by beginFrame for the coming run; 0 = none
    Heap game_, real_;
    std::vector<Entry> frameQueue_;  // next-frame calls in scheduling order (due unused)
    std::vector<Entry> scratch_;     // reused by run and runHeap
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    size_t live_ = 0;
};

}  // namespace platform
