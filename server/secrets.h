// The access token shared with the game, and the random values and hashes behind the games
// service's player secrets. Relies on OpenSSL's libcrypto for randomness, SHA-256 and
// constant-time comparison.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirel::server {

// ${XDG_CONFIG_HOME:-$HOME/.config}/mirel/token
std::filesystem::path defaultTokenFile();

// The token from envValue (MIREL_TOKEN) when set and not empty; else the first line of file,
// trimmed; else a new random token written to file (mode 0600, its folder created), whose path
// (never the token) is logged. Empty with the reason in *error when the file cannot be written.
std::optional<std::string> loadOrCreateToken(const std::optional<std::string>& envValue,
                                             const std::filesystem::path& file, std::string* error);

bool isWellFormedToken(std::string_view token);  // 32 ASCII letters and digits
std::string randomAlnum(std::size_t length);     // from the system's secure generator
std::string randomHex(std::size_t bytes);        // 2 * bytes lower-case hex digits
std::string hexOf(std::string_view bytes);       // lower-case hex digits of the bytes
std::string bytesOfHex(std::string_view hex);    // the bytes of (well-formed) hex digits
std::string sha256(std::string_view data);       // 32 raw bytes
// Equal contents, in time that depends only on the lengths.
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace mirel::server
