// InstGuard: how a controller publishes itself as the live instance of its class (`static T*
// Inst`, which callers test before use). The guard is the controller's last data member, made
// with `this`: it takes `T::Inst` when it is made (after the other members, where the
// constructor's body would) or when the controller calls claim() (from awake, for the
// controllers that go live when their object wakes), and when it goes (before the other members
// do, where the destructor's body would) it clears `T::Inst` only if that still points at its
// own controller, so a newer instance that took the name meanwhile keeps it.
// Relies on nothing but `T::Inst` being a static `T*` it can reach.
#pragma once

namespace platform {

enum class InstClaim {
    Now,     // when the guard is made
    Later,   // when the controller calls claim()
    IfFree,  // when the guard is made, unless another instance holds the name
};

template <class T>
class InstGuard {
public:
    explicit InstGuard(T* self, InstClaim when = InstClaim::Now) : self_(self) {
        if (when == InstClaim::Now || (when == InstClaim::IfFree && !T::Inst)) T::Inst = self_;
    }
    ~InstGuard() {
        if (T::Inst == self_) T::Inst = nullptr;
    }
    InstGuard(const InstGuard&) = delete;
    InstGuard& operator=(const InstGuard&) = delete;

    // Takes the name, from whichever instance held it.
    void claim() { T::Inst = self_; }
    bool holds() const { return T::Inst == self_; }

private:
    T* const self_;
};

}  // namespace platform
