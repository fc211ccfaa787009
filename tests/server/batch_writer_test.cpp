// The batching writer against a scripted session that keeps committed and pending changes apart:
// writes queued together share one transaction with their counters summed; one bad write fails
// alone; a passing failure is tried again; a commit of unknown outcome is never repeated; a row
// id from a rolled-back transaction is never used again; every transaction runs on the writer's
// own thread; and the answers for a thread with an answer queue reach it in one hand-off per
// batch.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "server/batch_writer.h"

namespace mirel::server {
namespace {

// What the session was asked to do, and what it then holds.
struct Ledger {
    std::mutex mutex;
    std::map<std::string, std::int64_t> rows, pendingRows;  // key (product) -> id
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> counters, pendingCounters;
    std::int64_t nextId = 1;
    int begins = 0, commits = 0, rowLookups = 0;
    std::vector<std::vector<std::pair<std::int64_t, std::string>>> addsPerTransaction;
    std::string failPlayer;  // createPlayer fails for this id
    // After the lone first transaction: this many commits fail, rolled back and worth another
    // try; then this many fail with an unknown outcome.
    int transientCommits = 0, unknownCommits = 0;
    bool holdFirstBegin = false;         // the first begin waits for release()
    std::function<void()> onFirstBegin;  // called by the first begin, before anything else
    std::condition_variable released, holding;
    bool free = false, held = false;
    void waitUntilHeld() {
        std::unique_lock lock(mutex);
        holding.wait(lock, [&] { return held; });
    }
    void release() {
        std::lock_guard lock(mutex);
        free = true;
        released.notify_all();
    }
};

class ScriptedSession final : public WriteSession {
public:
    explicit ScriptedSession(Ledger& l) : l_(l) {}
    bool begin() override {
        if (l_.onFirstBegin) std::exchange(l_.onFirstBegin, nullptr)();
        std::unique_lock lock(l_.mutex);
        if (l_.holdFirstBegin && l_.begins == 0) {
            l_.held = true;
            l_.holding.notify_all();
            l_.released.wait(lock, [&] { return l_.free; });
        }
        ++l_.begins;
        l_.pendingRows.clear();
        l_.pendingCounters = l_.counters;
        l_.addsPerTransaction.emplace_back();
        transient_ = unknown_ = false;
        return true;
    }
    bool commit() override {
        std::lock_guard lock(l_.mutex);
        if (l_.begins >= 2 && l_.transientCommits > 0) {
            --l_.transientCommits;
            transient_ = true;
            return false;
        }
        if (l_.begins >= 2 && l_.unknownCommits > 0) {
            --l_.unknownCommits;
            unknown_ = true;
            return false;
        }
        ++l_.commits;
        l_.rows.merge(l_.pendingRows);
        l_.counters = l_.pendingCounters;
        return true;
    }
    void rollback() override {}
    bool lastFailureTransient() const override { return transient_; }
    bool commitOutcomeUnknown() const override { return unknown_; }
    std::optional<std::int64_t> counterRow(const CounterKey& key) override {
        std::lock_guard lock(l_.mutex);
        ++l_.rowLookups;
        if (auto it = l_.rows.find(key.product); it != l_.rows.end()) return it->second;
        if (auto it = l_.pendingRows.find(key.product); it != l_.pendingRows.end())
            return it->second;
        return l_.pendingRows[key.product] = l_.nextId++;
    }
    bool addCounter(std::int64_t row, const std::string& name, std::int64_t amount) override {
        std::lock_guard lock(l_.mutex);
        bool known = false;
        for (const auto* m : {&l_.rows, &l_.pendingRows})
            for (const auto& [k, id] : *m) known |= id == row;
        if (!known) return false;  // a row that no longer exists: a foreign key would refuse it
        l_.addsPerTransaction.back().emplace_back(row, name);
        l_.pendingCounters[{row, name}] += amount;
        return true;
    }
    bool addTap(const Tap&) override { return true; }
    bool addFeedback(const Feedback&) override { return true; }
    bool createPlayer(const Player& p) override { return p.id != l_.failPlayer; }
    bool renamePlayer(const std::string&, const std::string&) override { return true; }
    bool reportScore(const std::string&, std::int64_t score,
                     std::optional<std::int64_t>* best) override {
        *best = score;
        return true;
    }

private:
    Ledger& l_;
    bool transient_ = false, unknown_ = false;
};

// Keeps what it is handed until the test runs it.
class HeldAnswers final : public AnswerQueue {
public:
    void runAnswers(std::vector<std::function<void()>> answers) override {
        std::lock_guard lock(mutex_);
        handOffs_.push_back(std::move(answers));
        arrived_.notify_all();
    }
    // The hand-offs once there are n of them (none if they do not come).
    std::vector<std::vector<std::function<void()>>> await(std::size_t n) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return handOffs_.size() >= n; });
        return std::move(handOffs_);
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::vector<std::function<void()>>> handOffs_;
};

