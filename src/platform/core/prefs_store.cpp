// Preference store on SQLite in WAL mode with synchronous=FULL: a save is one transaction, so a
// killed process leaves the old or the new values of a whole save, and a save that returned
// survives a power cut too. Every statement binds its parameters.
#include "platform/core/prefs_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace platform {
namespace {

constexpr int kBusyTimeoutMs = 200;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return Statement(raw);
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text) return {};
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))};
}

const char* kindName(PrefsStore::Kind kind) {
    return kind == PrefsStore::Kind::Int ? "int" : "text";
}

// The store holds the games-service player secret, so only its owner may read it. A new file is
// created 0600 before SQLite opens it (SQLite gives the -wal and -shm files the database's own
// mode); files an older version left readable by others lose that access. Contents are never
// touched here, and a path that cannot be created is left to open() to report.
void makePrivate(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST) return;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path p = path;
        p += suffix;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) keepToOwner(p);
    }
}

// Empty when the file has no prefs table yet or one of the documented shape: the columns key,
// kind and value, with key the primary key; else what is wrong. Reads only.
std::string checkTableShape(sqlite3* db) {
    Statement type = prepare(db, "SELECT type FROM sqlite_master WHERE name = 'prefs'");
    if (!type) return sqlite3_errmsg(db);
    int rc = sqlite3_step(type.get());
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return sqlite3_errmsg(db);
    if (columnText(type.get(), 0) != "table")
        return "prefs is a " + columnText(type.get(), 0) + ", not a table";
    Statement info = prepare(db, "PRAGMA table_info(prefs)");
    if (!info) return sqlite3_errmsg(db);
    std::string columns, keyType;
    bool keyIsPrimary = false;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const std::string name = columnText(info.get(), 1);
        columns += (columns.empty() ? "" : ", ") + name;
        if (name == "key") {
            keyIsPrimary = sqlite3_column_int(info.get(), 5) == 1;
            keyType = columnText(info.get(), 2);
            for (char& c : keyType) c = char(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    if (columns != "key, kind, value")
        return "table prefs has the columns (" + columns + "), not (key, kind, value)";
    if (!keyIsPrimary) return "table prefs has no primary key on key";
    if (keyType == "INTEGER")
        return "table prefs keys by number (INTEGER PRIMARY KEY), not by name";
    return {};
}

// One row as an entry; nothing for a key that is not text, a kind other than int and text, or
// a value whose type is not the kind's (a file written by something else).
std::optional<PrefsStore::Entry> readRow(sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) return std::nullopt;
    PrefsStore::Entry entry;
    entry.key = columnText(row, 0);
    const std::string kind =
        sqlite3_column_type(row, 1) == SQLITE_TEXT ? columnText(row, 1) : std::string();
    const int valueType = sqlite3_column_type(row, 2);
    if (kind == "int" && valueType == SQLITE_INTEGER) {
        entry.kind = PrefsStore::Kind::Int;
        entry.intValue = sqlite3_column_int64(row, 2);
    } else if (kind == "text" && valueType == SQLITE_TEXT) {
        entry.kind = PrefsStore::Kind::Text;
        entry.textValue = columnText(row, 2);
    } else {
        return std::nullopt;
    }
    return entry;
}

}  // namespace

void PrefsStore::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

std::string PrefsStore::Entry::valueText() const {
    return kind == Kind::Int ? std::to_string(intValue) : textValue;
}

PrefsStore::PrefsStore() = default;
PrefsStore::~PrefsStore() = default;

void PrefsStore::close() {
    db_.reset();
    entries_.clear();
    staged_.clear();
    clearStaged_ = false;
    problem_.clear();
}

void PrefsStore::fallBackToMemory(const std::string& reason) {
    logWarn("prefs: cannot use {}: {}; running on defaults in memory (the file is left as it is)",
            path_.string(), reason);
    db_.reset();
    entries_.clear();
    problem_ = "cannot use " + path_.string() + ": " + reason;
}

