// Min-heaps by due time with lazy cancellation: a cancelled call stays in its heap until it
// reaches the top, where it is dropped because its slot no longer holds its sequence number.
#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/clock.h"

namespace platform {

uint32_t Scheduler::store(uint64_t seq, SmallFunction fn, TimelineId timeline) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].seq = seq;
    slots_[slot].timeline = timeline;
    slots_[slot].fn = std::move(fn);
    ++live_;
    return slot;
}

Scheduler::TaskId Scheduler::at(TimeBase base, double due, SmallFunction fn, TimelineId timeline) {
    if (!timelines_) timeline = 0;
    uint64_t seq = nextSeq_++;
    uint32_t slot = store(seq, std::move(fn), timeline);
    heapsOf(timeline).of(base).push({due, seq, slot});
    return (seq << kSlotBits) | slot;
}

Scheduler::TaskId Scheduler::nextFrame(SmallFunction fn, TimelineId timeline) {
    if (!timelines_) timeline = 0;
    uint64_t seq = nextSeq_++;
    uint32_t slot = store(seq, std::move(fn), timeline);
    (running(timeline) ? frameQueue_ : held_).push_back({0, seq, slot});
    return (seq << kSlotBits) | slot;
}

void Scheduler::hold(TimelineId timeline) {
    if (timeline == 0) return;
    auto ofTimeline = [&](const Entry& e) {
        return live(e.seq, e.slot) && slots_[e.slot].timeline == timeline;
    };
    auto moved = std::stable_partition(frameQueue_.begin(), frameQueue_.end(),
                                       [&](const Entry& e) { return !ofTimeline(e); });
    held_.insert(held_.end(), moved, frameQueue_.end());
    frameQueue_.erase(moved, frameQueue_.end());
}

void Scheduler::release(TimelineId timeline) {
    if (timeline == 0 || held_.empty()) return;
    auto bySeq = [](const Entry& a, const Entry& b) { return a.seq < b.seq; };
    size_t kept = 0;
    for (const Entry& e : held_) {
        if (!live(e.seq, e.slot)) continue;  // cancelled meanwhile
        if (slots_[e.slot].timeline != timeline) {
            held_[kept++] = e;
            continue;
        }
        // In sequence order, as the queue keeps them: the coming frame runs it.
        frameQueue_.insert(std::upper_bound(frameQueue_.begin(), frameQueue_.end(), e, bySeq), e);
    }
    held_.resize(kept);
}

void Scheduler::forget(TimelineId timeline) {
    if (timeline == 0 || !timelines_) return;
    if (timeline < heaps_.size()) {
        for (TimeBase base : {TimeBase::Game, TimeBase::Real}) {
            const double lag = timelines_->lag(timeline, base);
            Heap& from = heaps_[timeline].of(base);
            for (Entry e : from.c) {
                e.due += lag;
                heaps_[0].of(base).push(e);
            }
            from = Heap();
        }
    }
    for (Slot& s : slots_)
        if (s.seq != 0 && s.timeline == timeline) s.timeline = 0;
    // Its held next-frame calls go back to the queue.
    auto bySeq = [](const Entry& a, const Entry& b) { return a.seq < b.seq; };
    size_t kept = 0;
    for (const Entry& e : held_) {
        if (!live(e.seq, e.slot)) continue;
        if (slots_[e.slot].timeline != 0) {
            held_[kept++] = e;
            continue;
        }
        frameQueue_.insert(std::upper_bound(frameQueue_.begin(), frameQueue_.end(), e, bySeq), e);
    }
    held_.resize(kept);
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
    held_.clear();
    heaps_.assign(1, Heaps());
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

void Scheduler::runBase(TimeBase base, const Clock& clock, uint64_t barrier) {
    // Due now but scheduled during this pass: next frame. Calls that run here may schedule (on
    // a new timeline too, which may move the heaps), never run a base themselves.
    std::vector<Later>& later = later_;
    later.clear();
    for (;;) {
        // The earliest due call of the running timelines, by its time on the clock, which for a
        // timeline never paused is its own time exactly (its lag is 0).
        size_t best = heaps_.size();
        double bestKey = 0;
        uint64_t bestSeq = 0;
        for (size_t t = 0; t < heaps_.size(); ++t) {
            const TimelineId tl = TimelineId(t);
            if (!running(tl)) continue;
            Heap& heap = heaps_[t].of(base);
            dropCancelledTop(heap);
            if (heap.empty()) continue;
            const Entry& top = heap.top();
            if (top.due > now(tl, base, clock) + kTimeEpsilon) continue;
            const double key =
                t == 0 || !timelines_ ? top.due : top.due + timelines_->lag(tl, base);
            if (best == heaps_.size() || key < bestKey || (key == bestKey && top.seq < bestSeq)) {
                best = t;
                bestKey = key;
                bestSeq = top.seq;
            }
        }
        if (best == heaps_.size()) break;
        Heap& heap = heaps_[best].of(base);
        Entry e = heap.top();
        heap.pop();
        if (e.seq >= barrier) {
            later.push_back({e, TimelineId(best)});
            continue;
        }
        runSlot(e.slot);
    }
    for (const Later& l : later) heapsOf(l.timeline).of(base).push(l.entry);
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
        // Run by index: the calls may queue more, never run the queue themselves.
        for (size_t i = 0; i < queue.size(); ++i) {
            const Entry& e = queue[i];
            if (!live(e.seq, e.slot)) continue;
            if (running(slots_[e.slot].timeline))
                runSlot(e.slot);
            else
                held_.push_back(e);  // paused by a call just before
        }
        queue.clear();
    }
    // Interleave both bases in due order would need a common time line, which game time under
    // a changing scale does not have; real-time calls run first, then game-time ones.
    // Most frames nothing in a heap is due: a live top not yet due says so without the pass.
    auto idle = [&](TimeBase base) {
        for (size_t t = 0; t < heaps_.size(); ++t) {
            if (!running(TimelineId(t))) continue;
            const Heap& heap = heaps_[t].of(base);
            if (heap.empty()) continue;
            if (heap.top().due > now(TimelineId(t), base, clock) + kTimeEpsilon &&
                live(heap.top().seq, heap.top().slot))
                continue;
            return false;
        }
        return true;
    };
    if (!idle(TimeBase::Real)) runBase(TimeBase::Real, clock, barrier);
    if (!idle(TimeBase::Game)) runBase(TimeBase::Game, clock, barrier);
}

double Scheduler::realSecondsUntilNext(const Clock& clock) const {
    auto& self = const_cast<Scheduler&>(*this);
    if (!frameQueue_.empty()) {
        for (const Entry& e : frameQueue_)
            if (live(e.seq, e.slot)) return 0;
        self.frameQueue_.clear();
    }
    double best = -1;
    for (size_t t = 0; t < heaps_.size(); ++t) {
        const TimelineId tl = TimelineId(t);
        if (!running(tl)) continue;
        Heap& real = self.heaps_[t].real;
        self.dropCancelledTop(real);
        if (!real.empty()) {
            const double d = std::max(0.0, real.top().due - now(tl, TimeBase::Real, clock));
            if (best < 0 || d < best) best = d;
        }
        Heap& game = self.heaps_[t].game;
        self.dropCancelledTop(game);
        if (!game.empty() && clock.timeScale() > 0) {
            double d = std::max(
                0.0, (game.top().due - now(tl, TimeBase::Game, clock)) / clock.timeScale());
            if (best < 0 || d < best) best = d;
        }
    }
    return best;
}

}  // namespace platform
