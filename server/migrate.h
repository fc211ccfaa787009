// `mirel-server migrate --from FILE --to URL`: moves what a SQLite file holds into a PostgreSQL
// database, in one transaction, so a maker can go from one server to several. Relies on the
// two stores; the file is never changed beyond being brought up to the current schema.
#pragma once

#include <filesystem>
#include <string>

#include "server/pg_store.h"

namespace mirel::server {

// False with the reason in *error; nothing is moved then.
bool migrateToPostgres(const std::filesystem::path& from, const std::string& to,
                       MigrationCounts* counts, std::string* error);

}  // namespace mirel::server
