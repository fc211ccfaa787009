// Key-value preferences (settings, progress flags, the player's name) kept in one SQLite table.
// Reads come from an in-memory mirror; writes are staged there and reach the disk only in
// save(), one transaction per save. A broken or unwritable file is never touched: the store then
// runs in memory on defaults. Main thread only. Relies on SQLite3; format in docs/prefs.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

class PrefsStore {
  public:
    enum class Kind { Int, Text };
    struct Entry {
        std::string key;
        Kind kind = Kind::Int;
        std::int64_t intValue = 0;      // when kind == Int
        std::string textValue;          // when kind == Text
        std::string valueText() const;  // the value as shown by `mirel prefs list`
    };

    PrefsStore();
    ~PrefsStore();  // closes without saving: only save() writes
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // What a save does. Synced: the changes reach the disk before it returns (they survive a
    // power cut). Scratch: for a store in a folder thrown away when the run ends (a
    // simulation's own): the changes are kept for the run's reads and never written, since
    // nothing reads the file after the run and a write at every save would only cost time.
    enum class Durability { Synced, Scratch };

    // Opens (creating if needed) the file and loads every entry. On failure logs the file and
    // the reason once, keeps the file as it is and runs in memory on defaults; returns false.
    bool open(const std::filesystem::path& path, Durability durability = Durability::Synced);
    void close();  // drops unsaved changes and returns to an empty memory store
    bool isPersistent() const { return db_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

    // Values are 32-bit like the engine's; a key stored with the other kind, or an integer
    // outside the 32-bit range, reads as the default.
    int getInt(const std::string& key, int def = 0) const;
    void setInt(const std::string& key, int value) { setInt64(key, value); }
    std::int64_t getInt64(const std::string& key, std::int64_t def = 0) const;
    void setInt64(const std::string& key, std::int64_t value);
    std::string getString(const std::string& key, const std::string& def = "") const;
    void setString(const std::string& key, const std::string& value);
    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();

    // Writes every staged change in one transaction. False (logged) when the write failed; the
    // changes stay staged for the next save. In memory mode it does nothing and returns true.
    bool save();
    bool hasUnsavedChanges() const { return clearStaged_ || !staged_.empty(); }
    // Why what the game stores may be lost, in the log's words: the file could not be used when
    // it was opened (the store runs in memory), or the latest save failed (its changes are still
    // staged). Empty while the store keeps what it is given, and before any open().
    const std::string& problem() const { return problem_; }

    std::vector<Entry> list() const;  // every entry, sorted by key

  private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    void fallBackToMemory(const std::string& reason);

    std::unique_ptr<sqlite3, DbCloser> db_;
    std::filesystem::path path_;
    std::map<std::string, Entry> entries_;                // what reads see
    std::map<std::string, std::optional<Entry>> staged_;  // nullopt: delete on save
    bool clearStaged_ = false;                            // deleteAll() before staged_
    Durability durability_ = Durability::Synced;
    std::string problem_;
};

PrefsStore& prefs();  // the app's shared store

}  // namespace platform
