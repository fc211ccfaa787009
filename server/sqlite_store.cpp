// The SQLite store (see sqlite_store.h). Counters are two tables: the rows of (product, date,
// version, os, location), whose number the lookup reports, and one value per counter name,
// added to with an UPSERT. Schema version 2 added best_seq, the order in which best scores were
// reached; files of version 1 are brought up to date when opened, their ties kept in the order
// of the times they were reached.
#include "server/sqlite_store.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/batch_writer.h"
#include "server/score_counts.h"
#include "server/secrets.h"

namespace mirel::server {

namespace {

constexpr int kSchemaVersion = 3;
constexpr int kBusyMillis = 5000;
// What the WAL is cut back to when it starts over, should it have grown past it.
constexpr int kWalLimitBytes = 16 * 1024 * 1024;

const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS counter_rows(
  id INTEGER PRIMARY KEY,
  product TEXT NOT NULL, sdate TEXT NOT NULL, version TEXT NOT NULL, os TEXT NOT NULL,
  location TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  UNIQUE(product, sdate, version, os, location));
CREATE TABLE IF NOT EXISTS counter_values(
  row_id INTEGER NOT NULL REFERENCES counter_rows(id),
  name TEXT NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY(row_id, name)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS taps(
  id INTEGER PRIMARY KEY,
  keyword TEXT NOT NULL, game_name TEXT NOT NULL, device_type INTEGER, organization TEXT NOT NULL,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));
CREATE TABLE IF NOT EXISTS feedback(
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL, subject TEXT NOT NULL, message TEXT NOT NULL, game_name TEXT NOT NULL,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));
CREATE TABLE IF NOT EXISTS players(
  id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL, name TEXT NOT NULL,
  secret_hash BLOB NOT NULL,
  best INTEGER,
  best_at INTEGER,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS score_counts(
  level INTEGER NOT NULL, bucket INTEGER NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(level, bucket)) WITHOUT ROWID;
)sql";

// Version 1 ranked ties by best_at, a wall-clock millisecond, then by the random id.
const char* kAddBestSeq = R"sql(
ALTER TABLE players ADD COLUMN best_seq INTEGER;
UPDATE players SET best_seq = r.seq
  FROM (SELECT id, ROW_NUMBER() OVER (ORDER BY best_at, id) AS seq
        FROM players WHERE best IS NOT NULL) AS r
  WHERE players.id = r.id;
DROP INDEX IF EXISTS players_by_best;
)sql";

// Must run after kAddBestSeq, as both indexes name best_seq. The first has the order and the
// condition of the query for the top players; the second lets raiseBest_ find MAX(best_seq)
// without scanning the players.
const char* kIndexes = R"sql(
CREATE INDEX IF NOT EXISTS players_rank ON players(best DESC, best_seq) WHERE best IS NOT NULL;
CREATE INDEX IF NOT EXISTS players_by_seq ON players(best_seq);
)sql";

// sqlite3_close_v2 puts off the real close while statements of the connection are still
// unfinalized, instead of refusing as sqlite3_close does.
struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, Close>;

struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, Finalize>;

// A prepared statement in use: binds values by position, steps, and resets on scope exit so the
// next user starts clean.
class Use {
public:
    // Borrows the statement, which must outlive this object. Only one Use of a statement may exist
    // at a time, since both would share its bindings and its position.
    explicit Use(const StmtPtr& s) : s_(s.get()) {}
    // The reset also ends the read of a SELECT that was left on a row; without it the connection
    // would keep its old snapshot and hold back the WAL. A reset leaves the bindings in place, so
    // they are cleared separately.
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    // SQLite counts parameters from 1, hence the increment before use. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so the argument may go away before step.
    Use& bind(const std::string& v) {
        sqlite3_bind_text(s_, ++i_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& bind(std::int64_t v) {
        sqlite3_bind_int64(s_, ++i_, v);
        return *this;
    }
    // An empty value still takes up a position, so the values bound after it land on their own
    // parameters.
    Use& bind(const std::optional<std::int64_t>& v) {
        if (v) return bind(*v);
        sqlite3_bind_null(s_, ++i_);
        return *this;
    }
    Use& bindBlob(const std::string& v) {
        sqlite3_bind_blob(s_, ++i_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // The order has to match both kKeyWhere and the column list of insertRow_, since values are
    // bound purely by position.
    Use& bind(const CounterKey& k) {
        return bind(k.product).bind(k.sdate).bind(k.version).bind(k.os).bind(k.location);
    }
    int step() { return sqlite3_step(s_); }
    std::int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
    std::optional<std::int64_t> optInteger(int col) const {
        if (isNull(col)) return std::nullopt;
        return integer(col);
    }
    bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
    // The byte count is taken after sqlite3_column_text, which may convert the value and so change
    // its length. Using the count keeps text with embedded zero bytes whole. NULL becomes an empty
    // string, so callers that must tell the two apart ask isNull first.
    std::string text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col))) : "";
    }
    // SQLite returns a null pointer for a blob of length zero as well as for NULL; both come back
    // as an empty string.
    std::string blob(int col) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col))) : "";
    }

