// Min-heaps by due time with lazy cancellation: a cancelled call stays in its heap until it
// reaches the top, where it is dropped because its slot no longer holds its sequence number.
#include "platform/scheduler.h"

#include <algorithm>

#include "platform/clock.h"

namespace platform {

uint32_t Scheduler::store(uint64_t seq, SmallFunction fn) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].seq = seq;
    slots_[slot].fn = std::move(fn);
    ++live_;
    return slot;
}

Scheduler::TaskId Scheduler::at(TimeBase base, double due, SmallFunction fn) {
    uint64_t seq = nextSeq_++;
    uint32_t slot = store(seq, std::move(fn));
    (base == TimeBase::Game ? game_ : real_).push({due, seq, slot});
    return (seq << kSlotBits) | slot;
}

Scheduler::TaskId Scheduler::nextFrame(SmallFunction fn) {
    uint64_t seq = nextSeq_++;
    uint32_t slot = store(seq, std::move(fn));
    frameQueue_.push_back({0, seq, slot});
    return (seq << kSlotBits) | slot;
}

bool Scheduler::pending(TaskId id) const {
    // Sequence numbers start at 1; a free slot holds 0, which no id may match (an id of 0, the
    // usual "none" of callers, must not cancel a free slot a second time).
    uint64_t seq = id >> kSlotBits;
    uint32_t slot = uint32_t(id & kSlotMask);
    return seq != 0 && slot < slots_.size() && live(seq, slot);
}

void Scheduler::cancel(TaskId id) {
    if (!pending(id)) return;
    uint32_t slot = uint32_t(id & kSlotMask);
    Slot& s = slots_[slot];
    s.seq = 0;
    --live_;
    freeSlots_.push_back(slot);
    SmallFunction doomed = std::move(s.fn);  // its captures may cancel or schedule more
}

void Scheduler::clear() {
    std::vector<Slot> doomed = std::move(slots_);
    slots_.clear();
    freeSlots_.clear();
    live_ = 0;
    frameQueue_.clear();
    game_ = Heap();
    real_ = Heap();
}

void Scheduler::runSlot(uint32_t slot) {
    Slot& s = slots_[slot];
    SmallFunction fn = std::move(s.fn);
    s.seq = 0;
    --live_;
    freeSlots_.push_back(slot);
    fn();
}

void Scheduler::dropCancelledTop(Heap& heap) const {
    while (!heap.empty() && !live(heap.top().seq, heap.top().slot)) heap.pop();
}

void Scheduler::runHeap(Heap& heap, double now, uint64_t barrier) {
    // Due now but scheduled during this pass: next frame. Calls that run here may schedule, never
    // run a heap themselves, so the scratch list is free.
    std::vector<Entry>& later = scratch_;
    later.clear();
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
        runSlot(e.slot);
    }
    for (const Entry& e : later) heap.push(e);
    later.clear();
}

void Scheduler::run(const Clock& clock) {
    const uint64_t barrier = nextSeq_;
    const uint64_t frameBarrier = frameBarrier_ ? frameBarrier_ : barrier;
    frameBarrier_ = 0;
    if (!frameQueue_.empty()) {
        // Sequence numbers grow in queue order: the tail queued during this frame stays for the
        // next one, ahead of anything the calls below queue.
        auto split = std::lower_bound(frameQueue_.begin(), frameQueue_.end(), frameBarrier,
                                      [](const Entry& e, uint64_t b) { return e.seq < b; });
        std::vector<Entry>& queue = scratch_;
        queue.assign(frameQueue_.begin(), split);
        frameQueue_.erase(frameQueue_.begin(), split);
        // Run by index: runHeap below reuses the scratch list only after these are done.
        for (size_t i = 0; i < queue.size(); ++i)
            if (live(queue[i].seq, queue[i].slot)) runSlot(queue[i].slot);
        queue.clear();
    }
    // Interleave both bases in due order would need a common time line, which game time under
    // a changing scale does not have; real-time calls run first, then game-time ones.
    // Most frames nothing in a heap is due: a live top not yet due says so without the pass.
    auto idle = [this](const Heap& heap, double now) {
        return heap.empty() ||
               (heap.top().due > now + kTimeEpsilon && live(heap.top().seq, heap.top().slot));
    };
    if (!idle(real_, clock.realtime())) runHeap(real_, clock.realtime(), barrier);
    if (!idle(game_, clock.time())) runHeap(game_, clock.time(), barrier);
}

double Scheduler::realSecondsUntilNext(const Clock& clock) const {
    auto& self = const_cast<Scheduler&>(*this);
    if (!frameQueue_.empty()) {
        for (const Entry& e : frameQueue_)
            if (live(e.seq, e.slot)) return 0;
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
