// Weak handles to objects and components. Game code keeps plain references to objects the way
// an engine's scripts do; anything stored for later (callbacks, fields pointing into another
// screen) goes through Ref<T>, which reads null once its target is destroyed.
#pragma once

#include <memory>

namespace platform {

// Shared flag that outlives its owner; the owner clears it in its destructor (or earlier, when it
// is marked for destruction, so that lookups stop finding it at once).
struct Life {
    bool alive = true;
};
using LifeToken = std::shared_ptr<Life>;

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? p->lifeToken() : nullptr) {}
    template <class U>
    Ref(const Ref<U>& o) : ptr_(o.get()), life_(o.get() ? o.get()->lifeToken() : nullptr) {}

    T* get() const { return ptr_ && life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_ = nullptr; life_.reset(); }

private:
    T* ptr_ = nullptr;
    LifeToken life_;
};

}  // namespace platform
