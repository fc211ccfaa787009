// The store's common part (see store.h): choosing the database from --db, and the writes, which
// all go through the batch writer.
#include "server/store.h"

#include <future>
#include <utility>

#include "server/batch_writer.h"
#include "server/pg_store.h"
#include "server/sqlite_store.h"
#include "server/task_pool.h"

namespace mirel::server {

// Only these two exact lower-case prefixes select PostgreSQL; open() takes any other text as a
// SQLite file path.
bool Store::isPostgresUrl(std::string_view db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::unique_ptr<Store> Store::open(const std::string& db, std::string* error,
                                   const StoreOptions& options) {
    if (isPostgresUrl(db)) return PgStore::open(db, error, options);
    return SqliteStore::open(db, error, options);
}

namespace {

constexpr std::size_t kMaxKnownRows = 100000;
constexpr int kReadNiceness = 10;

}  // namespace

std::string counterKeyText(const CounterKey& k) {
    std::string s;
    // Fields "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; an empty field still
    // leaves its "0:".
    for (const std::string* f : {&k.product, &k.sdate, &k.version, &k.os, &k.location}) {
        s += std::to_string(f->size());
        s += ':';
        s += *f;
    }
    return s;
}

Store::Store() = default;

Store::~Store() {
    closeWriter();
}

std::optional<std::int64_t> Store::knownRowCount(const CounterKey& key) {
    const std::string k = counterKeyText(key);
    std::shared_lock lock(knownMutex_);
    // A miss means only that the row has not been remembered, not that it is absent.
    if (knownRows_.count(k)) return 1;
    return std::nullopt;
}

std::int64_t Store::countRows(const CounterKey& key) {
    if (auto known = knownRowCount(key)) return *known;
    const std::string k = counterKeyText(key);
    // Read with no lock held, so a slow database does not hold up other lookups. Two threads may
    // both ask for the same key; the second insert then changes nothing.
    const std::int64_t n = readRowCount(key);
    // Zero is not remembered, because a later counter write may create the row.
    if (n > 0) {
        std::unique_lock lock(knownMutex_);
        // Forgetting everything costs only repeated reads, and it bounds the set's memory.
        if (knownRows_.size() >= kMaxKnownRows) knownRows_.clear();
        knownRows_.insert(k);
    }
    return n;
}

void Store::startWriter(std::unique_ptr<BatchWriter> writer, std::size_t readThreads) {
    writer_ = std::move(writer);
    // Below the event loops: when the cores are short, a loop's quick answers go first, and
    // the longer reads take the rest.
    reads_ = std::make_unique<TaskPool>(readThreads, kReadNiceness);
}

void Store::closeWriter() {
    reads_.reset();  // first: a read may still queue a write
    if (writer_) writer_->stop();
}

void Store::runRead(std::function<void()> work) {
    AnswerQueue* const answers = AnswerQueue::ofThisThread();
    // Only the queue's pointer is captured, so the caller's queue must outlive the task.
    auto task = [answers, work = std::move(work)] {
        struct Restore {
            // The destructor puts the read thread's own queue back even when work throws, so the
            // next task does not inherit this caller's.
            AnswerQueue* own;
            ~Restore() { AnswerQueue::ofThisThread() = own; }
        } restore{std::exchange(AnswerQueue::ofThisThread(), answers)};
        work();
    };
    // Without a pool, before startWriter or after closeWriter, the work runs here and its
    // exceptions reach the caller.
    if (!reads_) return task();
    reads_->post(std::move(task));
}

void Store::write(WriteOp op, WriteDone done) {
    // With no writer, done runs before write returns, with both ok and unavailable false.
    if (!writer_) {
        if (done) done(WriteResult{});
        return;
    }
    writer_->submit(std::move(op), std::move(done));
}

WriteResult Store::writeAndWait(WriteOp op) {
    std::promise<WriteResult> promise;
    auto result = promise.get_future();
    // Answered on the committing thread: this thread's answer queue, if it has one, waits here.
    AnswerQueue*& queue = AnswerQueue::ofThisThread();
    // Left in place, the queue would receive an answer that this thread, blocked in get(), could
    // never run, and the wait would not end.
    AnswerQueue* const own = std::exchange(queue, nullptr);
    write(std::move(op), [&promise](const WriteResult& r) { promise.set_value(r); });
    queue = own;
    return result.get();
}

bool Store::addCounters(const CounterKey& key, const CounterAdds& adds) {
    return writeAndWait(CounterWrite{key, adds}).ok;
}
bool Store::addTap(const Tap& tap) {
    return writeAndWait(TapWrite{tap}).ok;
}
bool Store::addFeedback(const Feedback& feedback) {
    return writeAndWait(FeedbackWrite{feedback}).ok;
}
bool Store::createPlayer(const Player& player) {
    return writeAndWait(PlayerCreate{player}).ok;
}
bool Store::renamePlayer(const std::string& id, const std::string& name) {
    return writeAndWait(PlayerRename{id, name}).ok;
}
std::optional<std::int64_t> Store::reportScore(const std::string& id, std::int64_t score) {
    const WriteResult r = writeAndWait(ScoreReport{id, score});
    // With a stored best of 120, a report of 90 returns 120; a failed write returns none.
    return r.ok ? r.best : std::nullopt;
}

}  // namespace mirel::server
