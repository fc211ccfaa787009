// A POSIX file descriptor (a file, a socket, an epoll set, an eventfd) owned by one object and
// closed when it ends, like the game's SDL handles. Move-only. Relies on POSIX close().
#pragma once

#include <utility>

namespace base {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes the one held (if any) and takes fd.
    void reset(int fd = -1);
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes it now and tells whether close() succeeded (a write can fail only there, on some
    // file systems); true when nothing is held. Never retried: on Linux the descriptor is gone
    // even when close() fails.
    bool close();

private:
    int fd_ = -1;
};

}  // namespace base
