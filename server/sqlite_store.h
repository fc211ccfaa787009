// The SQLite store: one database file in WAL mode, one write connection (the batch writer's) and
// a pool of read connections, which WAL lets read while the writer commits; checkpoints run on a
// connection and thread of their own, off the commits' way, and keep the WAL small.
// synchronous=NORMAL: a committed transaction is in the WAL file before any of its writes is
// answered, so it survives the server being killed; only a power cut or an operating-system crash
// can take the last ones before a checkpoint (docs/server.md). Relies on SQLite 3.33+ (UPSERT, and
// window functions with UPDATE ... FROM for bringing older files up to date).
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "server/connection_pool.h"
#include "server/store.h"
#include "server/store_dump.h"

namespace mirel::server {

class SqliteStore final : public Store {
public:
    // The WAL's length at most, in pages, give or take what one commit adds, even when the disk
    // cannot keep up: checkpoints run on a thread of their own and keep it near a quarter of
    // this; past it the writer copies the rest itself between two commits.
    static constexpr int kWalMaxPages = 8192;  // 32 MiB with 4 KiB pages

    static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file, std::string* error,
                                             const StoreOptions& options = {});
    ~SqliteStore() override;

    std::vector<CounterTotal> counterTotals() override;
    std::int64_t tapCount() override;
    std::int64_t feedbackCount() override;
    std::int64_t playerCount() override;
    std::vector<std::pair<std::string, std::int64_t>> tapsByKeyword() override;
    std::optional<Player> findPlayer(const std::string& id) override;
    std::vector<RankedPlayer> top(int limit) override;
    std::optional<RankedPlayer> rankOf(const std::string& id) override;
    std::int64_t countedRank(std::int64_t score) override;
    bool readsByKeyNeverWait() const override { return true; }

    // A random id given to the file when it was first opened; migrate records it so that one
    // file is never moved into the same database twice.
    std::string storeId() const { return storeId_; }
    // Every row, for migrate; false when the sink stopped or a read failed.
    bool exportTo(DumpSink& sink);
    bool integrityOk();  // PRAGMA integrity_check says "ok"

    // WAL pages copied into the database file so far by the checkpoints of the checkpointer's
    // thread and by those of the writer (which should be left only the last few pages each
    // time the WAL starts over).
    struct WalCopies {
        std::atomic<std::int64_t> byThread{0}, byWriter{0}, byWriterTimes{0};
    };
    const WalCopies& walCopies() const { return *walCopies_; }

    struct Reader;

protected:
    std::int64_t readRowCount(const CounterKey& key) override;

private:
    SqliteStore(std::filesystem::path file, std::size_t readers);
    std::unique_ptr<Reader> openReader();
    ConnectionPool<Reader>::Lease reader();  // throws StoreUnavailable when none can be had

    std::filesystem::path file_;
    std::string storeId_;
    std::shared_ptr<WalCopies> walCopies_ = std::make_shared<WalCopies>();
    ConnectionPool<Reader> readers_;
};

}  // namespace mirel::server
