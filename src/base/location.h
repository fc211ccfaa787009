// The location label of the usage counters: what the counter endpoint reports to the game and
// keys its rows by, and what the game keeps and sends back. One rule for both sides, so the game
// never keeps a label the server would refuse, and the server never hands one out. Pure.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// Counted in characters, not bytes: a label is a place's name, and 128 letters of a name in
// Cyrillic or Greek take 256 bytes. The stores key rows by up to 128 characters.
inline constexpr std::size_t kMaxLocationChars = 128;

// 1 to kMaxLocationChars characters of well-formed UTF-8, not only white space, without control
// characters (C0, DEL, C1) or bidirectional formatting characters.
bool isLocationLabel(std::string_view s);

}  // namespace base
