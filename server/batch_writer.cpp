// The batching writer (see batch_writer.h).
#include "server/batch_writer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace mirel::server {

namespace {

constexpr int kAttempts = 3;
// How long the writer's thread looks for more writes before it sleeps.
constexpr auto kLookAround = std::chrono::microseconds(50);
constexpr std::size_t kMaxCachedRows = 100000;

// The player a write is about; empty for writes that are not about one.
const std::string& playerOf(const WriteOp& op) {
    static const std::string none;
    if (auto* c = std::get_if<PlayerCreate>(&op)) return c->player.id;
    if (auto* r = std::get_if<PlayerRename>(&op)) return r->id;
    if (auto* s = std::get_if<ScoreReport>(&op)) return s->id;
    return none;
}

}  // namespace

BatchWriter::BatchWriter(std::unique_ptr<WriteSession> session, std::size_t maxBatch)
    : session_(std::move(session)), maxBatch_(std::max<std::size_t>(1, maxBatch)) {
    thread_ = std::thread([this] { run(); });
}

BatchWriter::~BatchWriter() {
    stop();
}

void BatchWriter::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        writerAsleep_ = false;
    }
    ready_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BatchWriter::submit(WriteOp op, WriteDone done) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        if (done) done(WriteResult{});
        return;
    }
    queue_.push_back(Pending{std::move(op), std::move(done), {}, AnswerQueue::ofThisThread()});
    queued_.store(queue_.size(), std::memory_order_relaxed);
    // The writer's thread looks at the queue after each batch: it is woken only from its sleep,
    // once for everything queued while it sleeps.
    if (writerAsleep_) {
        writerAsleep_ = false;
        lock.unlock();
        ready_.notify_one();
    }
}

std::vector<BatchWriter::Pending> BatchWriter::takeBatch() {
    std::vector<Pending> batch;
    const std::size_t n = std::min(maxBatch_, queue_.size());
    batch.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    queued_.store(queue_.size(), std::memory_order_relaxed);
    return batch;
}

void BatchWriter::answer(std::vector<Pending>& batch) {
    // Each other thread's answers in one hand-off (one message, at most one wake-up), handed
    // over first so that those threads make and write them while this one runs its own. Making
    // an answer costs about as much as handing it over: done here for a whole batch, the next
    // commit would wait for this thread.
    AnswerQueue* here = AnswerQueue::ofThisThread();
    std::vector<std::pair<AnswerQueue*, std::vector<std::function<void()>>>> others;
    for (auto& p : batch) {
        if (!p.done || !p.answers || p.answers == here) continue;
        auto it = std::find_if(others.begin(), others.end(),
                               [&](const auto& o) { return o.first == p.answers; });
        if (it == others.end()) it = others.insert(others.end(), {p.answers, {}});
        it->second.push_back([done = std::move(p.done), result = p.result] { done(result); });
        p.done = nullptr;
    }
    for (auto& [queue, answers] : others) queue->runAnswers(std::move(answers));
    for (auto& p : batch)
        if (p.done) p.done(p.result);
}

void BatchWriter::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (queue_.empty()) {
            if (stopping_) return;  // nothing is left
            // Under a stream of writes the next one comes within microseconds: looking for it a
            // little while spares its submitter a wake-up, which on a virtual machine costs
            // about as much as the commit.
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kLookAround;
            while (queued_.load(std::memory_order_relaxed) == 0 &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            lock.lock();
            if (!queue_.empty() || stopping_) continue;
            writerAsleep_ = true;
            ready_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            writerAsleep_ = false;
            continue;
        }
        std::vector<Pending> batch = takeBatch();
        lock.unlock();
        commitBatch(batch);
        // Each loop's answers go to it in one hand-off; the loops make and write them while
        // this thread commits the next batch.
        answer(batch);
        lock.lock();
    }
}

// What a batch does, worked out before its transaction begins, so that the transaction holds the
// database for its statements only: the counter amounts summed by row key (keys in order) and
// name, and the other writes in the order they are applied. Points into the batch.
struct BatchWriter::Plan {
    struct KeyLess {
        bool operator()(const CounterKey* a, const CounterKey* b) const { return *a < *b; }
    };
    std::map<const CounterKey*, std::map<std::string, std::int64_t>, KeyLess> counters;
    std::vector<Pending*> rest;  // in their order of arrival, those about players by player
};

