// The persistent data folder (preferences, device id, saved state) and the temporary cache
// folder (downloaded images), plus crash-safe file writing. Relies on std::filesystem and POSIX.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace platform {

class Paths {
  public:
    // With dataDir D: D/data and D/cache. Without: $XDG_DATA_HOME/mirel (~/.local/share/mirel)
    // and $XDG_CACHE_HOME/mirel (~/.cache/mirel). Creates both, and every missing folder above
    // them, private to the user (0700); a failure is logged and the
    // paths are kept anyway, so later writes fail and log on their own. False on failure.
    static bool init(std::optional<std::filesystem::path> dataDir);
    static const std::filesystem::path& persistentDataPath();
    static const std::filesystem::path& temporaryCachePath();
};

// The data folder's single-instance lock: an OS lock (flock) on the file "mirel.lock" in the
// folder, held while the object lives. The system releases it when the process ends, however it
// ends, so a crash never leaves the folder locked; the file itself stays and holds the holder's
// process id, for messages only (it is never what decides).
class FolderLock {
public:
    enum class State {
        None,         // not taken (a default or moved-from lock)
        Held,         // this process holds it
        InUse,        // another process holds it
        Unavailable,  // no lock file can be opened there (a read-only folder, say)
    };
    static constexpr const char* kFileName = "mirel.lock";

    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries once, without waiting.
    static FolderLock take(const std::filesystem::path& folder);
    State state() const { return state_; }
    // InUse: "process N" when the holder wrote its id; Unavailable: the reason.
    const std::string& detail() const { return detail_; }

private:
    base::UniqueFd fd_;
    State state_ = State::None;
    std::string detail_;
};

// Takes group and other access away from an existing file or folder (owner bits unchanged, so a
// read-only file stays read-only); nothing for a missing path. A failure is logged.
void keepToOwner(const std::filesystem::path& path);

// The one durable write (base::writeFileDurably): bytes go to a temporary file beside path, reach
// the disk (fsync), take path's name (rename) and the folder is synced too, so a crash or a power
// cut leaves either the old file or the new one, never a part. False on failure, with the reason
// in *why, or logged when why is null; the temporary file never stays behind.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* why = nullptr);

// Whole file (base::readFile), or empty when it is missing, unreadable or larger than maxBytes
// (logged).
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::size_t maxBytes = 16u << 20);

}  // namespace platform
