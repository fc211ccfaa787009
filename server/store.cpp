// The server's SQLite database (see store.h). Counters are two tables: the rows of
// (product, date, version, os, location), whose number the lookup reports, and one value per
// counter name, added to with an UPSERT so that concurrent requests never lose a count.
#include "server/store.h"

#include <spdlog/spdlog.h>

#include <chrono>

namespace mirel::server {

namespace {

const char* kSchema = R"sql(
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
CREATE INDEX IF NOT EXISTS players_by_best ON players(best DESC, best_at, id) WHERE best IS NOT NULL;
)sql";

struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, Finalize>;

// A prepared statement in use: binds values by position, steps, and resets on scope exit so the
// next user starts clean.
class Use {
  public:
    explicit Use(const StmtPtr& s) : s_(s.get()) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use& bind(const std::string& v) {
        sqlite3_bind_text(s_, ++i_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& bind(std::int64_t v) {
        sqlite3_bind_int64(s_, ++i_, v);
        return *this;
    }
    Use& bind(const std::optional<std::int64_t>& v) {
        if (v) return bind(*v);
        sqlite3_bind_null(s_, ++i_);
        return *this;
    }
    Use& bindBlob(const std::string& v) {
        sqlite3_bind_blob(s_, ++i_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& bind(const CounterKey& k) {
        return bind(k.product).bind(k.sdate).bind(k.version).bind(k.os).bind(k.location);
    }
    int step() { return sqlite3_step(s_); }
    std::int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
    bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
    std::string text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col))) : "";
    }
    std::string blob(int col) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col))) : "";
    }

  private:
    sqlite3_stmt* s_;
    int i_ = 0;
};

std::int64_t nowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

struct Store::Statements {
    StmtPtr begin, commit, rollback;
    StmtPtr countRows, insertRow, rowId, addValue, totals;
    StmtPtr addTap, addFeedback, tapsByKeyword;
    StmtPtr createPlayer, findPlayer, renamePlayer, raiseBest, best, top, higher;
};

Store::Store(sqlite3* db) : db_(db) {}
Store::~Store() = default;

std::unique_ptr<Store> Store::open(const std::filesystem::path& file, std::string* error,
                                   bool mustExist) {
    std::error_code ec;
    if (mustExist && !std::filesystem::exists(file, ec)) {
        if (error) *error = "no database at " + file.string();
        return nullptr;
    }
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    std::unique_ptr<Store> store(new Store(raw));
    if (rc != SQLITE_OK) {
        if (error) *error = file.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return nullptr;
    }
    // Other processes (the report command) may hold the database for a moment.
    sqlite3_busy_timeout(raw, 5000);
    char* msg = nullptr;
    const std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                                          "PRAGMA foreign_keys=ON;") +
                              kSchema;
    if (sqlite3_exec(raw, setup.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        if (error) *error = file.string() + ": " + (msg ? msg : "cannot set up the tables");
        sqlite3_free(msg);
        return nullptr;
    }
    if (!store->prepare(error)) return nullptr;
    return store;
}

