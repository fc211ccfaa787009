// A JSON-lines file: one compact JSON object a line, appended and flushed as it is written. The
// desktop stand-in for the outside event services (analytics, social app events): what a phone
// would send to a service is kept in a file of the data folder instead. Relies on json.h and
// log.h; POSIX open/write for appending.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/json.h"

namespace platform {

class EventSink {
public:
    explicit EventSink(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }
    // Whether records can be appended: the file is opened for appending (created, mode 0600, when
    // missing). A failure is logged with the reason.
    bool writable() const;
    // Appends record.dump() and a line break in one write. False (logged once per sink) when the
    // file cannot be written.
    bool append(const Json& record);

private:
    std::filesystem::path path_;
    bool failureLogged_ = false;
};

// A plain file name (no folder part, not "." or ".."), the only form a sink's configured name may
// take, so that configuration cannot point a sink outside the data folder.
bool isPlainFileName(const std::string& name);

}  // namespace platform