void BatchWriter::commitBatch(std::vector<Pending>& batch) {
    Plan plan;
    for (auto& p : batch) {
        if (auto* c = std::get_if<CounterWrite>(&p.op)) {
            auto& sums = plan.counters[&c->key];
            for (const auto& [name, amount] : c->adds) sums[name] += amount;
        } else {
            plan.rest.push_back(&p);
        }
    }
    std::stable_sort(plan.rest.begin(), plan.rest.end(), [](const Pending* a, const Pending* b) {
        return playerOf(a->op) < playerOf(b->op);
    });
    for (int i = 0; i < kAttempts; ++i) {
        if (attempt(batch, plan)) return;
        if (session_->commitOutcomeUnknown()) {
            // The commit may have happened: trying again could count twice. Answered as failed.
            spdlog::error("store: the outcome of a commit of {} writes is unknown", batch.size());
            for (auto& p : batch) p.result = WriteResult{};
            return;
        }
        if (!session_->lastFailureTransient()) break;
    }
    if (session_->lastFailureTransient()) {
        // The database is out of reach (or keeps deadlocking): nothing of the batch happened,
        // and each of its writes may be tried again later.
        spdlog::error("store: {} writes not committed: the database is not answering",
                      batch.size());
        for (auto& p : batch) p.result = WriteResult{false, true, std::nullopt};
        return;
    }
    if (batch.size() == 1) {
        batch[0].result = WriteResult{};
        return;
    }
    // One write of the batch is bad: each on its own, so that the good ones still commit and
    // only the bad one is refused.
    spdlog::warn("store: a batch of {} writes failed; writing them one by one", batch.size());
    for (auto& p : batch) {
        std::vector<Pending> one;
        one.push_back(Pending{std::move(p.op), nullptr, {}, nullptr});
        commitBatch(one);
        p.op = std::move(one[0].op);
        p.result = one[0].result;
    }
}

std::optional<std::int64_t> BatchWriter::rowOf(
    const CounterKey& key, std::unordered_map<std::string, std::int64_t>& newRows) {
    const std::string k = counterKeyText(key);
    if (auto it = rows_.find(k); it != rows_.end()) return it->second;
    if (auto it = newRows.find(k); it != newRows.end()) return it->second;
    auto id = session_->counterRow(key);
    if (id) newRows.emplace(k, *id);
    return id;
}

bool BatchWriter::attempt(std::vector<Pending>& batch, const Plan& plan) {
    for (auto& p : batch) p.result = WriteResult{};
    if (!session_->begin()) return false;
    // Ids of rows made (or first seen) in this transaction: cached only once it commits, since a
    // rollback takes the rows it made with it.
    std::unordered_map<std::string, std::int64_t> newRows;
    auto failed = [&] {
        session_->rollback();
        return false;
    };

    // Rows are made in key order; counters are added in (row, name) order.
    std::vector<std::pair<std::int64_t, const std::map<std::string, std::int64_t>*>> rows;
    rows.reserve(plan.counters.size());
    for (const auto& [key, sums] : plan.counters) {
        auto id = rowOf(*key, newRows);
        if (!id) return failed();
        rows.emplace_back(*id, &sums);
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<WriteSession::CounterAdd> adds;
    for (const auto& [row, sums] : rows)
        for (const auto& [name, amount] : *sums) adds.push_back({row, &name, amount});
    if (!adds.empty() && !session_->addCounters(adds)) return failed();

    for (Pending* p : plan.rest)
        if (!apply(*p)) return failed();

    if (!session_->commit()) return failed();
    if (rows_.size() + newRows.size() > kMaxCachedRows) rows_.clear();
    rows_.merge(newRows);
    for (auto& p : batch) p.result.ok = true;
    return true;
}

bool BatchWriter::apply(Pending& p) {
    return std::visit(
        [&](auto& w) -> bool {
            using T = std::decay_t<decltype(w)>;
            if constexpr (std::is_same_v<T, TapWrite>) {
                return session_->addTap(w.tap);
            } else if constexpr (std::is_same_v<T, FeedbackWrite>) {
                return session_->addFeedback(w.feedback);
            } else if constexpr (std::is_same_v<T, PlayerCreate>) {
                return session_->createPlayer(w.player);
            } else if constexpr (std::is_same_v<T, PlayerRename>) {
                return session_->renamePlayer(w.id, w.name);
            } else if constexpr (std::is_same_v<T, ScoreReport>) {
                return session_->reportScore(w.id, w.score, &p.result.best);
            } else {
                return true;  // counters were applied above
            }
        },
        p.op);
}

}  // namespace mirel::server