bool Store::prepare(std::string* error) {
    st_ = std::make_unique<Statements>();
    auto p = [&](StmtPtr& out, const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
            SQLITE_OK) {
            if (error) *error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(db_.get());
            return false;
        }
        out.reset(s);
        return true;
    };
    const char* keyWhere = "product = ? AND sdate = ? AND version = ? AND os = ? AND location = ?";
    return p(st_->begin, "BEGIN IMMEDIATE") && p(st_->commit, "COMMIT") &&
           p(st_->rollback, "ROLLBACK") &&
           p(st_->countRows, (std::string("SELECT COUNT(*) FROM counter_rows WHERE ") + keyWhere).c_str()) &&
           p(st_->insertRow,
             "INSERT INTO counter_rows(product, sdate, version, os, location) VALUES(?, ?, ?, ?, ?) "
             "ON CONFLICT DO NOTHING") &&
           p(st_->rowId, (std::string("SELECT id FROM counter_rows WHERE ") + keyWhere).c_str()) &&
           p(st_->addValue,
             "INSERT INTO counter_values(row_id, name, n) VALUES(?, ?, ?) "
             "ON CONFLICT(row_id, name) DO UPDATE SET n = n + excluded.n") &&
           p(st_->totals,
             "SELECT r.product, r.sdate, r.version, r.os, r.location, v.name, v.n "
             "FROM counter_rows r LEFT JOIN counter_values v ON v.row_id = r.id "
             "ORDER BY r.sdate, r.product, r.version, r.os, r.location, v.name") &&
           p(st_->addTap,
             "INSERT INTO taps(keyword, game_name, device_type, organization) VALUES(?, ?, ?, ?)") &&
           p(st_->addFeedback,
             "INSERT INTO feedback(email, subject, message, game_name) VALUES(?, ?, ?, ?)") &&
           p(st_->tapsByKeyword,
             "SELECT keyword, COUNT(*) AS n FROM taps GROUP BY keyword ORDER BY n DESC, keyword") &&
           p(st_->createPlayer,
             "INSERT INTO players(id, device_id, name, secret_hash) VALUES(?, ?, ?, ?)") &&
           p(st_->findPlayer,
             "SELECT id, device_id, name, secret_hash, best FROM players WHERE id = ?") &&
           p(st_->renamePlayer, "UPDATE players SET name = ? WHERE id = ?") &&
           p(st_->raiseBest,
             "UPDATE players SET best = ?, best_at = ? WHERE id = ? AND (best IS NULL OR best < ?)") &&
           p(st_->best, "SELECT best FROM players WHERE id = ?") &&
           p(st_->top,
             "SELECT id, name, best FROM players WHERE best IS NOT NULL "
             "ORDER BY best DESC, best_at, id LIMIT ?") &&
           p(st_->higher, "SELECT COUNT(*) FROM players WHERE best IS NOT NULL AND best > ?");
}

std::optional<std::int64_t> Store::countRows(const CounterKey& key) {
    std::lock_guard lock(mutex_);
    Use q(st_->countRows);
    q.bind(key);
    if (q.step() != SQLITE_ROW) {
        spdlog::error("store: counter lookup failed: {}", sqlite3_errmsg(db_.get()));
        return std::nullopt;
    }
    return q.integer(0);
}

bool Store::addCounters(const CounterKey& key, const CounterAdds& adds) {
    std::lock_guard lock(mutex_);
    if (Use(st_->begin).step() != SQLITE_DONE) {
        spdlog::error("store: cannot begin a transaction: {}", sqlite3_errmsg(db_.get()));
        return false;
    }
    auto fail = [&](const char* what) {
        spdlog::error("store: {}: {}", what, sqlite3_errmsg(db_.get()));
        Use(st_->rollback).step();
        return false;
    };
    {
        Use ins(st_->insertRow);
        if (ins.bind(key).step() != SQLITE_DONE) return fail("cannot create a counter row");
    }
    std::int64_t rowId = 0;
    {
        Use sel(st_->rowId);
        if (sel.bind(key).step() != SQLITE_ROW) return fail("cannot find the counter row");
        rowId = sel.integer(0);
    }
    for (const auto& [name, amount] : adds) {
        Use add(st_->addValue);
        if (add.bind(rowId).bind(name).bind(amount).step() != SQLITE_DONE)
            return fail("cannot add to a counter");
    }
    if (Use(st_->commit).step() != SQLITE_DONE) return fail("cannot commit the counters");
    return true;
}

std::vector<CounterTotal> Store::counterTotals() {
    std::lock_guard lock(mutex_);
    std::vector<CounterTotal> out;
    Use q(st_->totals);
    while (q.step() == SQLITE_ROW) {
        CounterTotal t;
        t.key = {q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)};
        t.name = q.text(5);  // empty for a row created without counters
        t.total = q.integer(6);
        out.push_back(std::move(t));
    }
    return out;
}

bool Store::addTap(const Tap& tap) {
    std::lock_guard lock(mutex_);
    Use q(st_->addTap);
    if (q.bind(tap.keyword).bind(tap.gameName).bind(tap.deviceType).bind(tap.organization).step() !=
        SQLITE_DONE) {
        spdlog::error("store: cannot store a tap: {}", sqlite3_errmsg(db_.get()));
        return false;
    }
    return true;
}

