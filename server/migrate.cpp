// Moving a SQLite file into PostgreSQL (see migrate.h).
#include "server/migrate.h"

#include "server/sqlite_store.h"

namespace mirel::server {

// Refuses a bad target URL before opening anything, then opens the SQLite source, which must
// already exist, and then the PostgreSQL target. The copying is left to importFrom, and the first
// step that fails returns false.
bool migrateToPostgres(const std::filesystem::path& from, const std::string& to,
                       MigrationCounts* counts, std::string* error) {
    if (!Store::isPostgresUrl(to)) {
        if (error) *error = "--to must be a postgresql:// URL";
        return false;
    }
    StoreOptions o;
    o.mustExist = true;
    o.readConnections = 1;
    auto source = SqliteStore::open(from, error, o);
    if (!source) return false;
    auto target = PgStore::open(to, error, StoreOptions{false, 1});
    if (!target) return false;
    return target->importFrom(*source, counts, error);
}

}  // namespace mirel::server