private:
    sqlite3_stmt* s_;
    // Positions bound so far. It only grows, so one Use serves one set of bindings.
    int i_ = 0;
};

// Wall-clock time, which can jump back or repeat. It is stored as best_at for information, while
// best_seq decides the order of ties.
std::int64_t nowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

DbPtr openDb(const std::filesystem::path& file, int flags, std::string* error) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        if (error) *error = file.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return nullptr;
    }
    // The writer holds the database for the length of one batch; others wait for it.
    sqlite3_busy_timeout(raw, kBusyMillis);
    return db;
}

// Runs one or more statements and ignores the rows they return. error may be null when the caller
// has no use for the reason.
bool exec(sqlite3* db, const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    if (error) *error = msg ? msg : sqlite3_errmsg(db);
    // The message was allocated by SQLite, so it must be freed by SQLite; a null pointer is
    // accepted.
    sqlite3_free(msg);
    return false;
}

// The first column of the first row, or -1 when the query cannot be prepared or yields no row. The
// callers here read versions and counts, where -1 stands apart from a normal result.
std::int64_t scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return -1;
    StmtPtr s(raw);
    Use q(s);
    return q.step() == SQLITE_ROW ? q.integer(0) : -1;
}

bool prepare(sqlite3* db, StmtPtr& out, const char* sql, std::string* error) {
    sqlite3_stmt* s = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused for long,
    // so it avoids its small lookaside memory for it.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        if (error) *error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(db);
        return false;
    }
    out.reset(s);
    return true;
}

// Creates the tables, or brings an older file up to date, in one transaction.
bool migrate(sqlite3* db, std::string* error) {
    if (scalar(db, "PRAGMA user_version") == kSchemaVersion) return true;
    if (!exec(db, "BEGIN IMMEDIATE", error)) return false;
    auto fail = [&] {
        exec(db, "ROLLBACK", nullptr);
        return false;
    };
    if (scalar(db, "PRAGMA user_version") == kSchemaVersion) return exec(db, "COMMIT", error);
    if (!exec(db, kTables, error)) return fail();
    if (scalar(db, "SELECT COUNT(*) FROM pragma_table_info('players') WHERE name = 'best_seq'") ==
            0 &&
        !exec(db, kAddBestSeq, error))
        return fail();
    if (!exec(db, kIndexes, error)) return fail();
    // Version 3 counts the bests for the rank; an older file's players are counted now.
    if (scalar(db, "PRAGMA user_version") < 3) {
        if (!exec(db, "DELETE FROM score_counts", error)) return fail();
        for (const auto& sql : fillScoreCounts())
            if (!exec(db, sql.c_str(), error)) return fail();
    }
    const std::string id = "INSERT OR IGNORE INTO meta(key, value) VALUES('store_id', '" +
                           randomHex(16) + "')";  // hex digits only
    if (!exec(db, id.c_str(), error)) return fail();
    const std::string version = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (!exec(db, version.c_str(), error) || !exec(db, "COMMIT", error)) return fail();
    return true;
}

