// The strict UTF-8 decoder and the character counts (see utf8.h).
#include "base/utf8.h"

namespace base {

Utf8Char decodeUtf8(std::string_view s) {
    if (s.empty()) return {};
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    char32_t cp = 0, shortest = 0;
    if ((b0 & 0xE0) == 0xC0) {
        // The lead byte's low bits open the code point; shortest is the smallest value that needs
        // this length.
        len = 2, cp = b0 & 0x1F, shortest = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, shortest = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, shortest = 0x10000;
    } else {
        return {};  // a continuation byte, or 0xF8..0xFF
    }
    if (len > s.size()) return {};
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[k]);
        if ((b & 0xC0) != 0x80) return {};
        // Each continuation byte appends six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below its shortest of 0x80, so that overlong form is refused here.
    if (cp < shortest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, len};
}

bool isUtf8(std::string_view s) {
    while (!s.empty()) {
        const std::size_t n = decodeUtf8(s).bytes;
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += isCharacterStart(c);
    return n;
}

std::size_t nextCharacter(std::string_view s, std::size_t i) {
    // The first step is unconditional, so a walk moves on even from a stray continuation byte.
    ++i;
    while (i < s.size() && !isCharacterStart(s[i])) ++i;
    return i;
}

}  // namespace base
