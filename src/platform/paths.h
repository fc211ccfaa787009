// The persistent data folder (preferences, device id, saved state) and the temporary cache
// folder (downloaded images), plus crash-safe file writing. Relies on std::filesystem and POSIX.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// Takes group and other access away from an existing file or folder (owner bits unchanged, so a
// read-only file stays read-only); nothing for a missing path. A failure is logged.
void keepToOwner(const std::filesystem::path& path);

// The one durable write: bytes go to a temporary file beside path, reach the disk (fsync), take
// path's name (rename) and the folder is synced too, so a crash or a power cut leaves either the
// old file or the new one, never a part. False on failure, with the reason in *why, or logged
// when why is null; the temporary file never stays behind.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* why = nullptr);

// Whole file, or empty when it is missing, unreadable or larger than maxBytes (logged).
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::size_t maxBytes = 16u << 20);

}  // namespace platform