// Shared by the writer's row lookup and the readers' count, so that both bind a CounterKey in the
// same way.
const char* const kKeyWhere =
    "product = ? AND sdate = ? AND version = ? AND os = ? AND location = ?";

// Checkpoints of the WAL, off the writes' way. Left to the writer's connection (SQLite's
// automatic checkpoint), one commit in a few hundred would also copy the WAL into the database
// file and wait for the disk twice, holding up every write queued behind it; here a commit only
// reports how far the WAL has grown, and the copying and the waits for the disk run on a
// connection and a thread of their own (passive checkpoints, which never block the writer; what
// they copy is in the WAL already, so durability is unchanged).
//
// The WAL starts over (and is cut back to journal_size_limit) only when the writer begins a
// transaction with the WAL copied whole, which a checkpoint running beside a steady stream of
// commits never leaves: each finds new commits behind it. So the thread checkpoints again and
// again, each pass copying what came during the last one, until what is left is a few pages;
// then the writer, between two of its transactions, copies those few itself (a restart
// checkpoint: two small waits for the disk, and for readers of older snapshots to finish, at
// most kCloseWait), and its next transaction starts the WAL over. The WAL thereby stays near
// kWalPages. Only when the disk cannot keep up, past SqliteStore::kWalMaxPages, does the writer
// copy a longer rest.
class Checkpointer {
public:
    static constexpr int kWalPages = 2048;  // a checkpoint each time the WAL grew by this
    static constexpr int kTailPages = 256;  // what the writer is left to copy, at most
    static constexpr int kMaxPasses = 8;    // passes of the thread before it gives up for now
    static constexpr auto kCloseWait = std::chrono::milliseconds(5);

    static std::unique_ptr<Checkpointer> start(const std::filesystem::path& file,
                                               std::shared_ptr<SqliteStore::WalCopies> copies,
                                               std::string* error) {
        auto c = std::unique_ptr<Checkpointer>(new Checkpointer());
        c->copies_ = std::move(copies);
        c->db_ = openDb(file, SQLITE_OPEN_READWRITE, error);
        // A connection knows the file is in WAL mode, and opens the WAL, only once it has read
        // it: until then a checkpoint on it does nothing at all (and says so with -1).
        if (!c->db_ ||
            scalar(c->db_.get(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'") < 0) {
            if (error && error->empty()) *error = file.string() + ": cannot read it";
            return nullptr;
        }
        c->thread_ = std::thread([p = c.get()] { p->run(); });
        return c;
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wanted_.notify_one();
        thread_.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // After a commit on the writer's connection, on the writer's thread (commits never
    // overlap), with the write lock given back: the WAL holds this many pages.
    void walGrew(sqlite3* writer, int pages) {
        if (pages < lastPages_) {  // it started over
            askAt_ = kWalPages;
            forceAt_ = SqliteStore::kWalMaxPages;
        }
        lastPages_ = pages;
        if (closeWanted_.exchange(false, std::memory_order_acquire)) return close(writer);
        if (pages >= forceAt_) {
            forceAt_ = pages + kWalPages;
            return close(writer);
        }
        if (pages < askAt_) return;
        askAt_ = pages + kWalPages;
        {
            std::lock_guard lock(mutex_);
            due_ = true;
        }
        wanted_.notify_one();
    }

private:
    Checkpointer() = default;

    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wanted_.wait(lock, [this] { return due_ || stopping_; });
            if (stopping_) return;
            due_ = false;
            lock.unlock();
            {
                std::lock_guard one(running_);
                for (int pass = 0; pass < kMaxPasses; ++pass) {
                    int log = 0, copied = 0;
                    const int rc = sqlite3_wal_checkpoint_v2(
                        db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
                    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
                        spdlog::warn("store: a checkpoint failed: {}", sqlite3_errmsg(db_.get()));
                        break;
                    }
                    copies_->byThread += counted(copied);
                    if (rc == SQLITE_OK && log >= 0 && log - copied <= kTailPages) {
                        closeWanted_.store(true, std::memory_order_release);
                        break;
                    }
                }
            }
            lock.lock();
        }
    }

    // On the writer's thread, between two transactions: copies the rest of the WAL, waits a
    // little for readers of older snapshots, and so lets the next transaction start it over.
    void close(sqlite3* writer) {
        std::lock_guard one(running_);  // two at once would find each other busy
        const auto until = std::chrono::steady_clock::now() + kCloseWait;
        sqlite3_busy_handler(
            writer,
            [](void* deadline, int) -> int {
                if (std::chrono::steady_clock::now() >=
                    *static_cast<std::chrono::steady_clock::time_point*>(deadline))
                    return 0;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                return 1;
            },
            const_cast<std::chrono::steady_clock::time_point*>(&until));
        int log = 0, copied = 0;
        const int rc =
            sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_RESTART, &log, &copied);
        sqlite3_busy_timeout(writer, kBusyMillis);
        copies_->byWriter += counted(copied);
        ++copies_->byWriterTimes;
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            spdlog::warn("store: a checkpoint failed: {}", sqlite3_errmsg(writer));
    }

