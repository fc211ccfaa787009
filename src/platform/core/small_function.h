// SmallFunction: a move-only `void()` callable that keeps callables of up to kInline bytes
// inside itself and only larger ones on the heap. The scheduler holds thousands of these a game
// (sequence resumptions, calls by name), whose captures are a few pointers: std::function would
// allocate for most of them. Relies on nothing but the standard library.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

class SmallFunction {
public:
    static constexpr size_t kInline = 48;

    SmallFunction() = default;
    SmallFunction(std::nullptr_t) {}
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, SmallFunction> &&
                                       std::is_invocable_r_v<void, D&>>>
    SmallFunction(F&& f) {  // NOLINT: converts like std::function
        if constexpr (fitsInline<D>()) {
            ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
            ops_ = &inlineOps<D>;
        } else {
            *reinterpret_cast<D**>(buf_) = new D(std::forward<F>(f));
            ops_ = &heapOps<D>;
        }
    }
    SmallFunction(SmallFunction&& o) noexcept { take(o); }
    SmallFunction& operator=(SmallFunction&& o) noexcept {
        if (this != &o) {
            reset();
            take(o);
        }
        return *this;
    }
    SmallFunction(const SmallFunction&) = delete;
    SmallFunction& operator=(const SmallFunction&) = delete;
    ~SmallFunction() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    void operator()() { ops_->call(buf_); }
    void reset() {
        if (ops_) {
            const Ops* ops = std::exchange(ops_, nullptr);
            ops->destroy(buf_);
        }
    }

private:
    struct Ops {
        void (*call)(void* self);
        void (*move)(void* from, void* to);  // move-constructs at `to`, destroys `from`
        void (*destroy)(void* self);
    };

    template <class D>
    static constexpr bool fitsInline() {
        return sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<D>;
    }

    template <class D>
    static constexpr Ops inlineOps = {
        [](void* self) { (*static_cast<D*>(self))(); },
        [](void* from, void* to) {
            D* f = static_cast<D*>(from);
            ::new (to) D(std::move(*f));
            f->~D();
        },
        [](void* self) { static_cast<D*>(self)->~D(); },
    };
    template <class D>
    static constexpr Ops heapOps = {
        [](void* self) { (**static_cast<D**>(self))(); },
        [](void* from, void* to) { *static_cast<D**>(to) = *static_cast<D**>(from); },
        [](void* self) { delete *static_cast<D**>(self); },
    };

    void take(SmallFunction& o) noexcept {
        if (o.ops_) {
            o.ops_->move(o.buf_, buf_);
            ops_ = std::exchange(o.ops_, nullptr);
        }
    }

    alignas(std::max_align_t) unsigned char buf_[kInline];
    const Ops* ops_ = nullptr;
};

}  // namespace platform
