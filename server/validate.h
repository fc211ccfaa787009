// Checks and escapes for outside input: names that may become file names or counter names, text
// lengths in characters, texts both stores can keep, player names and the location label, HTML
// text, the Host header and log lines. Pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirel::server {

// [A-Za-z0-9_]{1,64}: counter names.
bool isCounterName(std::string_view s);
// [A-Za-z0-9_-]{1,64}: catalogue keywords as file names (rules pages, icons) and product paths.
bool isKeyword(std::string_view s);
// Unicode characters in UTF-8 text (continuation bytes not counted).
std::size_t utf8Length(std::string_view s);
// Without leading and trailing white space (ASCII space, tab, CR, LF, FF, VT).
std::string trim(std::string_view s);
// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isUtf8(std::string_view s);
// Well-formed UTF-8 without U+0000: what every store keeps as it was given.
bool isStorableText(std::string_view s);
// The text with U+0000 and every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string storableText(std::string_view s);
// A player's name as shown to everyone: control characters (C0, DEL, C1) and bidirectional
// formatting characters removed, then Unicode white space trimmed from both ends. Bytes that
// are not UTF-8 are removed too.
std::string cleanPlayerName(std::string_view s);
// The location label: 1 to 128 characters of UTF-8, not only white space, and no control or
// bidirectional formatting character.
bool isValidLocation(std::string_view s);
// Text with & < > " ' escaped for HTML text and attribute values.
std::string htmlEscape(std::string_view s);
// The Host header if it is a plain host name or address with an optional port; none otherwise,
// so that a forged header cannot put markup or another scheme into an address we hand out.
std::optional<std::string> safeHost(std::string_view host);
// Control characters replaced by '?', so a decoded path cannot forge log lines.
std::string printable(std::string_view s);

}  // namespace mirel::server
