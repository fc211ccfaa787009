// Where the answers to a thread's writes are run. A thread that serves connections (an event
// loop) names itself as the queue of its thread; the batch writer then hands it the answers of
// one committed batch in one go, and the loop makes and writes them itself, in parallel with the
// other loops. The committing thread runs the answers of its own thread's writes at once, and
// those of threads that named no queue.
#pragma once

#include <functional>
#include <vector>

namespace mirel::server {

class AnswerQueue {
public:
    virtual ~AnswerQueue() = default;
    // From any thread: runs the answers on the queue's thread, in this order.
    virtual void runAnswers(std::vector<std::function<void()>> answers) = 0;

    // The calling thread's queue; none unless the thread set one.
    static AnswerQueue*& ofThisThread() {
        thread_local AnswerQueue* queue = nullptr;
        return queue;
    }
};

}  // namespace mirel::server
