// Requests, responses and their text helpers (see http_message.h).
#include "server/http_message.h"

namespace mirel::server {

namespace {

// header() and param() return a reference to this when nothing matches, so it has to outlive the
// call; a temporary in its place would leave the caller with a dangling reference.
const std::string kEmpty;

// -1 marks a character that is no hex digit, which percentDecode() tests before it uses the value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// The first match wins when a name is repeated. A missing header and one with an empty value both
// read as empty; hasHeader() tells them apart. The reference points into headers, so it holds only
// while that list is unchanged.
const std::string& HttpRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (equalsIgnoreCase(n, name)) return v;
    return kEmpty;
}

bool HttpRequest::hasHeader(std::string_view name) const {
    for (const auto& h : headers)
        if (equalsIgnoreCase(h.first, name)) return true;
    return false;
}

std::size_t HttpRequest::headerCount(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& h : headers) n += equalsIgnoreCase(h.first, name);
    return n;
}

// Joins repeated headers in the order they are stored: values "a" and "b" give "a, b".
std::string HttpRequest::headerList(std::string_view name) const {
    std::string out;
    for (const auto& [n, v] : headers) {
        if (!equalsIgnoreCase(n, name)) continue;
        // Tests the text so far, not the number of matches, so leading empty values add no
        // separator.
        if (!out.empty()) out += ", ";
        out += v;
    }
    return out;
}

// Unlike header names, parameter names are compared case-sensitively.
const std::string& HttpRequest::param(std::string_view name) const {
    for (const auto& [n, v] : params)
        if (n == name) return v;
    return kEmpty;
}

std::size_t HttpRequest::paramCount(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& p : params) n += p.first == name;
    return n;
}

// Decodes in one pass, so its output is never decoded again: "%2541" becomes "%41", not "A".
// Malformed escapes are kept as they stand.
std::string percentDecode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Both digits must lie within the text; a trailing "%4" falls through and is copied
        // literally.
        if (c == '%' && i + 2 < s.size()) {
            const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%2F" gives 2 * 16 + 15 = 47, a slash.
                out += static_cast<char>(hi * 16 + lo);
                // Skips the two digits; the loop's own increment passes the percent sign.
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// Splits before decoding, so an escaped "&" or "=" stays inside its name or value. "a=1&&b" gives
// ("a", "1") and ("b", ""): empty parts are dropped, and order and duplicates are kept.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        if (!part.empty()) {
            // Only the first "=" separates; later ones belong to the value. Without one, eq is
            // npos and substr(0, eq) takes the whole part as the name.
            const std::size_t eq = part.find('=');
            out.emplace_back(percentDecode(part.substr(0, eq), true),
                             eq == std::string_view::npos
                                 ? std::string()
                                 : percentDecode(part.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 417:
            return "Expectation Failed";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

// Content-Length is taken from the body even with headOnly, so a HEAD reply can announce the size
// that GET would send.
std::string serializeResponse(const HttpResponse& res, bool keepAlive, bool http10KeepAlive,
                              bool headOnly) {
    std::string out;
    out.reserve(128 + res.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(res.status);
    out += ' ';
    out += reasonPhrase(res.status);
    out += "\r\n";
    if (!res.contentType.empty()) {
        out += "Content-Type: ";
        out += res.contentType;
        out += "\r\n";
    }
    out += "Content-Length: ";
    out += std::to_string(res.body.size());
    out += "\r\n";
    for (const auto& [name, value] : res.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    // HTTP/1.1 connections persist by default, so keep-alive is spelled out only when
    // http10KeepAlive asks for it; a close takes precedence.
    if (!keepAlive) {
        out += "Connection: close\r\n";
    } else if (http10KeepAlive) {
        out += "Connection: keep-alive\r\n";
    }
    out += "\r\n";
    if (!headOnly) out += res.body;
    return out;
}

// ASCII only, so the bytes of multi-byte UTF-8 characters pass through unchanged.
std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace mirel::server
