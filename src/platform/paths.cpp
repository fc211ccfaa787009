// Data and cache folders and atomic file writes. The folders are process-wide: init() runs once
// at start-up (and in tests, once per temporary folder). Relies on POSIX open/fsync/rename.
#include "platform/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Chooses the app's data and cache folders, creates them, and reads and writes whole files.
// Paths::init fills the two process-wide paths below and the getters return references to them, so
// both are empty until init has run. writeFileAtomic and readFile work only on the path they are
// given and do not look at these two.
fs::path gDataPath;
fs::path gCachePath;

// An unset or empty variable falls back to HOME, and an unset or empty HOME to the system's
// temporary folder. With XDG_CACHE_HOME=/c the result is /c/mirel; without it and with
// HOME=/home/u it is /home/u/.cache/mirel.
fs::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    if (value && *value) return fs::path(value) / "mirel";
    const char* home = std::getenv("HOME");
    fs::path base = (home && *home) ? fs::path(home) : fs::temp_directory_path();
    return base / fallbackUnderHome / "mirel";
}

bool makeFolder(const fs::path& folder) {
    std::error_code ec;
    // A folder that already exists is no error here, so running init again on the same place
    // succeeds.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        logWarn("paths: cannot create folder {}: {}", folder.string(),
                ec ? ec.message() : std::string("not a directory"));
        return false;
    }
    return true;
}

// Closes a POSIX descriptor on every path out of writeFileAtomic.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Gives up ownership: the stored -1 keeps the destructor from closing the number again, which
    // by then could belong to another open file.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

}  // namespace

bool Paths::init(std::optional<fs::path> dataDir) {
    if (dataDir) {
        gDataPath = *dataDir / "data";
        gCachePath = *dataDir / "cache";
    } else {
        gDataPath = xdgFolder("XDG_DATA_HOME", ".local/share");
        gCachePath = xdgFolder("XDG_CACHE_HOME", ".cache");
    }
    // Both folders are tried before the results are combined, so a failure of the first does not
    // skip the second.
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

bool writeFileAtomic(const fs::path& path, std::string_view bytes) {
    fs::path temp = path;
    // The temporary file sits in path's own folder because rename works only within one file
    // system. Process 42 writing a.json uses a.json.tmp-42.
    temp += ".tmp-" + std::to_string(::getpid());
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        logWarn("paths: cannot write {}: {}", path.string(), std::strerror(errno));
        return false;
    }
    auto fail = [&](const char* what) {
        // Saved first, since close and unlink may overwrite errno before it is logged.
        int err = errno;
        ::close(fd.release());
        ::unlink(temp.c_str());
        logWarn("paths: cannot write {}: {} failed: {}", path.string(), what, std::strerror(err));
        return false;
    };
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may accept fewer bytes than asked: if 4096 of 10000 go through, the next turn
        // offers the remaining 5904. An interrupted call is simply repeated.
        ssize_t n = ::write(fd.get(), data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write");
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The bytes must reach the disk before the rename, or a crash could leave path naming an
    // incomplete file.
    if (::fsync(fd.get()) != 0) return fail("fsync");
    if (::close(fd.release()) != 0) {
        ::unlink(temp.c_str());
        logWarn("paths: cannot write {}: close failed: {}", path.string(), std::strerror(errno));
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        logWarn("paths: cannot write {}: rename failed: {}", path.string(), std::strerror(err));
        return false;
    }
    // Make the rename itself durable.
    fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    FileDescriptor dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

std::optional<std::string> readFile(const fs::path& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logDebug("paths: cannot read {}: {}", path.string(), std::strerror(errno));
        return std::nullopt;
    }
    std::string out;
    char buffer[8192];
    while (in) {
        in.read(buffer, sizeof buffer);
        std::size_t got = static_cast<std::size_t>(in.gcount());
        // Checked before appending, so a file of exactly maxBytes still passes. With a limit of
        // 10000, a file of 10001 bytes reads 8192, then 1809, and is refused.
        if (out.size() + got > maxBytes) {
            logWarn("paths: cannot read {}: larger than {} bytes", path.string(), maxBytes);
            return std::nullopt;
        }
        out.append(buffer, got);
    }
    // Reaching the end also stops the loop but does not set bad(), so only a real read error is
    // refused here; an empty file gives an empty string.
    if (in.bad()) {
        logWarn("paths: cannot read {}: read error", path.string());
        return std::nullopt;
    }
    return out;
}

}  // namespace platform
