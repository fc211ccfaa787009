// Data and cache folders, the folder lock, and the game's calls of base/'s whole-file read and
// durable write, which log what failed. The folders are process-wide: init() runs once at
// start-up (and in tests, once per temporary folder). Relies on POSIX.
#include "platform/core/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "base/file.h"
#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

fs::path gDataPath;
fs::path gCachePath;

fs::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    if (value && *value) return fs::path(value) / "mirel";
    const char* home = std::getenv("HOME");
    fs::path base = (home && *home) ? fs::path(home) : fs::temp_directory_path();
    return base / fallbackUnderHome / "mirel";
}

// The folders hold the player's profile, the games-service secret and the log: every folder
// made here is the user's alone (0700) from the moment it exists, and one left open to others
// by an older version is closed to them.
bool makeFolder(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            logWarn("paths: cannot create folder {}: {}", folder.string(), std::strerror(errno));
            return false;
        }
    }
    if (!fs::is_directory(folder, ec)) {
        logWarn("paths: cannot create folder {}: not a directory", folder.string());
        return false;
    }
    keepToOwner(folder);
    return true;
}

}  // namespace

FolderLock::~FolderLock() = default;  // closing the file releases the lock

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::move(other.fd_)),
      state_(std::exchange(other.state_, State::None)),
      detail_(std::move(other.detail_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        fd_ = std::move(other.fd_);
        state_ = std::exchange(other.state_, State::None);
        detail_ = std::move(other.detail_);
    }
    return *this;
}

FolderLock FolderLock::take(const fs::path& folder) {
    FolderLock lock;
    const fs::path file = folder / kFileName;
    // Close-on-exec: a browser the game starts must not keep the folder locked after it ends.
    base::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) {
        lock.state_ = State::Unavailable;
        lock.detail_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return lock;
    }
    int rc;
    while ((rc = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            lock.state_ = State::InUse;
            char text[32] = {};
            const ssize_t n = ::pread(fd.get(), text, sizeof text - 1, 0);
            long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
            if (pid > 0) lock.detail_ = "process " + std::to_string(pid);
        } else {
            lock.state_ = State::Unavailable;
            lock.detail_ = "cannot lock " + file.string() + ": " + std::strerror(errno);
        }
        return lock;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), pid.data(), pid.size(), 0) < 0)
        logDebug("paths: cannot write the process id into {}: {}", file.string(),
                 std::strerror(errno));
    lock.fd_ = std::move(fd);
    lock.state_ = State::Held;
    return lock;
}

void keepToOwner(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;  // nothing there (yet)
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
    if ((st.st_mode & 077) == 0) return;
    if (::chmod(path.c_str(), st.st_mode & 0700) != 0)
        logWarn("paths: cannot make {} private to its owner: {}", path.string(),
                std::strerror(errno));
}

bool Paths::init(std::optional<fs::path> dataDir) {
    if (dataDir) {
        gDataPath = *dataDir / "data";
        gCachePath = *dataDir / "cache";
    } else {
        gDataPath = xdgFolder("XDG_DATA_HOME", ".local/share");
        gCachePath = xdgFolder("XDG_CACHE_HOME", ".cache");
    }
    bool dataOk = makeFolder(gDataPath);
    bool cacheOk = makeFolder(gCachePath);
    return dataOk && cacheOk;
}

const fs::path& Paths::persistentDataPath() {
    return gDataPath;
}

const fs::path& Paths::temporaryCachePath() {
    return gCachePath;
}

bool writeFileAtomic(const fs::path& path, std::string_view bytes, std::string* why) {
    std::string reason;
    if (base::writeFileDurably(path, bytes, &reason)) return true;
    if (why)
        *why = std::move(reason);
    else
        logWarn("paths: {}", reason);
    return false;
}

std::optional<std::string> readFile(const fs::path& path, std::size_t maxBytes) {
    std::string why;
    base::ReadFailure failure = base::ReadFailure::None;
    auto bytes = base::readFile(path, maxBytes, &why, &failure);
    if (!bytes) {
        // A file that is not there (yet) is an everyday case; one that is and cannot be had is not.
        if (failure == base::ReadFailure::Missing || failure == base::ReadFailure::CannotOpen)
            logDebug("paths: {}", why);
        else
            logWarn("paths: {}", why);
    }
    return bytes;
}

}  // namespace platform
