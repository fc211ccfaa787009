// Timed sequences as C++20 coroutines. A sequence is started on a component, which owns it:
// destroying the component (or deactivating its object, or stopping the sequence) destroys the
// coroutine frames, so an abandoned sequence is never resumed. Inside a sequence:
//   co_await WaitForSeconds(0.5);          // game time, frozen at time scale 0
//   co_await WaitForSecondsRealtime(1.0);  // real time
//   co_await NextFrame();
//   co_await otherSequence();              // runs the child to its end, then goes on
//   HttpResponse r = co_await WebRequest(req);
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/life.h"

namespace platform {

class Component;
struct SequenceState;

namespace detail {
// Storage of coroutine frames and sequence states: blocks of a few sizes kept on free lists
// once released, since a game starts and ends a sequence for every turn. Main thread only, like
// the sequences. Sanitizer builds use the global heap, so that its checks see every frame.
void* sequenceAllocate(size_t bytes);
void sequenceRelease(void* block, size_t bytes) noexcept;

template <class T>
struct SequenceAllocator {
    using value_type = T;
    SequenceAllocator() = default;
    template <class U>
    SequenceAllocator(const SequenceAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(sequenceAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { sequenceRelease(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const SequenceAllocator<U>&) const {
        return true;
    }
};
}  // namespace detail

class [[nodiscard]] Sequence {
public:
    struct promise_type {
        SequenceState* root = nullptr;  // the top-level state; valid while this frame lives
        std::coroutine_handle<> continuation;

        static void* operator new(size_t bytes) { return detail::sequenceAllocate(bytes); }
        static void operator delete(void* frame, size_t bytes) noexcept {
            detail::sequenceRelease(frame, bytes);
        }

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }

    // Awaiting a sequence from another one runs it as a child with the same owner.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        h_.promise().root = parent.promise().root;
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() const noexcept {}

    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return bool(h_); }

private:
    Handle h_;
};

// One started top-level sequence. Owned by its component (shared with nothing else); waits hold
// weak references so that a destroyed sequence is simply skipped.
struct SequenceState : std::enable_shared_from_this<SequenceState> {
    Sequence::Handle top;
    Component* owner = nullptr;
    uint64_t id = 0;
    std::string label;     // for diagnostics
    bool running = false;  // inside resume(): destruction must wait until it suspends
    bool finished = false;
    bool cancelled = false;
    // Inner frame awaiting an event; resumed by the scheduler. Reset when resumed.
    std::coroutine_handle<> waiting;
    // Resource tied to the current wait (a web request's cancel guard); dropped with the state.
    std::shared_ptr<void> keepAlive;
    // What a wait checks before it resumes the sequence: ends with the state, and costs no
    // reference count to keep or to check (the waits of a game number in the hundreds).
    Life life;

    ~SequenceState() {
        if (top) top.destroy();
    }
    // Resumes the given frame of this sequence unless it was stopped; afterwards lets the owner
    // reap it when it finished or was stopped meanwhile.
    void resume(std::coroutine_handle<> frame);
};

// Handle a caller keeps to stop a sequence it started.
class SequenceHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::weak_ptr<SequenceState> s) : state_(std::move(s)) {}
    bool running() const {
        auto s = state_.lock();
        return s && !s->finished && !s->cancelled;
    }
    void stop();

private:
    std::weak_ptr<SequenceState> state_;
};

struct WaitForSeconds {
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    double seconds;
    explicit WaitForSecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

}  // namespace platform
