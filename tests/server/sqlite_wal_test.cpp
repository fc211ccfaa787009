// The SQLite store's WAL under a steady stream of commits: checkpoints run beside the writer, and
// the WAL still starts over, well before the bound at which the writer would copy it itself,
// and the writer copies only what the checkpointer's thread left, every commit readable.
#include <gtest/gtest.h>

#include "server/sqlite_store.h"
#include "server_fixture.h"

namespace mirel::server::testing {
namespace {

TEST(SqliteWal, StaysBoundedUnderASteadyStreamOfCommits) {
    const fs::path dir = scratchDir("wal");
    const fs::path db = dir / "server.db";
    std::string error;
    auto store = SqliteStore::open(db, &error);
    ASSERT_TRUE(store) << error;
    // Each write is a transaction of its own, one WAL page or more: without checkpoints the WAL
    // would pass its bound by a quarter, and without its starting over, half of it.
    const int commits = SqliteStore::kWalMaxPages * 5 / 4;
    const CounterKey key{"mirel-card-game", "2024-08-01", "1.0.0", "Android", "Others"};
    for (int i = 0; i < commits; ++i) ASSERT_TRUE(store->addCounters(key, {{"dau", 1}})) << i;

    const auto walBytes = fs::file_size(fs::path(db.string() + "-wal"));
    const std::uintmax_t frame = 24 + 4096;  // a frame's header and a page
    EXPECT_LE(walBytes, 32 + SqliteStore::kWalMaxPages / 2 * frame);
    // The checkpointer's thread copied the WAL; the writer, only the last few pages each time.
    const auto& copies = store->walCopies();
    EXPECT_GT(copies.byWriterTimes.load(), 0);
    EXPECT_GT(copies.byThread.load(), 0);
    EXPECT_LE(copies.byWriter.load(), copies.byThread.load() / 4)
        << copies.byWriter.load() << " pages by the writer in " << copies.byWriterTimes.load()
        << " checkpoints, " << copies.byThread.load() << " by the thread";
    std::int64_t dau = 0;
    for (const auto& t : store->counterTotals())
        if (t.name == "dau") dau = t.total;
    EXPECT_EQ(dau, commits);
    EXPECT_TRUE(store->integrityOk());
    store.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mirel::server::testing
