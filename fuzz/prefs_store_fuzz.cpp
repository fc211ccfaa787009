// Fuzz target: a preference store file written by something else. The first byte picks the
// table's shape (the documented one, one without its primary key or checks, other columns, no
// table); the rest is rows of key, kind and value, each typed by a byte (integer, real, text,
// blob or null). The store must open it or refuse it, read what it can, and save.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/core/prefs_store.h"

using namespace platform;

namespace {

std::filesystem::path gFile;

const char* const kShapes[] = {
    // The documented shape (docs/prefs.md).
    ("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
     " kind TEXT NOT NULL CHECK (kind IN ('int', 'text')), value NOT NULL)"),
    "CREATE TABLE prefs (key, kind, value)",
    "CREATE TABLE prefs (key PRIMARY KEY, kind, value)",
    "CREATE TABLE prefs (key TEXT PRIMARY KEY, value)",
    "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind TEXT, value, extra NOT NULL DEFAULT 0)",
    "CREATE TABLE prefs (key INTEGER PRIMARY KEY, kind TEXT, value)",
    "CREATE VIEW prefs AS SELECT 'k' AS key, 'int' AS kind, 1 AS value",
    "CREATE TABLE other (x)",
};

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    std::string bytes(size_t len) {
        len = std::min(len, n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

void bindValue(sqlite3_stmt* st, int column, Reader& in) {
    const uint8_t type = in.byte() % 5;
    const std::string raw = in.bytes(in.byte() % 16);
    uint64_t bits = 0;
    for (unsigned char c : raw) bits = bits * 131 + c;
    const int64_t number = int64_t(bits);
    switch (type) {
        case 0:
            sqlite3_bind_int64(st, column, number);
            break;
        case 1:
            sqlite3_bind_double(st, column, double(number) / 7.0);
            break;
        case 2:
            sqlite3_bind_text(st, column, raw.data(), int(raw.size()), SQLITE_TRANSIENT);
            break;
        case 3:
            sqlite3_bind_blob(st, column, raw.data(), int(raw.size()), SQLITE_TRANSIENT);
            break;
        default:
            sqlite3_bind_null(st, column);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogLevel(LogLevel::Error);
    const std::filesystem::path dir =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    gFile = dir / ("mirel-prefs-fuzz-" + std::to_string(::getpid()) + ".db");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(gFile.string() + suffix);
    const uint8_t shape = in.byte() % (sizeof kShapes / sizeof kShapes[0]);
    {
        sqlite3* raw = nullptr;
        sqlite3_open(gFile.c_str(), &raw);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        sqlite3_exec(raw, kShapes[shape], nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        // A shape without the three columns takes no rows; the prepare fails and the file stays.
        if (sqlite3_prepare_v2(
                raw, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1,
                &insert, nullptr) == SQLITE_OK) {
            for (int row = 0; row < 32 && in.n > 0; ++row) {
                sqlite3_reset(insert);
                for (int column = 1; column <= 3; ++column) bindValue(insert, column, in);
                sqlite3_step(insert);
            }
        }
        sqlite3_finalize(insert);
    }
    PrefsStore store;
    store.open(gFile);
    for (const PrefsStore::Entry& e : store.list()) {
        (void)store.getInt(e.key);
        (void)store.getInt64(e.key);
        (void)store.getString(e.key);
        (void)e.valueText();
    }
    store.setInt("fuzzed", 1);
    store.setString("fuzzedText", "x");
    store.deleteKey("k");
    if (!store.save())
        __builtin_trap();  // a store that opened (or refused the file) can always save
    store.close();
    return 0;
}
