// The one percent-encoder of the app.
#include "platform/core/percent_encoding.h"

namespace platform {

std::string percentEncode(std::string_view text, PercentStyle style) {
    const char* digits = style.lowerHex ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so a byte above 127 such as 0xC3 picks digits 12 and 3 instead of a negative
    // index.
    for (unsigned char c : text) {
        // Spelled out: std::isalnum would follow the locale.
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        // Tested first, so a space becomes '+' even with everyByte; a literal '+' turns into %2B,
        // which keeps the two apart.
        if (style.plusForSpace && c == ' ') {
            out += '+';
        } else if (unreserved && !style.everyByte) {
            out += char(c);
        } else {
            out += '%';
            // High half first: '/' is 0x2F, so digits 2 and 15 give %2F.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace platform
