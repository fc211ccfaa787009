// Sequence resumption and the waits. Waits register with the engine's scheduler and keep only a
// weak reference to their sequence, so a stopped or destroyed sequence is skipped.
#include "platform/core/sequence.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"

namespace platform {

namespace detail {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Size classes of 64 bytes up to 4 KiB; a released block holds the link to the next free one.
constexpr size_t kGrain = 64;
constexpr size_t kClasses = 64;

struct FreeBlock {
    FreeBlock* next;
};

FreeBlock** freeLists() {
    // Never destroyed: frames may be released during static destruction.
    static FreeBlock** lists = new FreeBlock* [kClasses] {};
    return lists;
}

size_t classOf(size_t bytes) {
    return (bytes + kGrain - 1) / kGrain;
}

}  // namespace

void* sequenceAllocate(size_t bytes) {
    size_t c = classOf(bytes);
    if (!kPooled || c == 0 || c >= kClasses) return ::operator new(bytes);
    FreeBlock*& head = freeLists()[c];
    if (FreeBlock* b = head) {
        head = b->next;
        return b;
    }
    return ::operator new(c* kGrain);
}

void sequenceRelease(void* block, size_t bytes) noexcept {
    if (!block) return;
    size_t c = classOf(bytes);
    if (!kPooled || c == 0 || c >= kClasses) {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    b->next = freeLists()[c];
    freeLists()[c] = b;
}

}  // namespace detail

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    // A stopped sequence (stopped from inside the child, or by its exception) goes no further.
    if (p.continuation && !(p.root && p.root->cancelled)) return p.continuation;
    if (p.root) p.root->finished = true;
    return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        logError("sequence{}: stopped by an exception: {}",
                 root && !root->label.empty() ? " " + root->label : std::string(), e.what());
    } catch (...) {
        logError("sequence: stopped by an unknown exception");
    }
    if (root) root->cancelled = true;
}

void SequenceState::resume(std::coroutine_handle<> frame) {
    if (cancelled || finished || !frame) return;
    // Keep this state alive while its frames run, even if the owner drops it meanwhile.
    auto self = shared_from_this();
    waiting = {};
    running = true;
    frame.resume();
    running = false;
    if ((finished || cancelled) && owner) owner->reapSequence(this);
}

void SequenceHandle::stop() {
    auto s = state_.lock();
    if (!s || s->finished) return;
    s->cancelled = true;
    if (!s->running && s->owner) s->owner->reapSequence(s.get());
}

namespace {

// -1 seconds means the next frame.
void scheduleResume(Sequence::Handle h, TimeBase base, double seconds) {
    SequenceState* root = h.promise().root;
    Engine* e = Engine::current();
    if (!root || !e) return;
    std::coroutine_handle<> frame = h;
    root->waiting = frame;
    auto resume = [root, life = root->life.ref(), frame]() {
        if (life.alive()) root->resume(frame);
    };
    // On the timeline of the object whose component owns the sequence.
    const TimelineId timeline =
        root->owner && root->owner->gameObject() ? root->owner->gameObject()->timeline() : 0;
    if (seconds < 0) {
        e->scheduler().nextFrame(std::move(resume), timeline);
        return;
    }
    const double now = e->timelines().now(timeline, base);
    e->scheduler().at(base, now + seconds, std::move(resume), timeline);
}

}  // namespace

void WaitForSeconds::await_suspend(Sequence::Handle h) {
    scheduleResume(h, TimeBase::Game, seconds > 0 ? seconds : 0);
}

void WaitForSecondsRealtime::await_suspend(Sequence::Handle h) {
    scheduleResume(h, TimeBase::Real, seconds > 0 ? seconds : 0);
}

void NextFrame::await_suspend(Sequence::Handle h) {
    scheduleResume(h, TimeBase::Game, -1);
}

}  // namespace platform