    // Pages a checkpoint copied, from the WAL's count of pages copied so far (with running_
    // held); a count below the last one means the WAL started over meanwhile.
    std::int64_t counted(int copiedSoFar) {
        if (copiedSoFar < 0) return 0;
        const std::int64_t n = copiedSoFar >= lastCopied_ ? copiedSoFar - lastCopied_ : copiedSoFar;
        lastCopied_ = copiedSoFar;
        return n;
    }

    DbPtr db_;
    std::shared_ptr<SqliteStore::WalCopies> copies_;
    int lastCopied_ = 0;  // guarded by running_
    std::mutex mutex_;
    std::condition_variable wanted_;
    bool due_ = false, stopping_ = false;
    std::atomic<bool> closeWanted_{false};  // the thread left only a few pages to copy
    std::mutex running_;                    // held while either connection checkpoints
    int lastPages_ = 0, askAt_ = kWalPages, forceAt_ = SqliteStore::kWalMaxPages;  // writer's
    std::thread thread_;  // last: started once the rest is set up, joined first
};

// The batch writer's connection.
class Session final : public WriteSession {
public:
    static std::unique_ptr<Session> open(const std::filesystem::path& file,
                                         std::shared_ptr<SqliteStore::WalCopies> copies,
                                         std::string* error) {
        auto s = std::unique_ptr<Session>(new Session());
        s->db_ = openDb(file, SQLITE_OPEN_READWRITE, error);
        if (!s->db_) return nullptr;
        sqlite3* db = s->db_.get();
        const std::string rowId = std::string("SELECT id FROM counter_rows WHERE ") + kKeyWhere;
        s->checkpointer_ = Checkpointer::start(file, std::move(copies), error);
        if (!s->checkpointer_) return nullptr;
        // Replaces SQLite's automatic checkpoint on this connection.
        sqlite3_wal_hook(db, &Session::walHook, s.get());
        const std::string pragmas =
            "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
            "PRAGMA journal_size_limit=" +
            std::to_string(kWalLimitBytes) + ";";
        if (!exec(db, pragmas.c_str(), error) ||
            !prepare(db, s->begin_, "BEGIN IMMEDIATE", error) ||
            !prepare(db, s->commit_, "COMMIT", error) ||
            !prepare(db, s->rollback_, "ROLLBACK", error) ||
            !prepare(db, s->insertRow_,
                     "INSERT INTO counter_rows(product, sdate, version, os, location) "
                     "VALUES(?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
                     error) ||
            !prepare(db, s->rowId_, rowId.c_str(), error) ||
            !prepare(db, s->addValue_,
                     "INSERT INTO counter_values(row_id, name, n) VALUES(?, ?, ?) "
                     "ON CONFLICT(row_id, name) DO UPDATE SET n = n + excluded.n",
                     error) ||
            !prepare(db, s->addTap_,
                     "INSERT INTO taps(keyword, game_name, device_type, organization) "
                     "VALUES(?, ?, ?, ?)",
                     error) ||
            !prepare(db, s->addFeedback_,
                     "INSERT INTO feedback(email, subject, message, game_name) VALUES(?, ?, ?, ?)",
                     error) ||
            !prepare(db, s->createPlayer_,
                     "INSERT INTO players(id, device_id, name, secret_hash) VALUES(?, ?, ?, ?)",
                     error) ||
            !prepare(db, s->renamePlayer_, "UPDATE players SET name = ? WHERE id = ?", error) ||
            !prepare(db, s->raiseBest_,
                     "UPDATE players SET best = ?1, best_at = ?2, "
                     "best_seq = (SELECT COALESCE(MAX(best_seq), 0) + 1 FROM players) "
                     "WHERE id = ?3",
                     error) ||
            !prepare(db, s->best_, "SELECT best FROM players WHERE id = ?", error) ||
            !prepare(db, s->addCount_,
                     "INSERT INTO score_counts(level, bucket, n) VALUES(?, ?, ?) "
                     "ON CONFLICT(level, bucket) DO UPDATE SET n = n + excluded.n",
                     error))
            return nullptr;
        return s;
    }

