// The PostgreSQL store, for several mirel-server processes sharing one database behind a load
// balancer: the same tables as the SQLite file, created or brought up to date at start under an
// advisory lock (so servers starting together do not race), one write connection per server (the
// batch writer's) and a pool of read connections. Counters stay exact across servers because
// every addition is an atomic UPSERT inside a committed transaction. Relies on libpq.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/connection_pool.h"
#include "server/store.h"

namespace mirel::server {

class SqliteStore;

// What migrate moved.
struct MigrationCounts {
    std::int64_t counters = 0, taps = 0, feedback = 0, players = 0, playersKept = 0;
    std::int64_t textsMended = 0;  // texts PostgreSQL cannot hold as they were (U+FFFD put in)
};

// The URL with any password replaced by "***", for logs and messages.
std::string redactUrl(std::string_view url);

class PgStore final : public Store {
public:
    static constexpr std::size_t kMaxReadConnections = 32;

    static std::unique_ptr<PgStore> open(const std::string& url, std::string* error,
                                         const StoreOptions& options = {});
    ~PgStore() override;

    std::vector<CounterTotal> counterTotals() override;
    std::int64_t tapCount() override;
    std::int64_t feedbackCount() override;
    std::int64_t playerCount() override;
    std::vector<std::pair<std::string, std::int64_t>> tapsByKeyword() override;
    std::optional<Player> findPlayer(const std::string& id) override;
    std::vector<RankedPlayer> top(int limit) override;
    std::optional<RankedPlayer> rankOf(const std::string& id) override;
    std::int64_t countedRank(std::int64_t score) override;

    // Adds everything in the SQLite store to this database in one transaction: counters add to
    // the totals here, taps and feedback are appended, players are added (one whose id exists
    // here already is kept as it is, and counted in playersKept). Refused when this file was
    // moved into this database before.
    bool importFrom(SqliteStore& source, MigrationCounts* counts, std::string* error);

    class Connection;

protected:
    std::int64_t readRowCount(const CounterKey& key) override;

private:
    explicit PgStore(std::string url, std::size_t readers);
    std::unique_ptr<Connection> openReader();
    // Runs f (false: it failed) on a read connection that still looks alive, and once more on a
    // fresh one when the connection was lost meanwhile; throws StoreUnavailable when that fails
    // too, or when the database refuses the read itself.
    void withReader(const std::function<bool(Connection&)>& f);
    ConnectionPool<Connection>::Lease liveReader();  // an idle one that looks alive, or a new one

    std::string url_;
    ConnectionPool<Connection> readers_;
};

}  // namespace mirel::server
