// Whole-file reads and the durable write (see file.h). Every system call that a signal can
// interrupt is made again when it is.
#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/unique_fd.h"

namespace fs = std::filesystem;

namespace base {

namespace {

template <class Call>
auto retryOnSignal(Call call) {
    decltype(call()) rc;
    do {
        rc = call();
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// Distinct temporary names for writes of one process that overlap (two threads, the same file).
std::atomic<unsigned> g_writes{0};

}  // namespace

std::optional<std::string> readFile(const fs::path& path, std::size_t maxBytes, std::string* why,
                                    ReadFailure* failure) {
    auto refuse = [&](ReadFailure f, const std::string& reason) -> std::optional<std::string> {
        if (why) *why = "cannot read " + path.string() + ": " + reason;
        if (failure) *failure = f;
        return std::nullopt;
    };
    UniqueFd fd(retryOnSignal([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (!fd) {
        const int err = errno;
        return refuse(
            err == ENOENT || err == ENOTDIR ? ReadFailure::Missing : ReadFailure::CannotOpen,
            std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return refuse(ReadFailure::ReadError, std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return refuse(ReadFailure::CannotOpen, "it is a folder");
    auto tooLarge = [&] {
        return refuse(ReadFailure::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes");
    };
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return tooLarge();
    std::string out;
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = retryOnSignal([&] { return ::read(fd.get(), buffer, sizeof buffer); });
        if (n < 0) return refuse(ReadFailure::ReadError, std::strerror(errno));
        if (n == 0) break;
        // A file that grows while it is read, or a pipe, is held to the bound all the same.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
        out.append(buffer, static_cast<std::size_t>(n));
    }
    if (failure) *failure = ReadFailure::None;
    return out;
}

bool writeFileDurably(const fs::path& path, std::string_view bytes, std::string* why, mode_t mode) {
    auto report = [&](const std::string& reason) {
        if (why) *why = "cannot write " + path.string() + ": " + reason;
        return false;
    };
    // O_EXCL with O_NOFOLLOW: the file is made here, never opened through a link or a file that
    // someone else placed under the name.
    const std::string stem = path.string() + ".tmp-" + std::to_string(::getpid()) + "-";
    fs::path temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        temp = stem + std::to_string(g_writes.fetch_add(1, std::memory_order_relaxed));
        fd.reset(retryOnSignal([&] {
            return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        }));
        if (!fd && errno != EEXIST) return report(std::strerror(errno));
    }
    if (!fd) return report("no free temporary name beside it");
    auto fail = [&](const char* step, int err) {
        fd.reset();
        ::unlink(temp.c_str());
        return report(std::string(step) + " failed: " + std::strerror(err));
    };
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = retryOnSignal([&] { return ::write(fd.get(), data, left); });
        if (n < 0) return fail("write", errno);
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (retryOnSignal([&] { return ::fsync(fd.get()); }) != 0) return fail("fsync", errno);
    if (!fd.close()) return fail("close", errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename", errno);
    // The rename itself reaches the disk with the folder.
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    UniqueFd dir(
        retryOnSignal([&] { return ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (dir) retryOnSignal([&] { return ::fsync(dir.get()); });
    return true;
}

}  // namespace base
