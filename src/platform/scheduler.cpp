// Min-heaps by due time with lazy cancellation: a cancelled call stays in its heap until it
// reaches the top, where it is dropped because its id is gone from the task table.
#include "platform/scheduler.h"

#include <algorithm>

#include "platform/clock.h"

namespace platform {

Scheduler::TaskId Scheduler::at(TimeBase base, double due, std::function<void()> fn) {
    TaskId id = nextSeq_++;
    tasks_.emplace(id, std::move(fn));
    (base == TimeBase::Game ? game_ : real_).push({due, id});
    return id;
}

Scheduler::TaskId Scheduler::nextFrame(std::function<void()> fn) {
    TaskId id = nextSeq_++;
    tasks_.emplace(id, std::move(fn));
    frameQueue_.push_back(id);
    return id;
}

void Scheduler::cancel(TaskId id) { tasks_.erase(id); }

void Scheduler::clear() {
    tasks_.clear();
    frameQueue_.clear();
    game_ = Heap();
    real_ = Heap();
}

void Scheduler::dropCancelledTop(Heap& heap) const {
    while (!heap.empty() && !tasks_.count(heap.top().seq)) heap.pop();
}

void Scheduler::runHeap(Heap& heap, double now, uint64_t barrier) {
    std::vector<Entry> later;  // due now but scheduled during this pass: next frame
    for (;;) {
        dropCancelledTop(heap);
        if (heap.empty()) break;
        Entry e = heap.top();
        if (e.due > now + kTimeEpsilon) break;
        heap.pop();
        if (e.seq >= barrier) {
            later.push_back(e);
            continue;
        }
        auto it = tasks_.find(e.seq);
        std::function<void()> fn = std::move(it->second);
        tasks_.erase(it);
        fn();
    }
    for (const Entry& e : later) heap.push(e);
}

void Scheduler::run(const Clock& clock) {
    const uint64_t barrier = nextSeq_;
    const uint64_t frameBarrier = frameBarrier_ ? frameBarrier_ : barrier;
    frameBarrier_ = 0;
    if (!frameQueue_.empty()) {
        // Ids grow in queue order: the tail queued during this frame stays for the next one,
        // ahead of anything the calls below queue.
        auto split = std::lower_bound(frameQueue_.begin(), frameQueue_.end(), frameBarrier);
        std::vector<TaskId> queue(frameQueue_.begin(), split);
        frameQueue_.erase(frameQueue_.begin(), split);
        for (TaskId id : queue) {
            auto it = tasks_.find(id);
            if (it == tasks_.end()) continue;
            std::function<void()> fn = std::move(it->second);
            tasks_.erase(it);
            fn();
        }
    }
    // Interleave both bases in due order would need a common time line, which game time under
    // a changing scale does not have; real-time calls run first, then game-time ones.
    runHeap(real_, clock.realtime(), barrier);
    runHeap(game_, clock.time(), barrier);
}

double Scheduler::realSecondsUntilNext(const Clock& clock) const {
    auto& self = const_cast<Scheduler&>(*this);
    if (!frameQueue_.empty()) {
        for (TaskId id : frameQueue_)
            if (tasks_.count(id)) return 0;
        self.frameQueue_.clear();
    }
    double best = -1;
    self.dropCancelledTop(self.real_);
    if (!real_.empty()) best = std::max(0.0, real_.top().due - clock.realtime());
    self.dropCancelledTop(self.game_);
    if (!game_.empty() && clock.timeScale() > 0) {
        double d = std::max(0.0, (game_.top().due - clock.time()) / clock.timeScale());
        if (best < 0 || d < best) best = d;
    }
    return best;
}

}  // namespace platform
