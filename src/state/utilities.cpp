// Shared helpers of the global state. Pure functions; HexToColor logs through platform/log.h.
// Number rounding is done on the exact integer so a half is decided on the true value.
#include "state/utilities.h"

#include <charconv>
#include <cstddef>
#include <string_view>

#include "platform/core/i18n.h"
#include "platform/core/log.h"

namespace {

// Decimal digits of a magnitude grouped by threes the player's language's way ("1,000" in
// English).
std::string groupDigits(uint64_t magnitude) {
    std::string digits = std::to_string(magnitude);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += platform::language().group;
        out += digits[i];
    }
    return out;
}

// num / divisor rounded to at most `decimals` places, halves away from zero, trailing zero
// decimals and a bare point dropped; the point is the language's ("1.5K", "1,5K"). num is positive
// here (the suffixed rows start at 1,000).
std::string scaled(int64_t num, int64_t divisor, int decimals, char suffix) {
    int64_t pow10 = 1;
    for (int i = 0; i < decimals; ++i) pow10 *= 10;
    const auto unit = static_cast<uint64_t>(divisor / pow10);
    const uint64_t rounded = (static_cast<uint64_t>(num) + unit / 2) / unit;
    std::string out = std::to_string(rounded / static_cast<uint64_t>(pow10));
    std::string frac = std::to_string(rounded % static_cast<uint64_t>(pow10));
    frac.insert(0, static_cast<std::size_t>(decimals) - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) out.append(platform::language().decimal).append(frac);
    out += suffix;
    return out;
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t codePointCount(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if (!isContinuationByte(c)) ++n;
    return n;
}

// Byte length of the first `count` code points of s (all of s when shorter).
std::size_t prefixBytes(std::string_view s, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isContinuationByte(s[i])) {
            if (seen == count) return i;
            ++seen;
        }
    }
    return s.size();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string FormatNumber(int64_t num) {
    if (num >= 1'000'000'000'000) return scaled(num, 1'000'000'000'000, 2, 'T');
    if (num >= 1'000'000'000) return scaled(num, 1'000'000'000, 2, 'B');
    if (num >= 1'000'000) return scaled(num, 1'000'000, 2, 'M');
    if (num >= 100'000) return scaled(num, 1'000, 1, 'K');
    if (num >= 1'000) return scaled(num, 1'000, 2, 'K');
    // Magnitude through unsigned arithmetic so the most negative value does not overflow.
    const uint64_t magnitude =
        num < 0 ? 0 - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
    return (num < 0 ? "-" : "") + groupDigits(magnitude);
}

std::string FilterTxt(const std::string& str) {
    const std::string_view s(str);
    const std::size_t space = s.find(' ');
    const std::string_view word = s.substr(0, space);
    const std::string first(word.substr(0, prefixBytes(word, 10)));
    if (space == std::string_view::npos) return first;
    std::string_view second = s.substr(space + 1);
    second = second.substr(0, second.find(' '));
    if (second.empty() || codePointCount(first) > 8) return first;
    return first + " " + std::string(second.substr(0, prefixBytes(second, 1))) + ".";
}

platform::Color HexToColor(const std::string& hex) {
    if (hex.size() >= 8) {
        uint8_t bytes[4];
        bool ok = true;
        for (std::size_t i = 0; i < 4 && ok; ++i) {
            const int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
        if (ok) return platform::Color::rgba8(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    platform::logWarn("Something Wrong with parse string to Hex !!");
    return platform::Color::white();
}

std::string getStringifyURl(const std::string& url) {
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (c == '\\') continue;
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

int32_t checkINTParseAndGetValue(const platform::Json& obj, const std::string& key,
                                 int32_t _defaultVal) {
    if (!obj.is_object() || !obj.contains(key)) return _defaultVal;
    const std::string text = obj[key].dump();
    std::string_view v(text);
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    while (!v.empty() && isSpace(v.front())) v.remove_prefix(1);
    while (!v.empty() && isSpace(v.back())) v.remove_suffix(1);
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && v.front() == '-') return 0;  // one sign at most
    }
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size()) return 0;
    return value;
}
