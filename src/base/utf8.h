// UTF-8 for the game and the server alike: the one strict decoder (no overlong forms, no
// surrogates, nothing past U+10FFFF), character counts and steps, and the character classes
// that checks of outside text share. Pure functions on bytes; relies on the standard library
// only.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// The first character of a text.
struct Utf8Char {
    char32_t codePoint = 0;
    std::size_t bytes = 0;  // 0: the text is empty or does not start with well-formed UTF-8
};

// Decodes the character s starts with. A lead byte without all its continuation bytes, an
// overlong form, a surrogate (U+D800..U+DFFF) or a code point past U+10FFFF gives bytes == 0.
Utf8Char decodeUtf8(std::string_view s);

// Well-formed UTF-8 from end to end (U+0000 included).
bool isUtf8(std::string_view s);

// Not a continuation byte (10xxxxxx): where a character starts, or a stray byte.
constexpr bool isCharacterStart(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Characters of UTF-8 text: the bytes that start one (continuation bytes are not counted).
std::size_t utf8Length(std::string_view s);

// Where the character after the one at s[i] starts: past i and the continuation bytes after it.
std::size_t nextCharacter(std::string_view s, std::size_t i);

// C0 controls, DEL and the C1 controls.
constexpr bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Unicode's Bidi_Control characters: marks, embeddings, overrides and isolates.
constexpr bool isBidiFormat(char32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// Unicode's White_Space characters.
constexpr bool isUnicodeSpace(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

}  // namespace base