CounterWrite counters(const std::string& product, CounterAdds adds) {
    return CounterWrite{CounterKey{product, "d", "v", "o", "l"}, std::move(adds)};
}

// Queues the writes while another thread is held committing a lone first write, so that they
// form the next batch; their results in order.
std::vector<bool> batch(Ledger& ledger, std::vector<WriteOp> ops) {
    ledger.holdFirstBegin = true;
    BatchWriter writer(std::make_unique<ScriptedSession>(ledger));
    std::thread first([&] { writer.submit(TapWrite{}, nullptr); });  // the writer's thread holds it
    ledger.waitUntilHeld();
    std::vector<std::future<bool>> results;
    for (auto& op : ops) {
        auto p = std::make_shared<std::promise<bool>>();
        results.push_back(p->get_future());
        writer.submit(std::move(op), [p](const WriteResult& r) { p->set_value(r.ok); });
    }
    ledger.release();
    first.join();
    std::vector<bool> out;
    for (auto& f : results) out.push_back(f.get());
    return out;
}

TEST(BatchWriter, WritesQueuedTogetherShareOneTransactionWithSummedCounters) {
    Ledger l;
    const auto ok =
        batch(l, {counters("b", {{"dau", 1}, {"games", 2}}), counters("a", {{"dau", 5}}),
                  counters("b", {{"dau", 3}}), PlayerCreate{Player{"p1", "d", "n", "h", {}}}});
    EXPECT_EQ(ok, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(l.commits, 2);  // the lone first write, then everything queued behind it
    // Rows in key order, then each row's counter once, summed.
    const std::vector<std::pair<std::int64_t, std::string>> adds = {
        {1, "dau"}, {2, "dau"}, {2, "games"}};
    EXPECT_EQ(l.addsPerTransaction.back(), adds);
    EXPECT_EQ(l.counters.at({2, "dau"}), 4);
    EXPECT_EQ(l.counters.at({1, "dau"}), 5);
}

TEST(BatchWriter, OneBadWriteFailsAloneAndRolledBackRowsAreNotReused) {
    Ledger l;
    l.failPlayer = "bad";
    const auto ok =
        batch(l, {counters("new", {{"dau", 1}}), PlayerCreate{Player{"bad", "d", "n", "h", {}}},
                  counters("new", {{"dau", 1}})});
    EXPECT_EQ(ok, (std::vector<bool>{true, false, true}));
    // The row made by the failed batch went with its rollback: it was looked up again, and the
    // counters landed on a row that exists.
    EXPECT_GE(l.rowLookups, 2);
    ASSERT_EQ(l.rows.count("new"), 1u);
    EXPECT_EQ(l.counters.at({l.rows.at("new"), "dau"}), 2);
}

TEST(BatchWriter, APassingFailureIsTriedAgainAndAnUnknownCommitIsNever) {
    Ledger retried;
    retried.transientCommits = 1;
    EXPECT_EQ(batch(retried, {counters("a", {{"dau", 1}})}), std::vector<bool>{true});
    EXPECT_EQ(retried.counters.at({retried.rows.at("a"), "dau"}), 1);  // once, though tried twice

    Ledger unknown;
    unknown.unknownCommits = 1;
    const int beginsBefore = 1;  // the lone first write
    EXPECT_EQ(batch(unknown, {counters("a", {{"dau", 1}}), counters("a", {{"dau", 1}})}),
              (std::vector<bool>{false, false}));
    EXPECT_EQ(unknown.begins, beginsBefore + 1);  // answered as failed, not tried again
}

// An event loop that submits a write goes on at once: the transaction runs on the writer's own
// thread, even when nothing else is being committed, and the answer comes back to the loop.
TEST(BatchWriter, EveryWriteIsCommittedOnTheWritersThreadNeverTheSubmitters) {
    Ledger l;
    std::mutex threadsMutex;
    std::vector<std::thread::id> committers;
    l.onFirstBegin = [&] {
        std::lock_guard lock(threadsMutex);
        committers.push_back(std::this_thread::get_id());
    };
    l.holdFirstBegin = true;
    BatchWriter writer(std::make_unique<ScriptedSession>(l));
    HeldAnswers loop;
    std::thread::id submitter;
    std::thread([&] {
        AnswerQueue::ofThisThread() = &loop;
        submitter = std::this_thread::get_id();
        writer.submit(counters("a", {{"dau", 1}}), [](const WriteResult& r) { EXPECT_TRUE(r.ok); });
    }).join();  // returns while the transaction is held open
    l.waitUntilHeld();
    l.release();
    auto handOffs = loop.await(1);
    ASSERT_EQ(handOffs.size(), 1u);
    for (auto& a : handOffs[0]) a();
    ASSERT_EQ(committers.size(), 1u);
    EXPECT_NE(committers[0], submitter);
    EXPECT_EQ(l.commits, 1);
}

// A writer is used as soon as it is made, before its own thread has first gone to sleep: a write
// queued while that first commit runs is committed all the same, without waiting for another.
TEST(BatchWriter, AWriteQueuedBeforeTheWritersThreadFirstSleepsIsCommitted) {
    for (int round = 0; round < 50; ++round) {
        Ledger l;
        std::promise<bool> second;
        auto answered = second.get_future();
        BatchWriter* queueHere = nullptr;
        l.onFirstBegin = [&] {
            queueHere->submit(TapWrite{}, [&](const WriteResult& r) { second.set_value(r.ok); });
        };
        BatchWriter writer(std::make_unique<ScriptedSession>(l));
        queueHere = &writer;
        writer.submit(TapWrite{}, nullptr);  // the second write is queued while it commits
        ASSERT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "round " << round << ": the queued write waited for a submission that never came";
        EXPECT_TRUE(answered.get());
        EXPECT_EQ(l.commits, 2);
    }
}

TEST(BatchWriter, EachThreadsAnswersOfABatchReachItsQueueInOneHandOff) {
    Ledger l;
    l.holdFirstBegin = true;
    BatchWriter writer(std::make_unique<ScriptedSession>(l));
    HeldAnswers firstQueue, twoWrites, oneWrite;
    bool firstAnswered = false;
    std::thread first([&] {  // its write is the lone first batch, held open
        AnswerQueue::ofThisThread() = &firstQueue;
        writer.submit(TapWrite{}, [&](const WriteResult& r) { firstAnswered = r.ok; });
    });
    l.waitUntilHeld();
    std::vector<int> answered;  // by the test's thread, running what the queues were handed
    auto from = [&](HeldAnswers& queue, std::vector<int> ids) {
        std::thread([&, ids] {
            AnswerQueue::ofThisThread() = &queue;
            for (int id : ids)
                writer.submit(counters("a", {{"dau", 1}}), [&, id](const WriteResult& r) {
                    EXPECT_TRUE(r.ok);
                    answered.push_back(id);
                });
        }).join();
    };
    from(twoWrites, {1, 2});
    from(oneWrite, {3});
    l.release();
    first.join();
    auto lone = firstQueue.await(1);
    ASSERT_EQ(lone.size(), 1u);
    for (auto& a : lone[0]) a();
    EXPECT_TRUE(firstAnswered);

    auto two = twoWrites.await(1);
    auto one = oneWrite.await(1);
    ASSERT_EQ(two.size(), 1u);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(two[0].size(), 2u);
    EXPECT_TRUE(answered.empty());  // nothing answered before its thread runs it
    for (auto& a : two[0]) a();
    for (auto& a : one[0]) a();
    EXPECT_EQ(answered, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(l.commits, 2);
}

}  // namespace
}  // namespace mirel::server
