// The release file behind the update check (see release_file.h).
#include "server/release_file.h"

#include <spdlog/spdlog.h>

#include "base/file.h"
#include "base/json.h"
#include "server/routes.h"

namespace mirel::server {

namespace {

// Answers the update check from a kept response and rebuilds it when the file's stat() data differ
// from the stamp stored with it. latest() holds the mutex while it compares and rereads, so
// threads that see the same change together cause one read. Failed reads and parses are kept like
// good answers, until the stamp changes.
constexpr std::size_t kMaxReleaseBytes = 64 * 1024;  // two short texts

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool ReleaseFile::Stamp::operator==(const Stamp& o) const {
    // Inode and change time also catch a replacement that kept the size and modification time.
    return device == o.device && inode == o.inode && size == o.size &&
           sameTime(modified, o.modified) && sameTime(changed, o.changed);
}

HttpResponse ReleaseFile::latest() {
    HttpResponse res;
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) {
        replyError(res, 404, "no release");
        return res;
    }
    // The stamp is taken before the read: if the file is replaced in between, the next call sees a
    // different stamp and reads again.
    const Stamp now{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    std::lock_guard lock(mutex_);
    if (!stamp_ || !(*stamp_ == now)) {
        answer_ = readAnswer();
        stamp_ = now;
        ++reads_;
    }
    return answer_;
}

std::size_t ReleaseFile::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

HttpResponse ReleaseFile::readAnswer() const {
    HttpResponse res;
    const auto text = base::readFile(file_, kMaxReleaseBytes);
    if (!text) {
        replyError(res, 404, "no release");
        return res;
    }
    const auto j = base::parseJson(*text, {.maxBytes = kMaxReleaseBytes});
    if (!j || !j->is_object() || !j->contains("version") || !(*j)["version"].is_string() ||
        !j->contains("url") || !(*j)["url"].is_string()) {
        spdlog::error("release: {} is not {{\"version\",\"url\"}}", file_.string());
        replyError(res, 500, "release file unreadable");
        return res;
    }
    replyJson(res, 200, Json{{"version", (*j)["version"]}, {"url", (*j)["url"]}});
    return res;
}

}  // namespace mirel::server
