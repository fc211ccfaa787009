// The access token and the player secrets' randomness and hashes (see secrets.h).
#include "server/secrets.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/file.h"
#include "server/validate.h"

namespace mirel::server {

namespace fs = std::filesystem;

namespace {

// Callers get no result to check: either the buffer is filled or the process ends. n must fit an
// int, the type RAND_bytes takes.
void randomBytes(unsigned char* out, std::size_t n) {
    // Without entropy no secret can be made safely; nothing sensible can go on.
    if (RAND_bytes(out, static_cast<int>(n)) != 1) {
        spdlog::critical("secrets: the system's random generator failed");
        std::abort();
    }
}

// Token files hold one line; anything much longer is not one.
constexpr std::size_t kMaxTokenFileBytes = 64 * 1024;

bool writeNewFile(const fs::path& file, const std::string& text, std::string* error) {
    std::error_code ec;
    // The error code is dropped, so the result is that of the write alone. The chmod below also
    // applies to a folder that already existed.
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    // Nobody else may read it, from the moment it exists.
    return base::writeFileDurably(file, text, error, 0600);
}

}  // namespace

// A variable set to the empty string counts as unset. With neither variable usable, the path is
// relative to the working directory: ./.config/mirel/token.
fs::path defaultTokenFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return fs::path(xdg) / "mirel" / "token";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".config" / "mirel" / "token";
}

std::optional<std::string> loadOrCreateToken(const std::optional<std::string>& envValue,
                                             const fs::path& file, std::string* error) {
    // A usable value returns before the file is touched, so nothing is read or written then.
    if (envValue && !trim(*envValue).empty()) {
        std::string t = trim(*envValue);
        if (!isWellFormedToken(t))
            spdlog::warn("token: MIREL_TOKEN is not 32 letters and digits; using it as it is");
        return t;
    }
    std::string why;
    base::ReadFailure failure = base::ReadFailure::None;
    if (const auto text = base::readFile(file, kMaxTokenFileBytes, &why, &failure)) {
        // Without a newline, find returns npos and substr takes the whole text. A blank first line
        // does not return here: control falls through to generating a token, as for a missing
        // file.
        const std::string t = trim(text->substr(0, text->find('\n')));
        if (!t.empty()) {
            if (!isWellFormedToken(t))
                spdlog::warn("token: {} does not hold 32 letters and digits; using it as it is",
                             file.string());
            return t;
        }
    } else if (failure != base::ReadFailure::Missing) {
        // A token file that is there but cannot be read is the operator's to mend: replaced, it
        // would lose the token that the game and the other servers share.
        if (error) *error = why;
        return std::nullopt;
    }
    std::string t = randomAlnum(32);
    // The token is handed out only once it is on file; otherwise this process would run with one
    // that nobody else could read. The newline added here is cut off again when the file is next
    // loaded.
    if (!writeNewFile(file, t + "\n", error)) return std::nullopt;
    spdlog::info("token: generated a new access token in {}", file.string());
    return t;
}

// The ranges are spelled out because isalnum depends on the locale and is undefined for negative
// char values.
bool isWellFormedToken(std::string_view token) {
    if (token.size() != 32) return false;
    for (char c : token)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Draws 64 bytes at a time and refills until enough were accepted; what is left of the last draw
// is discarded. Byte 247 gives index 61, the last character, while 250 is skipped. As 256 is 4 *
// 62 + 8, keeping 248 to 255 would favour the first eight letters, A to H.
std::string randomAlnum(std::size_t length) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    unsigned char buf[64];
    while (out.size() < length) {
        randomBytes(buf, sizeof buf);
        for (unsigned char b : buf) {
            // 248 = 4 * 62: rejecting the rest keeps every letter equally likely.
            if (b < 248 && out.size() < length) out += kAlphabet[b % 62];
        }
    }
    return out;
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    randomBytes(buf.data(), bytes);
    return hexOf(std::string_view(reinterpret_cast<const char*>(buf.data()), buf.size()));
}

std::string hexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    // Unsigned, because a plain char may be signed, and bytes from 0x80 up would then give a
    // negative index. Byte 0xAF becomes "af".
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Setting bit 0x20 folds upper case into lower, so "4F" and "4f" both give 4 * 16 + 15 = 79.
// Characters are not checked here, so the caller must pass hex digits only. An odd last digit is
// ignored, and empty input gives an empty result.
std::string bytesOfHex(std::string_view hex) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return out;
}

std::string sha256(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) {
        spdlog::critical("secrets: SHA-256 failed");
        std::abort();
    }
    // The length is passed explicitly because a raw digest may contain zero bytes, at which a C
    // string would end.
    return std::string(reinterpret_cast<const char*>(md), len);
}

// CRYPTO_memcmp reads the same number of bytes from both sides, so unequal lengths must be turned
// away first. That early return depends on the lengths alone, not on where the contents differ.
bool constantTimeEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace mirel::server