    bool begin() override {
        counts_.clear();
        return done(Use(begin_).step(), "cannot begin a transaction");
    }
    bool commit() override {
        // The batch's score counts, each bucket once, in key order.
        for (const auto& [key, change] : counts_) {
            if (change == 0) continue;
            {
                Use q(addCount_);
                if (!done(q.bind(std::int64_t{key.first}).bind(key.second).bind(change).step(),
                          "cannot count a score"))
                    return false;
            }
        }
        counts_.clear();
        return done(Use(commit_).step(), "cannot commit");
    }
    void rollback() override {
        counts_.clear();
        if (!sqlite3_get_autocommit(db_.get())) Use(rollback_).step();
    }
    bool lastFailureTransient() const override {
        return last_ == SQLITE_BUSY || last_ == SQLITE_LOCKED;
    }

    std::optional<std::int64_t> counterRow(const CounterKey& key) override {
        {
            Use ins(insertRow_);
            if (!done(ins.bind(key).step(), "cannot create a counter row")) return std::nullopt;
        }
        if (sqlite3_changes(db_.get()) == 1) return sqlite3_last_insert_rowid(db_.get());
        Use sel(rowId_);
        const int rc = sel.bind(key).step();
        if (rc != SQLITE_ROW) {
            done(rc, "cannot find a counter row");
            return std::nullopt;
        }
        return sel.integer(0);
    }
    bool addCounter(std::int64_t row, const std::string& name, std::int64_t amount) override {
        Use q(addValue_);
        return done(q.bind(row).bind(name).bind(amount).step(), "cannot add to a counter");
    }
    bool addTap(const Tap& t) override {
        Use q(addTap_);
        return done(
            q.bind(t.keyword).bind(t.gameName).bind(t.deviceType).bind(t.organization).step(),
            "cannot store a tap");
    }
    bool addFeedback(const Feedback& f) override {
        Use q(addFeedback_);
        return done(q.bind(f.email).bind(f.subject).bind(f.message).bind(f.gameName).step(),
                    "cannot store feedback");
    }
    bool createPlayer(const Player& p) override {
        Use q(createPlayer_);
        return done(q.bind(p.id).bind(p.deviceId).bind(p.name).bindBlob(p.secretHash).step(),
                    "cannot create a player");
    }
    bool renamePlayer(const std::string& id, const std::string& name) override {
        Use q(renamePlayer_);
        return done(q.bind(name).bind(id).step(), "cannot rename a player");
    }
    bool reportScore(const std::string& id, std::int64_t score,
                     std::optional<std::int64_t>* best) override {
        std::optional<std::int64_t> before;
        {
            Use q(best_);
            const int rc = q.bind(id).step();
            if (rc == SQLITE_DONE) {
                *best = std::nullopt;  // no such player
                return true;
            }
            if (rc != SQLITE_ROW) return done(rc, "cannot read a best score");
            before = q.optInteger(0);
        }
        if (before && *before >= score) {
            *best = before;
            return true;
        }
        Use up(raiseBest_);
        if (!done(up.bind(score).bind(nowMillis()).bind(id).step(), "cannot record a score"))
            return false;
        moveScore(counts_, before, score);
        *best = score;
        return true;
    }

private:
    Session() = default;
    // SQLite hands an error code returned here on to the caller of COMMIT, though the commit has
    // already happened, so the hook reports success whatever the checkpoint did.
    static int walHook(void* self, sqlite3* db, const char*, int pages) {
        static_cast<Session*>(self)->checkpointer_->walGrew(db, pages);
        return SQLITE_OK;
    }
    // True for a finished statement; otherwise logs what failed.
    bool done(int rc, const char* what) {
        // Recorded on success too, so that lastFailureTransient never speaks of a statement older
        // than the latest one.
        last_ = rc;
        if (rc == SQLITE_DONE || rc == SQLITE_ROW || rc == SQLITE_OK) return true;
        spdlog::error("store: {}: {}", what, sqlite3_errmsg(db_.get()));
        return false;
    }

