// JSON-lines sink: each record is one write(2) on a descriptor opened with O_APPEND, so lines are
// never interleaved or torn by another writer of the same file.
#include "platform/desktop/event_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/log.h"

namespace platform {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

int openForAppend(const std::filesystem::path& p) {
    return ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

bool EventSink::writable() const {
    Fd f{openForAppend(path_)};
    if (f.fd < 0) {
        logError("sink: cannot open {}: {}", path_.string(), std::strerror(errno));
        return false;
    }
    return true;
}

bool EventSink::append(const Json& record) {
    std::string line = record.dump(-1, ' ', false, Json::error_handler_t::replace);
    line += '\n';
    Fd f{openForAppend(path_)};
    bool ok = f.fd >= 0;
    size_t done = 0;
    while (ok && done < line.size()) {
        ssize_t n = ::write(f.fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    if (!ok && !failureLogged_) {
        failureLogged_ = true;
        logError("sink: cannot write {}: {}", path_.string(), std::strerror(errno));
    }
    return ok;
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace platform
