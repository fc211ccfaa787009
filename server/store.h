// The server's storage: usage counters, catalogue taps, feedback and the games service's
// players, in SQLite (one file, the default) or PostgreSQL (shared by several servers). Reads run
// on read connections of their own, from any thread; every write goes to one writer, which
// commits the writes queued meanwhile together in one transaction and only then reports each
// one done. Values are always bound parameters. A read the database cannot answer throws
// StoreUnavailable: it is never taken for an empty table or a player that does not exist.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace mirel::server {

// The row a counter belongs to: one per product, date, version, os and location.
struct CounterKey {
    std::string product, sdate, version, os, location;
    bool operator==(const CounterKey&) const = default;
    auto operator<=>(const CounterKey&) const = default;
};

// The key as one text: each field with its length in front, so no two keys can run together.
std::string counterKeyText(const CounterKey& key);

using CounterAdds = std::vector<std::pair<std::string, std::int64_t>>;  // name, amount

struct CounterTotal {
    CounterKey key;
    std::string name;  // empty for a row without counters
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

// The writes, as the writer queues them.
struct CounterWrite {
    CounterKey key;
    CounterAdds adds;
};
struct TapWrite {
    Tap tap;
};
struct FeedbackWrite {
    Feedback feedback;
};
struct PlayerCreate {
    Player player;
};
struct PlayerRename {
    std::string id, name;
};
struct ScoreReport {
    std::string id;
    std::int64_t score = 0;
};
using WriteOp =
    std::variant<CounterWrite, TapWrite, FeedbackWrite, PlayerCreate, PlayerRename, ScoreReport>;

struct WriteResult {
    bool ok = false;  // committed
    // Not committed because the database could not be reached (or kept failing in a way that
    // passes): certainly not done, so worth trying again later.
    bool unavailable = false;
    std::optional<std::int64_t> best;  // a score report: the player's best afterwards
};
using WriteDone = std::function<void(const WriteResult&)>;

class BatchWriter;
class TaskPool;

// A read the database could not answer, also on a fresh connection (logged where it failed).
class StoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct StoreOptions {
    bool mustExist = false;           // SQLite: refuse to create a missing file
    std::size_t readConnections = 8;  // the most read connections open at once
};

class Store {
public:
    // A PostgreSQL connection URL (postgresql://... or postgres://...) or a SQLite file. The
    // schema is created or brought up to date. Empty with the reason in *error on failure.
    static std::unique_ptr<Store> open(const std::string& db, std::string* error,
                                       const StoreOptions& options = {});
    static bool isPostgresUrl(std::string_view db);
    virtual ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Whether a read of a few rows by their key takes microseconds and never waits for the
    // writer or another process, so that an event loop may make it itself: a local SQLite file
    // in WAL mode, yes; a database over the network, no.
    virtual bool readsByKeyNeverWait() const { return false; }
    // Runs work on the store's read threads and returns at once: an event loop hands every
    // read over, so that it never waits for the database. Writes that work submits are answered
    // through the caller's AnswerQueue, as if the caller had submitted them.
    void runRead(std::function<void()> work);

    // Reads, from any thread. Each throws StoreUnavailable when the database cannot answer.
    // 0 or 1. Rows are never deleted, so a row once seen is remembered and asked for no more.
    std::int64_t countRows(const CounterKey& key);
    // 1 when the row is known to exist, from memory; none when the database has to be asked.
    std::optional<std::int64_t> knownRowCount(const CounterKey& key);
    virtual std::vector<CounterTotal>
    counterTotals() = 0;  // by date, product, version, os, location, name
    virtual std::int64_t tapCount() = 0;
    virtual std::int64_t feedbackCount() = 0;
    virtual std::int64_t playerCount() = 0;
    virtual std::vector<std::pair<std::string, std::int64_t>> tapsByKeyword() = 0;  // most first
    virtual std::optional<Player> findPlayer(const std::string& id) = 0;  // none: no such player
    // Best scores first; equal scores in the order they were reached.
    virtual std::vector<RankedPlayer> top(int limit) = 0;
    // None without a score. The rank is counted on the score counts that every score report
    // keeps up to date (score_counts): a few index lookups, however many players there are.
    virtual std::optional<RankedPlayer> rankOf(const std::string& id) = 0;
    // The same rank counted over the players themselves (a scan of every higher score), for
    // checking the score counts.
    virtual std::int64_t countedRank(std::int64_t score) = 0;

    // Queues a write; done is called after its transaction committed or failed, on the thread
    // that committed it, or on the calling thread's AnswerQueue when it has one (an event
    // loop). A counter write creates the key's row if absent and adds every amount, all or
    // nothing; a score report keeps the higher of the stored best and the score.
    void write(WriteOp op, WriteDone done);
    WriteResult writeAndWait(WriteOp op);
    bool addCounters(const CounterKey& key, const CounterAdds& adds);
    bool addTap(const Tap& tap);
    bool addFeedback(const Feedback& feedback);
    bool createPlayer(const Player& player);
    bool renamePlayer(const std::string& id, const std::string& name);
    std::optional<std::int64_t> reportScore(const std::string& id, std::int64_t score);

    // Finishes the queued reads and writes and stops the store's threads; later writes fail at
    // once, later reads run on the calling thread.
    void closeWriter();

protected:
    Store();
    // The writer, and readThreads threads for runRead.
    void startWriter(std::unique_ptr<BatchWriter> writer, std::size_t readThreads);
    virtual std::int64_t readRowCount(const CounterKey& key) = 0;

private:
    std::unique_ptr<TaskPool> reads_;
    std::unique_ptr<BatchWriter> writer_;
    std::shared_mutex knownMutex_;
    std::unordered_set<std::string> knownRows_;  // keys whose row exists
};

}  // namespace mirel::server