    DbPtr db_;  // declared first: closed after the statements and the checkpoints
    StmtPtr begin_, commit_, rollback_, insertRow_, rowId_, addValue_, addTap_, addFeedback_,
        createPlayer_, renamePlayer_, raiseBest_, best_, addCount_;
    std::unique_ptr<Checkpointer> checkpointer_;
    ScoreCountChanges counts_;  // of the transaction in progress
    int last_ = SQLITE_OK;
};

}  // namespace

struct SqliteStore::Reader {
    DbPtr db;  // declared first: closed after the statements
    StmtPtr countRows, totals, tapsByKeyword, findPlayer, top, higher, rank;
};

SqliteStore::SqliteStore(std::filesystem::path file, std::size_t readers)
    : file_(std::move(file)), readers_(readers, [this] { return openReader(); }) {}

SqliteStore::~SqliteStore() {
    closeWriter();
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::filesystem::path& file,
                                               std::string* error, const StoreOptions& options) {
    std::error_code ec;
    if (options.mustExist && !std::filesystem::exists(file, ec)) {
        if (error) *error = "no database at " + file.string();
        return nullptr;
    }
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    {
        DbPtr db = openDb(
            file, SQLITE_OPEN_READWRITE | (options.mustExist ? 0 : SQLITE_OPEN_CREATE), error);
        if (!db) return nullptr;
        std::string why;
        if (!exec(db.get(), "PRAGMA journal_mode=WAL", &why) || !migrate(db.get(), &why)) {
            if (error) *error = file.string() + ": " + why;
            return nullptr;
        }
    }
    // Reads by key are made by the event loops themselves, the others by the read threads:
    // a connection for each.
    std::unique_ptr<SqliteStore> store(new SqliteStore(file, 2 * options.readConnections));
    auto session = Session::open(file, store->walCopies_, error);
    if (!session) return nullptr;
    {
        auto r = store->readers_.acquire();
        if (!r) {
            if (error) *error = file.string() + ": cannot open a read connection";
            return nullptr;
        }
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(r->db.get(), "SELECT value FROM meta WHERE key = 'store_id'", -1, &raw,
                           nullptr);
        StmtPtr s(raw);
        if (s) {
            Use q(s);
            if (q.step() == SQLITE_ROW) store->storeId_ = q.text(0);
        }
    }
    store->startWriter(std::make_unique<BatchWriter>(std::move(session)), options.readConnections);
    return store;
}

std::unique_ptr<SqliteStore::Reader> SqliteStore::openReader() {
    std::string error;
    auto r = std::make_unique<Reader>();
    r->db = openDb(file_, SQLITE_OPEN_READWRITE, &error);
    sqlite3* db = r->db.get();
    const std::string countRows =
        std::string("SELECT COUNT(*) FROM counter_rows WHERE ") + kKeyWhere;
    if (!db || !exec(db, "PRAGMA query_only=1", &error) ||
        !prepare(db, r->countRows, countRows.c_str(), &error) ||
        !prepare(db, r->totals,
                 "SELECT r.product, r.sdate, r.version, r.os, r.location, v.name, v.n "
                 "FROM counter_rows r LEFT JOIN counter_values v ON v.row_id = r.id "
                 "ORDER BY r.sdate, r.product, r.version, r.os, r.location, v.name",
                 &error) ||
        !prepare(
            db, r->tapsByKeyword,
            "SELECT keyword, COUNT(*) AS n FROM taps GROUP BY keyword ORDER BY n DESC, keyword",
            &error) ||
        !prepare(db, r->findPlayer,
                 "SELECT id, device_id, name, secret_hash, best FROM players WHERE id = ?",
                 &error) ||
        !prepare(db, r->top,
                 "SELECT id, name, best FROM players WHERE best IS NOT NULL "
                 "ORDER BY best DESC, best_seq LIMIT ?",
                 &error) ||
        !prepare(db, r->higher, "SELECT COUNT(*) FROM players WHERE best IS NOT NULL AND best > ?",
                 &error) ||
        !prepare(db, r->rank, rankQuery([](int i) { return "?" + std::to_string(i); }).c_str(),
                 &error)) {
        spdlog::error("store: {}: cannot open a read connection: {}", file_.string(), error);
        return nullptr;
    }
    return r;
}