bool PrefsStore::open(const std::filesystem::path& path, Durability durability) {
    close();
    path_ = path;
    durability_ = durability;
    makePrivate(path);
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(raw);  // sqlite hands back a handle even on failure; it must be closed
    if (rc != SQLITE_OK) {
        fallBackToMemory(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return false;
    }
    sqlite3* db = db_.get();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db, "main") == 1) {
        fallBackToMemory("file is read-only");
        return false;
    }

    // Check before anything that could write: a damaged file must stay byte for byte as it is.
    {
        Statement check = prepare(db, "PRAGMA quick_check");
        if (!check) {
            fallBackToMemory(sqlite3_errmsg(db));
            return false;
        }
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) {
            fallBackToMemory(sqlite3_errmsg(db));
            return false;
        }
        std::string verdict = columnText(check.get(), 0);
        if (verdict != "ok") {
            fallBackToMemory("integrity check failed: " + verdict);
            return false;
        }
    }

    // A table of another shape (a column missing, the key not its primary key) would refuse
    // every save; it is refused here, still before anything is written.
    if (std::string why = checkTableShape(db); !why.empty()) {
        fallBackToMemory(why);
        return false;
    }

    {
        Statement mode = prepare(db, "PRAGMA journal_mode=WAL");
        if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW || columnText(mode.get(), 0) != "wal") {
            fallBackToMemory(std::string("cannot switch to WAL mode: ") + sqlite3_errmsg(db));
            return false;
        }
    }
    if (!exec(db, "PRAGMA synchronous=FULL") ||
        !exec(db,
              "CREATE TABLE IF NOT EXISTS prefs ("
              " key TEXT PRIMARY KEY NOT NULL,"
              " kind TEXT NOT NULL CHECK (kind IN ('int', 'text')),"
              " value NOT NULL)")) {
        fallBackToMemory(sqlite3_errmsg(db));
        return false;
    }

    Statement select = prepare(db, "SELECT key, kind, value FROM prefs");
    if (!select) {
        fallBackToMemory(sqlite3_errmsg(db));
        return false;
    }
    size_t unreadable = 0;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        if (auto entry = readRow(select.get()))
            entries_[entry->key] = std::move(*entry);
        else
            ++unreadable;
    }
    if (rc != SQLITE_DONE) {
        fallBackToMemory(sqlite3_errmsg(db));
        return false;
    }
    if (unreadable > 0)
        logWarn("prefs: {}: {} rows have a kind or value of another type; they read as missing",
                path_.string(), unreadable);
    return true;
}

std::int64_t PrefsStore::getInt64(const std::string& key, std::int64_t def) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.kind != Kind::Int) return def;
    return it->second.intValue;
}

int PrefsStore::getInt(const std::string& key, int def) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.kind != Kind::Int) return def;
    std::int64_t v = it->second.intValue;
    if (v < INT_MIN || v > INT_MAX) return def;
    return static_cast<int>(v);
}

std::string PrefsStore::getString(const std::string& key, const std::string& def) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.kind != Kind::Text) return def;
    return it->second.textValue;
}

bool PrefsStore::hasKey(const std::string& key) const {
    return entries_.count(key) != 0;
}

void PrefsStore::setInt64(const std::string& key, std::int64_t value) {
    Entry entry{key, Kind::Int, value, {}};
    entries_[key] = entry;
    staged_[key] = std::move(entry);
}

void PrefsStore::setString(const std::string& key, const std::string& value) {
    Entry entry{key, Kind::Text, 0, value};
    entries_[key] = entry;
    staged_[key] = std::move(entry);
}

void PrefsStore::deleteKey(const std::string& key) {
    if (entries_.erase(key) == 0 && !clearStaged_ && !staged_.count(key)) return;
    staged_[key] = std::nullopt;
}

void PrefsStore::deleteAll() {
    entries_.clear();
    staged_.clear();
    clearStaged_ = true;
}

bool PrefsStore::save() {
    if (!db_ || durability_ == Durability::Scratch) {
        staged_.clear();
        clearStaged_ = false;
        return true;
    }
    if (!hasUnsavedChanges()) return true;
    sqlite3* db = db_.get();
    auto fail = [&](const char* step) {
        problem_ = fmt::format("cannot save {}: {}: {}", path_.string(), step, sqlite3_errmsg(db));
        logWarn("prefs: {}", problem_);
        exec(db, "ROLLBACK");
        return false;
    };
    if (!exec(db, "BEGIN IMMEDIATE")) return fail("begin");
    if (clearStaged_ && !exec(db, "DELETE FROM prefs")) return fail("delete all");

    Statement upsert = prepare(db,
                               "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT (key) DO UPDATE SET kind = ?2, value = ?3");
    if (!upsert) return fail("prepare");  // before another statement replaces the reason
    Statement remove = prepare(db, "DELETE FROM prefs WHERE key = ?1");
    if (!remove) return fail("prepare");
    for (const auto& [key, change] : staged_) {
        sqlite3_stmt* stmt = change ? upsert.get() : remove.get();
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (change) {
            sqlite3_bind_text(stmt, 2, kindName(change->kind), -1, SQLITE_STATIC);
            if (change->kind == Kind::Int) {
                sqlite3_bind_int64(stmt, 3, change->intValue);
            } else {
                sqlite3_bind_text(stmt, 3, change->textValue.data(),
                                  static_cast<int>(change->textValue.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) return fail("write");
    }
    upsert.reset();
    remove.reset();
    if (!exec(db, "COMMIT")) return fail("commit");
    staged_.clear();
    clearStaged_ = false;
    problem_.clear();
    return true;
}

std::vector<PrefsStore::Entry> PrefsStore::list() const {
    std::vector<Entry> out;
    out.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) out.push_back(entry);
    return out;
}

PrefsStore& prefs() {
    static PrefsStore shared;
    return shared;
}

}  // namespace platform
