// The newest release the update check offers (GET /app/latest), from its file. The file may be
// replaced while the server runs, so every request looks at it, but only with stat(): it is read
// and parsed again only when it has changed (another file, size or modification time), and the
// answer made from it is kept until then. Thread-safe: the event loops share one.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <optional>

#include "server/http_message.h"

namespace mirel::server {

class ReleaseFile {
public:
    explicit ReleaseFile(std::filesystem::path file) : file_(std::move(file)) {}

    // 200 {"version","url"}; 404 while there is no file; 500 while it is not a JSON object with
    // the texts "version" and "url" (logged once per version of the file).
    HttpResponse latest();
    // How often the file has been read: what an unchanged file spares.
    std::size_t reads() const;

private:
    struct Stamp {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified, changed;
        bool operator==(const Stamp& o) const;
    };
    HttpResponse readAnswer() const;

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::optional<Stamp> stamp_;  // of the file answer_ was made from
    HttpResponse answer_;
    std::size_t reads_ = 0;
};

}  // namespace mirel::server
