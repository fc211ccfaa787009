// The store's read threads (see task_pool.h).
#include "server/task_pool.h"

#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>

namespace mirel::server {

TaskPool::TaskPool(std::size_t threads, int niceness) {
    threads = std::max<std::size_t>(1, threads);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this, niceness] { run(niceness); });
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
        queued_.store(queue_.size(), std::memory_order_relaxed);
        // A thread that is awake and between two tasks takes this one: waking a sleeping one
        // costs the poster several microseconds, so one is woken only when the tasks waiting
        // outnumber those threads.
        const std::size_t between = threads_.size() - sleeping_ - busy_;
        wake = sleeping_ > 0 && queue_.size() > between;
    }
    if (wake) ready_.notify_one();
}

void TaskPool::run(int niceness) {
    if (niceness != 0) {
        // On Linux the nice value is each thread's own.
        const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
        errno = 0;
        const int now = ::getpriority(PRIO_PROCESS, tid);
        if (errno == 0) ::setpriority(PRIO_PROCESS, tid, now + niceness);
    }
    std::unique_lock lock(mutex_);
    while (true) {
        if (queue_.empty()) {
            if (stopping_) return;
            // A little while for the next task before sleeping: waking a thread costs the
            // poster about as much as a short read.
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(30);
            while (queued_.load(std::memory_order_relaxed) == 0 &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            lock.lock();
            if (!queue_.empty() || stopping_) continue;
            ++sleeping_;
            ready_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            --sleeping_;
            continue;
        }
        auto task = std::move(queue_.front());
        queue_.pop_front();
        queued_.store(queue_.size(), std::memory_order_relaxed);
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