bool Store::addFeedback(const Feedback& f) {
    std::lock_guard lock(mutex_);
    Use q(st_->addFeedback);
    if (q.bind(f.email).bind(f.subject).bind(f.message).bind(f.gameName).step() != SQLITE_DONE) {
        spdlog::error("store: cannot store feedback: {}", sqlite3_errmsg(db_.get()));
        return false;
    }
    return true;
}

std::int64_t Store::scalar(const char* sql) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) return 0;
    StmtPtr s(raw);
    Use q(s);
    return q.step() == SQLITE_ROW ? q.integer(0) : 0;
}

std::int64_t Store::tapCount() { return scalar("SELECT COUNT(*) FROM taps"); }
std::int64_t Store::feedbackCount() { return scalar("SELECT COUNT(*) FROM feedback"); }
std::int64_t Store::playerCount() { return scalar("SELECT COUNT(*) FROM players"); }

std::vector<std::pair<std::string, std::int64_t>> Store::tapsByKeyword() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, std::int64_t>> out;
    Use q(st_->tapsByKeyword);
    while (q.step() == SQLITE_ROW) out.emplace_back(q.text(0), q.integer(1));
    return out;
}

bool Store::createPlayer(const Player& p) {
    std::lock_guard lock(mutex_);
    Use q(st_->createPlayer);
    if (q.bind(p.id).bind(p.deviceId).bind(p.name).bindBlob(p.secretHash).step() != SQLITE_DONE) {
        spdlog::error("store: cannot create a player: {}", sqlite3_errmsg(db_.get()));
        return false;
    }
    return true;
}

std::optional<Player> Store::findPlayer(const std::string& id) {
    std::lock_guard lock(mutex_);
    Use q(st_->findPlayer);
    if (q.bind(id).step() != SQLITE_ROW) return std::nullopt;
    Player p{q.text(0), q.text(1), q.text(2), q.blob(3), std::nullopt};
    if (!q.isNull(4)) p.best = q.integer(4);
    return p;
}

bool Store::renamePlayer(const std::string& id, const std::string& name) {
    std::lock_guard lock(mutex_);
    Use q(st_->renamePlayer);
    return q.bind(name).bind(id).step() == SQLITE_DONE;
}

std::optional<std::int64_t> Store::reportScore(const std::string& id, std::int64_t score) {
    std::lock_guard lock(mutex_);
    {
        Use up(st_->raiseBest);
        if (up.bind(score).bind(nowMillis()).bind(id).bind(score).step() != SQLITE_DONE) {
            spdlog::error("store: cannot record a score: {}", sqlite3_errmsg(db_.get()));
            return std::nullopt;
        }
    }
    Use q(st_->best);
    if (q.bind(id).step() != SQLITE_ROW || q.isNull(0)) return std::nullopt;
    return q.integer(0);
}

std::vector<RankedPlayer> Store::top(int limit) {
    std::lock_guard lock(mutex_);
    std::vector<RankedPlayer> out;
    Use q(st_->top);
    q.bind(static_cast<std::int64_t>(limit));
    while (q.step() == SQLITE_ROW) {
        RankedPlayer r{0, q.text(0), q.text(1), q.integer(2)};
        // Equal scores share a rank; the next score ranks after all of them.
        r.rank = (!out.empty() && out.back().score == r.score) ? out.back().rank
                                                                : static_cast<std::int64_t>(out.size()) + 1;
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<RankedPlayer> Store::rankOf(const std::string& id) {
    std::lock_guard lock(mutex_);
    RankedPlayer r;
    {
        Use q(st_->findPlayer);
        if (q.bind(id).step() != SQLITE_ROW || q.isNull(4)) return std::nullopt;
        r.id = q.text(0);
        r.name = q.text(2);
        r.score = q.integer(4);
    }
    Use h(st_->higher);
    if (h.bind(r.score).step() != SQLITE_ROW) return std::nullopt;
    r.rank = h.integer(0) + 1;
    return r;
}

}  // namespace mirel::server
