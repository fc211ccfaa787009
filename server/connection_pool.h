// A bounded pool of database read connections: a thread leases one, uses it alone and gives it
// back; a lease waits while all are in use. Connections are opened on first need by a factory,
// and one marked broken is closed instead of returned, so the next lease opens a fresh one. When
// one is found lost, the idle ones (as old, and as likely gone with it) can be dropped together.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace mirel::server {

template <class T>
class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    ConnectionPool(std::size_t max, Factory factory)
        : max_(max == 0 ? 1 : max), factory_(std::move(factory)) {}

    class Lease {
    public:
        Lease() = default;
        Lease(ConnectionPool* pool, std::unique_ptr<T> conn)
            : pool_(pool), conn_(std::move(conn)) {}
        Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(std::move(o.conn_)), broken_(o.broken_) {
            o.pool_ = nullptr;
        }
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (pool_) pool_->release(std::move(conn_), broken_);
        }
        explicit operator bool() const { return conn_ != nullptr; }
        T* operator->() const { return conn_.get(); }
        T& operator*() const { return *conn_; }
        void markBroken() { broken_ = true; }

    private:
        ConnectionPool* pool_ = nullptr;
        std::unique_ptr<T> conn_;
        bool broken_ = false;
    };

    // A connection to use alone; empty (and logged by the factory) when none can be opened.
    Lease acquire() {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [this] { return !idle_.empty() || open_ < max_; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(c));
        }
        return openNew(lock);
    }

    // A connection opened now, never one that was idle (empty when none can be opened).
    Lease acquireFresh() {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [this] { return !idle_.empty() || open_ < max_; });
        std::unique_ptr<T> closing;
        if (open_ >= max_) {  // every connection is open and one of them idle: it goes
            closing = std::move(idle_.back());
            idle_.pop_back();
            --open_;
        }
        return openNew(lock);
    }

    // Closes every idle connection: the next leases open fresh ones.
    void dropIdle() {
        std::vector<std::unique_ptr<T>> gone;
        {
            std::lock_guard lock(mutex_);
            gone.swap(idle_);
            open_ -= gone.size();
        }
        available_.notify_all();
    }

private:
    // With the lock held and room for one more: opens it without the lock.
    Lease openNew(std::unique_lock<std::mutex>& lock) {
        ++open_;
        lock.unlock();
        auto c = factory_();
        if (!c) {
            std::lock_guard again(mutex_);
            --open_;
            available_.notify_one();
            return Lease();
        }
        return Lease(this, std::move(c));
    }

    void release(std::unique_ptr<T> conn, bool broken) {
        {
            std::lock_guard lock(mutex_);
            if (broken || !conn) {
                --open_;
            } else {
                idle_.push_back(std::move(conn));
            }
        }
        available_.notify_one();
    }

    std::size_t max_;
    Factory factory_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<T>> idle_;
    std::size_t open_ = 0;
};

}  // namespace mirel::server
