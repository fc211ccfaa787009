// Calls due at a game-time or real-time moment, and calls for the next frame. Everything timed
// in the app ends up here: sequence waits, calls scheduled by name, tween-free timers.
// Calls are run in due order (ties in scheduling order). A call scheduled while the due calls
// run is never run in the same pass, so a zero delay means "next frame", never a loop.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

namespace platform {

class Clock;

enum class TimeBase { Game, Real };

class Scheduler {
public:
    using TaskId = uint64_t;

    TaskId at(TimeBase base, double due, std::function<void()> fn);
    TaskId nextFrame(std::function<void()> fn);
    void cancel(TaskId id);
    bool pending(TaskId id) const { return tasks_.count(id) != 0; }

    // Marks the start of a frame: next-frame calls queued from here on (by input handlers, starts
    // and updates of this frame) wait for the next frame's run.
    void beginFrame() { frameBarrier_ = nextSeq_; }
    // Runs the next-frame calls queued before this frame began (before this pass, without
    // beginFrame), then every call due by the clock.
    void run(const Clock& clock);

    // Seconds of real time until the earliest due call, given the clock and its time scale;
    // 0 when next-frame calls wait; a negative value when nothing is scheduled.
    double realSecondsUntilNext(const Clock& clock) const;
    size_t size() const { return tasks_.size(); }
    void clear();

private:
    struct Entry {
        double due;
        uint64_t seq;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    using Heap = std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>;

    void runHeap(Heap& heap, double now, uint64_t barrier);
    void dropCancelledTop(Heap& heap) const;

    uint64_t nextSeq_ = 1;
    uint64_t frameBarrier_ = 0;  // set by beginFrame for the coming run; 0 = none
    Heap game_, real_;
    std::vector<TaskId> frameQueue_;
    std::unordered_map<TaskId, std::function<void()>> tasks_;
};

}  // namespace platform