namespace {

[[noreturn]] void readFailed(sqlite3* db, const char* what) {
    const std::string why = db ? sqlite3_errmsg(db) : "no read connection";
    spdlog::error("store: {} failed: {}", what, why);
    throw StoreUnavailable(std::string(what) + ": " + why);
}

// The last step of a read: every row was read (SQLITE_DONE), else the read failed.
void finished(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_DONE) readFailed(db, what);
}

std::int64_t countOf(sqlite3* db, const char* sql) {
    const std::int64_t n = scalar(db, sql);
    if (n < 0) readFailed(db, sql);
    return n;
}

}  // namespace

ConnectionPool<SqliteStore::Reader>::Lease SqliteStore::reader() {
    auto r = readers_.acquire();
    if (!r) readFailed(nullptr, "a read");
    return r;
}

std::int64_t SqliteStore::readRowCount(const CounterKey& key) {
    auto r = reader();
    Use q(r->countRows);
    if (q.bind(key).step() != SQLITE_ROW) readFailed(r->db.get(), "a counter lookup");
    return q.integer(0);
}

std::vector<CounterTotal> SqliteStore::counterTotals() {
    std::vector<CounterTotal> out;
    auto r = reader();
    Use q(r->totals);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        CounterTotal t;
        t.key = {q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)};
        t.name = q.text(5);
        t.total = q.integer(6);
        out.push_back(std::move(t));
    }
    finished(rc, r->db.get(), "reading the counters");
    return out;
}

std::int64_t SqliteStore::tapCount() {
    return countOf(reader()->db.get(), "SELECT COUNT(*) FROM taps");
}

std::int64_t SqliteStore::feedbackCount() {
    return countOf(reader()->db.get(), "SELECT COUNT(*) FROM feedback");
}

std::int64_t SqliteStore::playerCount() {
    return countOf(reader()->db.get(), "SELECT COUNT(*) FROM players");
}

std::vector<std::pair<std::string, std::int64_t>> SqliteStore::tapsByKeyword() {
    std::vector<std::pair<std::string, std::int64_t>> out;
    auto r = reader();
    Use q(r->tapsByKeyword);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) out.emplace_back(q.text(0), q.integer(1));
    finished(rc, r->db.get(), "reading the taps");
    return out;
}

std::optional<Player> SqliteStore::findPlayer(const std::string& id) {
    auto r = reader();
    Use q(r->findPlayer);
    const int rc = q.bind(id).step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) readFailed(r->db.get(), "a player lookup");
    return Player{q.text(0), q.text(1), q.text(2), q.blob(3), q.optInteger(4)};
}

std::vector<RankedPlayer> SqliteStore::top(int limit) {
    std::vector<RankedPlayer> out;
    auto r = reader();
    Use q(r->top);
    q.bind(static_cast<std::int64_t>(limit));
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        RankedPlayer p{0, q.text(0), q.text(1), q.integer(2)};
        // Equal scores share a rank; the next score ranks after all of them.
        p.rank = (!out.empty() && out.back().score == p.score)
                     ? out.back().rank
                     : static_cast<std::int64_t>(out.size()) + 1;
        out.push_back(std::move(p));
    }
    finished(rc, r->db.get(), "reading the top list");
    return out;
}

