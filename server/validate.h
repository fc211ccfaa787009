// Checks and escapes for outside input: names that may become file names or counter names, text
// lengths in characters, HTML text, the Host header and log lines. Pure functions.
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
// Text with & < > " ' escaped for HTML text and attribute values.
std::string htmlEscape(std::string_view s);
// The Host header if it is a plain host name or address with an optional port; none otherwise,
// so that a forged header cannot put markup or another scheme into an address we hand out.
std::optional<std::string> safeHost(std::string_view host);
// Control characters replaced by '?', so a decoded path cannot forge log lines.
std::string printable(std::string_view s);

}  // namespace mirel::server
