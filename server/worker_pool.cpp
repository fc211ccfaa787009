// The worker threads (see worker_pool.h). A task that throws is logged and the worker goes on.
#include "server/worker_pool.h"

#include <spdlog/spdlog.h>

#include <exception>

namespace mirel::server {

WorkerPool::WorkerPool(std::size_t threads) {
    // With no thread at all, posted tasks would never run.
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex: otherwise a worker that has just found nothing to do could miss the
        // wake-up and join would hang.
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void WorkerPool::work() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // An empty queue here means stopping_ is set; while tasks remain, workers keep taking
            // them even during shutdown.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The lock is released by now, so tasks run in parallel and may post. An exception leaving
        // the thread function would end the process.
        try {
            task();
        } catch (const std::exception& e) {
            spdlog::error("worker: a task failed: {}", e.what());
        } catch (...) {
            spdlog::error("worker: a task failed");
        }
    }
}

}  // namespace mirel::server
