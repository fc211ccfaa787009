// Checks and escapes for outside input: names that may become file names or counter names, texts
// both stores can keep, player names, HTML text, the Host header and log lines. Pure functions.
// UTF-8 itself (decoding, lengths in characters) and the location label are base/'s, shared with
// the game.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace mirel::server {

using base::isUtf8;      // well-formed UTF-8 (no overlong forms, surrogates, nothing past U+10FFFF)
using base::utf8Length;  // characters, continuation bytes not counted

// [A-Za-z0-9_]{1,64}: counter names.
bool isCounterName(std::string_view s);
// [A-Za-z0-9_-]{1,64}: catalogue keywords as file names (rules pages, icons) and product paths.
bool isKeyword(std::string_view s);
// Without leading and trailing white space (ASCII space, tab, CR, LF, FF, VT).
std::string trim(std::string_view s);
// Well-formed UTF-8 without U+0000: what every store keeps as it was given.
bool isStorableText(std::string_view s);
// The text with U+0000 and every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string storableText(std::string_view s);
// A player's name as shown to everyone: control characters (C0, DEL, C1) and bidirectional
// formatting characters removed, then Unicode white space trimmed from both ends. Bytes that
// are not UTF-8 are removed too.
std::string cleanPlayerName(std::string_view s);
// Text with & < > " ' escaped for HTML text and attribute values.
std::string htmlEscape(std::string_view s);
// A Host header value as RFC 9112 allows it, within what an address we hand out may hold: empty,
// or a host name (letters, digits, '.', '-', '_', '~'), an IPv4 address or a bracketed IPv6
// address, with an optional port of 1 to 65535; at most 255 characters. Nothing else (markup,
// a path, user info, another scheme) can then reach an address built on it.
bool isValidHost(std::string_view host);
// The --public-url option: http:// or https://, a non-empty valid host (above), then an
// optional path of letters, digits and - . _ ~ /.
bool isValidPublicUrl(std::string_view url);
// A player's name has something to show: a character that is neither white space nor
// invisible (zero-width characters, joiners, variation selectors, fillers, U+FEFF, a blank
// braille pattern and the like). For a name already cleaned by cleanPlayerName.
bool hasVisibleCharacter(std::string_view name);
// Control characters replaced by '?', so a decoded path cannot forge log lines.
std::string printable(std::string_view s);

}  // namespace mirel::server
