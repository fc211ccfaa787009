// Weak handles to objects and components. Game code keeps plain references to objects the way
// an engine's scripts do; anything stored for later (callbacks, fields pointing into another
// screen) goes through Ref<T>, which reads null once its target is destroyed.
//
// Liveness is a generation check, not a shared flag: every owner holds a slot of one table of
// generation counters, and a handle remembers the slot and the generation it saw. Ending a life
// bumps the slot's counter, so every handle to it reads dead at once, and the slot is reused.
// Creating, copying and checking a handle allocate nothing and touch no reference count. The
// table belongs to the main thread, like the object tree itself.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

namespace detail {
class LifeTable {
public:
    static LifeTable& get() {
        // Never destroyed: objects of static lifetime may end theirs after the table would.
        static LifeTable* table = new LifeTable;
        return *table;
    }
    bool alive(uint32_t slot, uint32_t gen) const { return gens_[slot] == gen; }
    uint32_t acquire() {
        if (free_.empty()) {
            gens_.push_back(1);
            return uint32_t(gens_.size() - 1);
        }
        uint32_t s = free_.back();
        free_.pop_back();
        return s;
    }
    // Ends the generation; the slot is reused unless its counter is about to wrap, when it retires
    // (an old handle must never see its generation come back).
    void release(uint32_t slot) {
        if (++gens_[slot] != UINT32_MAX) free_.push_back(slot);
    }
    uint32_t generation(uint32_t slot) const { return gens_[slot]; }

private:
    // Slot 0 is never handed out and its generation never matches a handle's 0: a default
    // handle is dead.
    LifeTable() : gens_{1} {}
    std::vector<uint32_t> gens_;
    std::vector<uint32_t> free_;
};
}  // namespace detail

// What a handle keeps: the owner's slot and the generation it had. Trivially copyable.
struct LifeRef {
    uint32_t slot = 0;
    uint32_t gen = 0;
    bool alive() const { return detail::LifeTable::get().alive(slot, gen); }
};

// The owner's side: alive from construction until kill() or destruction, whichever comes first
// (an object marked for destruction ends its life early, so that lookups stop finding it at once).
class Life {
public:
    Life()
        : slot_(detail::LifeTable::get().acquire()),
          gen_(detail::LifeTable::get().generation(slot_)) {}
    Life(const Life&) = delete;
    Life& operator=(const Life&) = delete;
    ~Life() { kill(); }
    bool alive() const { return detail::LifeTable::get().alive(slot_, gen_); }
    void kill() {
        if (alive()) detail::LifeTable::get().release(slot_);
    }
    // Ends this life and begins a new one: every handle taken so far reads dead, new ones live
    // (an owner kept in a pool comes back as a new owner).
    void renew() {
        kill();
        slot_ = detail::LifeTable::get().acquire();
        gen_ = detail::LifeTable::get().generation(slot_);
    }
    LifeRef ref() const { return {slot_, gen_}; }

private:
    uint32_t slot_;
    uint32_t gen_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? p->lifeToken().ref() : LifeRef{}) {}
    template <class U>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const { return ptr_ && life_.alive() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        ptr_ = nullptr;
        life_ = {};
    }

private:
    T* ptr_ = nullptr;
    LifeRef life_;
};

}  // namespace platform
