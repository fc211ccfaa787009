// Checks and escapes for outside input (see validate.h).
#include "server/validate.h"

#include <arpa/inet.h>

#include <utility>
#include <vector>

#include "base/utf8.h"

namespace mirel::server {

namespace {

// Compares ASCII ranges directly, so the locale has no say and a byte of a multi-byte character
// fails whether char is signed or not.
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The code point at s[*i], advancing *i past it; -1 (and one byte) for a malformed sequence.
long decodeAt(std::string_view s, std::size_t* i) {
    // The callers' loops have no increment of their own and rely on this function to move i. A
    // decoded length of 0 marks a malformed sequence, and stepping one byte there keeps those
    // loops from standing still.
    const base::Utf8Char c = base::decodeUtf8(s.substr(*i));
    if (c.bytes == 0) {
        ++*i;
        return -1;
    }
    *i += c.bytes;
    return static_cast<long>(c.codePoint);
}

using base::isBidiFormat;
using base::isControl;
using base::isUnicodeSpace;

// Characters that draw nothing: Unicode's Default_Ignorable_Code_Point (zero-width spaces and
// joiners, U+FEFF, word joiners and invisible operators, variation selectors, tags, the Hangul
// fillers, the soft hyphen, the Mongolian and Khmer invisibles) and the blank braille pattern.
bool isInvisible(long cp) {
    return cp == 0x00AD || cp == 0x034F || cp == 0x061C || cp == 0x115F || cp == 0x1160 ||
           cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x180B && cp <= 0x180F) ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0x2800 || cp == 0x3164 ||
           (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF || cp == 0xFFA0 ||
           (cp >= 0xFFF0 && cp <= 0xFFF8) || (cp >= 0x1BCA0 && cp <= 0x1BCA3) ||
           (cp >= 0x1D173 && cp <= 0x1D17A) || (cp >= 0xE0000 && cp <= 0xE0FFF);
}

}  // namespace

bool isCounterName(std::string_view s) {
    // The limit counts bytes, which equals characters here because only ASCII passes the loop
    // below.
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!isAlnum(c) && c != '_') return false;
    return true;
}

bool isKeyword(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    // Neither '.' nor '/' passes, so a keyword used as a file name cannot name another folder.
    for (char c : s)
        if (!isAlnum(c) && c != '_' && c != '-') return false;
    return true;
}

std::string trim(std::string_view s) {
    // b and e bound a half-open range. For " a " they end at 1 and 2; for text that is all white
    // space b reaches e, the second loop does nothing and the result is empty.
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool isStorableText(std::string_view s) {
    // U+0000 is itself well-formed UTF-8, so the second test alone would let it through.
    return s.find('\0') == std::string_view::npos && isUtf8(s);
}

std::string storableText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const long cp = decodeAt(s, &i);
        // Catches both -1 (malformed) and 0 (U+0000). A malformed byte is replaced singly, so "a",
        // 0xFF, "b" grows from 3 bytes to 5; the reserve above is only a starting size.
        if (cp <= 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(s.substr(start, i - start));
        }
    }
    return out;
}

std::string cleanPlayerName(std::string_view s) {
    // Kept characters with their byte ranges, so trimming can work on code points.
    std::string kept;
    std::vector<std::pair<std::size_t, long>> marks;  // start in kept, code point
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const long cp = decodeAt(s, &i);
        // Dropping these before the trim matters: in U+0001, space, "Ann" the space becomes the
        // first kept character and is then trimmed too. The negative case is tested first, so the
        // classifiers see only real code points.
        if (cp < 0 || isControl(cp) || isBidiFormat(cp)) continue;
        // Must come before the append, while kept.size() is still this character's start.
        marks.emplace_back(kept.size(), cp);
        kept.append(s.substr(start, i - start));
    }
    std::size_t b = 0, e = marks.size();
    while (b < e && isUnicodeSpace(marks[b].second)) ++b;
    while (e > b && isUnicodeSpace(marks[e - 1].second)) --e;
    // Also covers an empty marks, which the next line would otherwise index.
    if (b == e) return {};
    const std::size_t from = marks[b].first;
    // The end is where the first trimmed character starts, or the end of kept if none was trimmed.
    // For "é " the marks start at 0 and 2, e is 1, and bytes 0 to 2 are returned.
    const std::size_t to = e < marks.size() ? marks[e].first : kept.size();
    return kept.substr(from, to - from);
}

std::string htmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // One pass over the input, so the '&' of an entity just written is not escaped again. Calling
    // this on text already escaped does escape it twice.
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool isValidHost(std::string_view host) {
    if (host.empty()) return true;
    if (host.size() > 255) return false;
    std::string_view port;
    if (host.front() == '[') {
        // For "[::1]:8080" close is 4, the literal is "::1", rest is ":8080" and the port "8080".
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        // inet_pton needs a terminated string, which a view does not promise.
        const std::string literal(host.substr(1, close - 1));
        in6_addr a6{};
        if (::inet_pton(AF_INET6, literal.c_str(), &a6) != 1) return false;
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
        if (!rest.empty()) port = rest.substr(1);
        // A bare trailing ':' has to be refused here, since further down an empty port means that
        // none was given.
        if (!rest.empty() && port.empty()) return false;
    } else {
        // Splits at the first colon, so in "a:1:2" the port is "1:2" and fails the digit check.
        // Without a colon the name is the whole value.
        const std::size_t colon = host.find(':');
        const std::string_view name = host.substr(0, colon);
        if (name.empty()) return false;
        for (char c : name)
            if (!isAlnum(c) && c != '.' && c != '-' && c != '_' && c != '~') return false;
        if (colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            if (port.empty()) return false;
        }
    }
    if (port.empty()) return true;
    // Five digits keep n at 99999 or less, so the sum cannot overflow. Leading zeros count towards
    // the five: "00080" passes as 80.
    if (port.size() > 5) return false;
    long n = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 65535;
}

bool isValidPublicUrl(std::string_view url) {
    std::string_view rest;
    // The match is case-sensitive: a scheme in capitals is refused.
    if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else if (url.starts_with("https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    // isValidHost accepts an empty value, so emptiness is tested separately.
    if (host.empty() || !isValidHost(host)) return false;
    if (slash == std::string_view::npos) return true;
    // The path starts at its slash. '?', '#' and '%' are not in the set, so a query, a fragment or
    // a percent escape is refused.
    for (char c : rest.substr(slash))
        if (!isAlnum(c) && c != '-' && c != '.' && c != '_' && c != '~' && c != '/') return false;
    return true;
}

bool hasVisibleCharacter(std::string_view name) {
    for (std::size_t i = 0; i < name.size();) {
        const long cp = decodeAt(name, &i);
        // One character that gets past this test settles the answer; an empty name, or one of only
        // U+200B and spaces, falls through to false.
        if (cp < 0 || isUnicodeSpace(cp) || isInvisible(cp)) continue;
        return true;
    }
    return false;
}

std::string printable(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace mirel::server
