// The store's read threads (see task_pool.h).
#include "server/task_pool.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

namespace mirel::server {

TaskPool::TaskPool(std::size_t threads) {
    threads = std::max<std::size_t>(1, threads);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

void TaskPool::post(std::function<void()> task) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        // A thread that is awake and between two tasks takes this one: waking a sleeping one
        // costs the poster several microseconds, so one is woken only when the tasks waiting
        // outnumber those threads.
        const std::size_t between = threads_.size() - sleeping_ - busy_;
        wake = sleeping_ > 0 && queue_.size() > between;
    }
    if (wake) ready_.notify_one();
}

void TaskPool::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (queue_.empty()) {
            if (stopping_) return;
            ++sleeping_;
            ready_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            --sleeping_;
            continue;
        }
        auto task = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            spdlog::error("store: a read task failed: {}", e.what());
        }
        task = nullptr;  // what it held goes before the lock is taken again
        lock.lock();
        --busy_;
    }
}

}  // namespace mirel::server