std::optional<RankedPlayer> SqliteStore::rankOf(const std::string& id) {
    auto r = reader();
    RankedPlayer p;
    {
        Use q(r->findPlayer);
        const int rc = q.bind(id).step();
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) readFailed(r->db.get(), "a player lookup");
        if (q.isNull(4)) return std::nullopt;
        p.id = q.text(0);
        p.name = q.text(2);
        p.score = q.integer(4);
    }
    Use h(r->rank);
    for (std::int64_t bound : rankBounds(p.score)) h.bind(bound);
    if (h.step() != SQLITE_ROW) readFailed(r->db.get(), "a rank");
    p.rank = h.integer(0) + 1;
    return p;
}

std::int64_t SqliteStore::countedRank(std::int64_t score) {
    auto r = reader();
    Use h(r->higher);
    if (h.bind(score).step() != SQLITE_ROW) readFailed(r->db.get(), "a rank");
    return h.integer(0) + 1;
}

// Hands counters, taps, feedback and players to the sink in that order. A false from the sink or a
// failed read stops it at once with false, by which time the sink may already hold part of the
// data.
bool SqliteStore::exportTo(DumpSink& sink) {
    auto r = readers_.acquire();
    if (!r) return false;
    sqlite3* db = r->db.get();
    // One read transaction: every table as of the same moment.
    if (!exec(db, "BEGIN", nullptr)) return false;
    // Ends the transaction on every way out. It is declared after r, so the transaction is closed
    // before the connection is given up, and the statements below are reset before that.
    struct End {
        sqlite3* db;
        ~End() { exec(db, "COMMIT", nullptr); }
    } end{db};
    // Runs a query that only the export needs and passes each row to the callback. Only
    // SQLITE_DONE counts as a full read; any other code that ends the loop is an error and gives
    // false.
    auto each = [&](const char* sql, auto&& row) {
        StmtPtr s;
        std::string error;
        if (!prepare(db, s, sql, &error)) {
            spdlog::error("store: {}", error);
            return false;
        }
        Use q(s);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW)
            if (!row(q)) return false;
        return rc == SQLITE_DONE;
    };
    {
        Use q(r->totals);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            const CounterTotal t{
                {q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)}, q.text(5), q.integer(6)};
            if (!sink.counter(t)) return false;
        }
        if (rc != SQLITE_DONE) return false;
    }
    return each("SELECT keyword, game_name, device_type, organization, at FROM taps ORDER BY id",
                [&](Use& q) {
                    // The fields of Tap are not in the order of the select list: organization,
                    // column 3, comes before the optional device type, column 2.
                    return sink.tap(StoredTap{Tap{q.text(0), q.text(1), q.text(3), q.optInteger(2)},
                                              q.text(4)});
                }) &&
           each("SELECT email, subject, message, game_name, at FROM feedback ORDER BY id",
                [&](Use& q) {
                    return sink.feedback(StoredFeedback{
                        Feedback{q.text(0), q.text(1), q.text(2), q.text(3)}, q.text(4)});
                }) &&
           each(
               "SELECT id, device_id, name, secret_hash, best, best_at, created_at FROM players "
               "ORDER BY best_seq IS NULL, best_seq, id",
               [&](Use& q) {
                   // best_seq IS NULL sorts as 0 before 1, so players with a score come first, in
                   // the order they reached it, and the others follow by id. best_seq itself is
                   // not handed over; the order of the calls is what carries it.
                   return sink.player(StoredPlayer{
                       Player{q.text(0), q.text(1), q.text(2), q.blob(3), q.optInteger(4)},
                       q.optInteger(5), q.text(6)});
               });
}

// SQLite answers a sound database with the single row "ok" and otherwise with rows describing
// problems, so the first row decides. A check that cannot be run gives false as well.
bool SqliteStore::integrityOk() {
    auto r = readers_.acquire();
    if (!r) return false;
    StmtPtr s;
    if (!prepare(r->db.get(), s, "PRAGMA integrity_check", nullptr)) return false;
    Use q(s);
    return q.step() == SQLITE_ROW && q.text(0) == "ok";
}

}  // namespace mirel::server
