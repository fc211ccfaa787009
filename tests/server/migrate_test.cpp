// Moving a SQLite file into PostgreSQL, and opening a file of the previous schema: counters add
// to what the database holds, taps, feedback and players arrive with their times, secrets and
// order of best scores; a second move of the same file is refused; the program's `migrate`
// says what it moved.
#include <signal.h>
#include <sqlite3.h>

#include <map>

#include "server/migrate.h"
#include "server/secrets.h"
#include "server/sqlite_store.h"
#include "server_fixture.h"

namespace mirel::server::testing {
namespace {

const CounterKey kRow{"mirel-card-game", "2024-09-01", "1.0.0", "Android", "Porto"};

std::int64_t dau(Store& store) {
    for (const auto& t : store.counterTotals())
        if (t.key == kRow && t.name == "dau") return t.total;
    return 0;
}

std::vector<std::string> topNames(Store& store) {
    std::vector<std::string> out;
    for (const auto& p : store.top(100)) out.push_back(p.name);
    return out;
}

TEST(Migrate, MovesEverythingOnceIntoPostgres) {
    const fs::path dir = scratchDir("migrate");
    const fs::path file = dir / "old.db";
    std::string why, error;
    const std::string url = scratchDatabase(StoreKind::PostgreSQL, dir, &why);
    ASSERT_FALSE(url.empty()) << why;
    {
        auto pg = Store::open(url, &error);
        ASSERT_TRUE(pg) << error;
        ASSERT_TRUE(pg->addCounters(kRow, {{"dau", 10}}));
        ASSERT_TRUE(pg->createPlayer(Player{"p-here", "d0", "Here", sha256("s0"), {}}));
        ASSERT_EQ(pg->reportScore("p-here", 300), 300);
    }
    {
        auto sq = SqliteStore::open(file, &error);
        ASSERT_TRUE(sq) << error;
        ASSERT_TRUE(sq->addCounters(kRow, {{"dau", 5}, {"signup", 2}}));
        ASSERT_TRUE(sq->addCounters({"mirel-card-game", "2024-09-02", "1.0.0", "iOS", "Rome"}, {}));
        ASSERT_TRUE(sq->addTap(Tap{"alpha", "mirel", "vk", 11}));
        ASSERT_TRUE(sq->addFeedback(Feedback{"a@b.example", "Hi", "Lovely", "mirel"}));
        // Reached 300 in the order Cid, Ann; Bob has no score.
        for (const char* id : {"p-ann", "p-bob", "p-cid"})
            ASSERT_TRUE(
                sq->createPlayer(Player{id, "d", std::string(id).substr(2), sha256(id), {}}));
        ASSERT_EQ(sq->reportScore("p-cid", 300), 300);
        ASSERT_EQ(sq->reportScore("p-ann", 300), 300);
        ASSERT_TRUE(sq->createPlayer(Player{"p-dee", "d", "dee", sha256("p-dee"), {}}));
        ASSERT_EQ(sq->reportScore("p-dee", 400), 400);
    }

    MigrationCounts n;
    ASSERT_TRUE(migrateToPostgres(file, url, &n, &error)) << error;
    EXPECT_EQ(n.counters, 2);
    EXPECT_EQ(n.taps, 1);
    EXPECT_EQ(n.feedback, 1);
    EXPECT_EQ(n.players, 4);
    EXPECT_EQ(n.playersKept, 0);

    auto pg = Store::open(url, &error);
    ASSERT_TRUE(pg) << error;
    std::map<std::string, std::int64_t> totals;
    for (const auto& t : pg->counterTotals())
        totals[t.key.sdate + "|" + t.key.location + "|" + t.name] = t.total;
    const std::map<std::string, std::int64_t> expected = {
        {"2024-09-01|Porto|dau", 15}, {"2024-09-01|Porto|signup", 2}, {"2024-09-02|Rome|", 0}};
    EXPECT_EQ(totals, expected);
    EXPECT_EQ(pg->tapsByKeyword(),
              (std::vector<std::pair<std::string, std::int64_t>>{{"alpha", 1}}));
    EXPECT_EQ(pg->feedbackCount(), 1);
    EXPECT_EQ(pg->playerCount(), 5);
    // The moved players are counted for the rank beside those already here.
    EXPECT_EQ(pg->rankOf("p-dee")->rank, 1);
    EXPECT_EQ(pg->rankOf("p-here")->rank, 2);
    EXPECT_EQ(pg->rankOf("p-ann")->rank, 2);
    // Those already here keep their place among equal scores; the moved ones follow in theirs.
    EXPECT_EQ(topNames(*pg), (std::vector<std::string>{"dee", "Here", "cid", "ann"}));
    EXPECT_EQ(pg->findPlayer("p-ann")->secretHash, sha256("p-ann"));  // its secret still works

    MigrationCounts again;
    EXPECT_FALSE(migrateToPostgres(file, url, &again, &error));
    EXPECT_NE(error.find("before"), std::string::npos) << error;
    EXPECT_EQ(pg->counterTotals().size(), 3u);
    EXPECT_EQ(pg->feedbackCount(), 1);

    // The program's own command, on another file.
    const fs::path other = dir / "other.db";
    ASSERT_TRUE(SqliteStore::open(other, &error)->addCounters(kRow, {{"dau", 1}}));
    int code = 0;
    std::string out;
    {
        const std::string cmd = std::string(MIREL_SERVER_BINARY) + " migrate --from " +
                                other.string() + " --to " + url + " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        code = p ? WEXITSTATUS(::pclose(p)) : -1;
    }
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Moved 1 counters, 0 taps, 0 feedback messages and 0 players"),
              std::string::npos)
        << out;
    EXPECT_EQ(dau(*pg), 16);
    fs::remove_all(dir);
}

// A file the previous version wrote ranked equal scores by the millisecond they were reached;
// opened now, it keeps that order in the insertion sequence that replaces it.
TEST(Migrate, AnOlderFileIsBroughtUpToDateKeepingTheOrderOfTies) {
    const fs::path dir = scratchDir("old-schema");
    const fs::path file = dir / "v1.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const char* v1 = R"sql(
CREATE TABLE counter_rows(id INTEGER PRIMARY KEY, product TEXT NOT NULL, sdate TEXT NOT NULL,
  version TEXT NOT NULL, os TEXT NOT NULL, location TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  UNIQUE(product, sdate, version, os, location));
CREATE TABLE counter_values(row_id INTEGER NOT NULL REFERENCES counter_rows(id), name TEXT NOT NULL,
  n INTEGER NOT NULL, PRIMARY KEY(row_id, name)) WITHOUT ROWID;
CREATE TABLE players(id TEXT PRIMARY KEY, device_id TEXT NOT NULL, name TEXT NOT NULL,
  secret_hash BLOB NOT NULL, best INTEGER, best_at INTEGER,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));
CREATE INDEX players_by_best ON players(best DESC, best_at, id) WHERE best IS NOT NULL;
INSERT INTO players(id, device_id, name, secret_hash, best, best_at) VALUES
  ('a', 'd', 'Late', x'00', 500, 3000), ('b', 'd', 'Early', x'00', 500, 1000),
  ('c', 'd', 'Top', x'00', 900, 5000), ('d', 'd', 'None', x'00', NULL, NULL);
INSERT INTO counter_rows(product, sdate, version, os, location) VALUES ('p', 'd', 'v', 'o', 'l');
INSERT INTO counter_values VALUES (1, 'dau', 7);
)sql";
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::string error;
    auto store = SqliteStore::open(file, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(topNames(*store), (std::vector<std::string>{"Top", "Early", "Late"}));
    ASSERT_TRUE(store->createPlayer(Player{"e", "d", "Newcomer", "h", {}}));
    ASSERT_EQ(store->reportScore("e", 500), 500);  // reached after the others
    EXPECT_EQ(topNames(*store), (std::vector<std::string>{"Top", "Early", "Late", "Newcomer"}));
    // The older file's bests are counted for the rank when it is opened.
    for (const auto& [id, rank] :
         std::vector<std::pair<std::string, std::int64_t>>{{"c", 1}, {"a", 2}, {"b", 2}, {"e", 2}})
        EXPECT_EQ(store->rankOf(id)->rank, rank) << id;
    EXPECT_FALSE(store->rankOf("d"));
    EXPECT_EQ(store->counterTotals().at(0).total, 7);
    EXPECT_TRUE(store->integrityOk());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mirel::server::testing
