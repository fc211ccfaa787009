// The location rule (see location.h).
#include "base/location.h"

#include "base/utf8.h"

namespace base {

bool isLocationLabel(std::string_view s) {
    std::size_t chars = 0;
    bool onlySpace = true;
    while (!s.empty()) {
        const Utf8Char c = decodeUtf8(s);
        // Stopping on bytes == 0 also guarantees that remove_prefix below advances, so the loop
        // ends.
        if (c.bytes == 0 || isControl(c.codePoint) || isBidiFormat(c.codePoint)) return false;
        onlySpace = onlySpace && isUnicodeSpace(c.codePoint);
        // Refuses at the 129th character, without decoding the rest of a long text.
        if (++chars > kMaxLocationChars) return false;
        s.remove_prefix(c.bytes);
    }
    return chars >= 1 && !onlySpace;
}

}  // namespace base
