// Whole files, read and written: the bounded read of a file at once, and the one durable write
// (a temporary file beside the target, fsync, rename, fsync of the folder), so that a crash or a
// power cut leaves either the old file or the new one, never a part. Nothing here logs: failures
// come back with their reason, and each caller tells them in its own log. Relies on POSIX.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

enum class ReadFailure {
    None,
    Missing,     // no such file (or a folder on its path is missing)
    CannotOpen,  // there, but not to be opened: access, a folder, ...
    TooLarge,    // more than the bytes asked for at most
    ReadError,   // opened, but a read failed
};

// The whole file, or none when it cannot be read or holds more than maxBytes; *why (when
// given) then says "cannot read <path>: <reason>", and *failure which of the above it was.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes,
                                    std::string* why = nullptr, ReadFailure* failure = nullptr);

// Replaces path's contents with bytes, durably (above). The new file gets `mode` (less the
// umask). The temporary file has a name no other write uses, is made afresh (never through a
// link someone placed there) and never stays behind. False with the reason in *why ("cannot
// write <path>: ...") on failure, when the old file (if any) is still in place.
bool writeFileDurably(const std::filesystem::path& path, std::string_view bytes,
                      std::string* why = nullptr, mode_t mode = 0644);

}  // namespace base
