// The server's SQLite database: usage counters, catalogue taps, feedback and the games service's
// players. One connection in WAL mode behind a mutex; every statement is prepared once and takes
// its values as bound parameters. Each write is one transaction. Relies on SQLite 3.35+ (UPSERT).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirel::server {

// The row a counter belongs to: one per product, date, version, os and location.
struct CounterKey {
    std::string product, sdate, version, os, location;
};

using CounterAdds = std::vector<std::pair<std::string, std::int64_t>>;  // name, amount

struct CounterTotal {
    CounterKey key;
    std::string name;
    std::int64_t total = 0;
};

struct Tap {
    std::string keyword, gameName, organization;
    std::optional<std::int64_t> deviceType;
};

struct Feedback {
    std::string email, subject, message, gameName;
};

struct Player {
    std::string id, deviceId, name;
    std::string secretHash;            // SHA-256 of the secret, 32 raw bytes
    std::optional<std::int64_t> best;  // none until the first score report
};

struct RankedPlayer {
    std::int64_t rank = 0;  // 1 + the number of players with a strictly higher best score
    std::string id, name;
    std::int64_t score = 0;
};

class Store {
  public:
    // Opens (creating unless mustExist) the database, switches it to WAL and creates the tables.
    // Empty with the reason in *error on failure.
    static std::unique_ptr<Store> open(const std::filesystem::path& file, std::string* error,
                                       bool mustExist = false);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Number of rows stored for the key: 0 or 1. Empty on a database failure (logged).
    std::optional<std::int64_t> countRows(const CounterKey& key);
    // Creates the key's row if absent and adds every amount to its counter, all or nothing.
    bool addCounters(const CounterKey& key, const CounterAdds& adds);
    std::vector<CounterTotal> counterTotals();  // by date, version, os, location, counter name

    bool addTap(const Tap& tap);
    bool addFeedback(const Feedback& feedback);
    std::int64_t tapCount();
    std::int64_t feedbackCount();
    std::vector<std::pair<std::string, std::int64_t>> tapsByKeyword();  // most tapped first

    bool createPlayer(const Player& player);
    std::optional<Player> findPlayer(const std::string& id);
    bool renamePlayer(const std::string& id, const std::string& name);
    // Keeps the higher of the stored best and score; the best afterwards, empty on failure.
    std::optional<std::int64_t> reportScore(const std::string& id, std::int64_t score);
    std::vector<RankedPlayer> top(int limit);
    std::optional<RankedPlayer> rankOf(const std::string& id);  // none without a score
    std::int64_t playerCount();

  private:
    struct Statements;
    explicit Store(sqlite3* db);
    bool prepare(std::string* error);
    std::int64_t scalar(const char* sql);

    struct Close {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::mutex mutex_;
    std::unique_ptr<sqlite3, Close> db_;  // declared first: closed after the statements
    std::unique_ptr<Statements> st_;
};

}  // namespace mirel::server
