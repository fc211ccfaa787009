// Small pure helpers shared across the game: compact chip text, short display names, colour
// parsing, address clean-up and lenient integer reading from JSON. GS's methods forward here.
// Relies on platform/math.h (Color), platform/json.h and platform/log.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/json.h"
#include "platform/core/math.h"

// Compact chip count: 1234 -> "1.23K", 123456 -> "123.5K", 1234567 -> "1.23M", T and B above;
// below 1,000 (negatives included) the whole number with ',' group separators ("-1,500").
// Rounding halves away from zero may carry into the next power without changing the suffix
// (999999 -> "1000K"). The decimal point is always '.', the group separator always ','.
std::string FormatNumber(int64_t num);

// Short display name: the first word cut to 10 characters (UTF-8 code points), plus " X." with
// the second word's initial when the first word has at most 8 characters. When the second word
// is empty (two spaces in a row, a trailing space) there is no initial: the first word alone.
std::string FilterTxt(const std::string& str);

// RRGGBBAA text to a colour; anything unreadable (or shorter than 8 characters) logs a warning
// and gives opaque white.
platform::Color HexToColor(const std::string& hex);

// Backslashes removed, spaces replaced by "%20".
std::string getStringifyURl(const std::string& url);

// obj[key] as a 32-bit integer: no such member (or obj not an object) -> _defaultVal; else the
// member's JSON text with surrounding quotes removed, parsed as an int32, where anything that
// does not parse (a fraction, out of range, words, null) -> 0. Surrounding white space and a
// leading sign are accepted.
int32_t checkINTParseAndGetValue(const platform::Json& obj, const std::string& key,
                                 int32_t _defaultVal);
