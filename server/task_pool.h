// A fixed number of threads that run queued tasks in the order they came: the store's read
// threads, where every database read of a request runs, so that an event loop never waits for a
// database and goes on serving its other connections meanwhile. A task answers its request
// itself, through the loop's inbox. Tasks queued when the pool stops are still run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mirel::server {

class TaskPool {
public:
    // niceness: added to the threads' nice value (setpriority), so that under load the cores
    // go to other threads first.
    explicit TaskPool(std::size_t threads, int niceness = 0);
    ~TaskPool();  // runs what is queued, then joins the threads
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // From any thread. A sleeping thread is woken only when no other is awake to take it.
    void post(std::function<void()> task);

private:
    void run(int niceness);

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    std::atomic<std::size_t> queued_{0};   // queue_.size(), read without the lock
    std::size_t sleeping_ = 0, busy_ = 0;  // threads waiting for a task, and running one
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace mirel::server
