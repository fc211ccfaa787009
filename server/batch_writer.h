// The one writer of a store: every write is committed on the writer's own thread, never on the
// thread that submitted it (an event loop, which goes on serving its connections meanwhile), and
// every write queued since the last transaction is committed together (group commit), so the
// cost of a commit is shared by many requests. The thread answers a batch by handing each
// submitting thread's answers to its AnswerQueue in one go, and goes on to the next batch.
// Within a batch, counter amounts for the same row and name are summed and applied in a fixed
// order (rows by key, values by row and name), which keeps the transaction short and lets
// several servers on one database take their locks in the same order. Each write is reported
// done only after its transaction committed. A batch that fails is rolled back and, when the
// failure may pass (a deadlock, a busy database), tried again; otherwise each write is tried in
// a transaction of its own so that one bad write fails alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/answer_queue.h"
#include "server/store.h"

namespace mirel::server {

// The writer's connection: statements inside one transaction. Each call is false on failure.
class WriteSession {
public:
    virtual ~WriteSession() = default;
    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;
    // The last failure left the transaction rolled back and may not happen again (a deadlock,
    // a serialisation failure, a busy database, a lost connection before the commit).
    virtual bool lastFailureTransient() const = 0;
    // The last commit failed in a way that leaves open whether it happened (the connection was
    // lost while committing).
    virtual bool commitOutcomeUnknown() const { return false; }
    // The id of the key's row, created if absent.
    virtual std::optional<std::int64_t> counterRow(const CounterKey& key) = 0;
    virtual bool addCounter(std::int64_t row, const std::string& name, std::int64_t amount) = 0;
    struct CounterAdd {
        std::int64_t row;
        const std::string* name;
        std::int64_t amount;
    };
    // Every counter of a batch, in (row, name) order; by default one addCounter each. A
    // database across the network does them in one statement.
    virtual bool addCounters(const std::vector<CounterAdd>& adds) {
        for (const auto& a : adds)
            if (!addCounter(a.row, *a.name, a.amount)) return false;
        return true;
    }
    virtual bool addTap(const Tap& tap) = 0;
    virtual bool addFeedback(const Feedback& feedback) = 0;
    virtual bool createPlayer(const Player& player) = 0;
    virtual bool renamePlayer(const std::string& id, const std::string& name) = 0;
    // Raises the best (taking the next insertion sequence number) when score beats it; *best is
    // the best afterwards, none when no such player exists.
    virtual bool reportScore(const std::string& id, std::int64_t score,
                             std::optional<std::int64_t>* best) = 0;
};

class BatchWriter {
public:
    explicit BatchWriter(std::unique_ptr<WriteSession> session, std::size_t maxBatch = 1024);
    ~BatchWriter();  // finishes what is queued
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // Queues the write for the writer's thread. done is called on that thread, or, when the
    // submitting thread has an AnswerQueue, on the submitting thread, in one hand-off with the
    // batch's other answers for it.
    void submit(WriteOp op, WriteDone done);
    void stop();  // finishes what is queued; later submissions fail at once

private:
    struct Pending {
        WriteOp op;
        WriteDone done;
        WriteResult result;
        AnswerQueue* answers = nullptr;  // the submitting thread's
    };
    void run();
    std::vector<Pending> takeBatch();  // with the lock held: at most maxBatch queued writes
    static void answer(std::vector<Pending>& batch);  // without the lock
    struct Plan;
    void commitBatch(std::vector<Pending>& batch);
    // One attempt at the whole batch in one transaction; false after a rollback.
    bool attempt(std::vector<Pending>& batch, const Plan& plan);
    bool apply(Pending& p);
    std::optional<std::int64_t> rowOf(const CounterKey& key,
                                      std::unordered_map<std::string, std::int64_t>& newRows);

    std::unique_ptr<WriteSession> session_;
    std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    bool writerAsleep_ = false;           // the writer's thread waits for a write
    std::atomic<std::size_t> queued_{0};  // queue_.size(), read without the lock
    // Row ids known to be committed, by key. Rows are never deleted, so an id once committed
    // stays right, also for other servers on the same database.
    std::unordered_map<std::string, std::int64_t> rows_;
    std::thread thread_;
};

}  // namespace mirel::server
