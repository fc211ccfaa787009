// Client addresses behind trusted load balancers (see client_address.h).
#include "server/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "server/validate.h"

namespace mirel::server {

namespace {

// The entries of a comma-separated list, right-most first, trimmed, empty ones left out.
std::vector<std::string> entriesFromTheRight(const std::string& list) {
    std::vector<std::string> out;
    std::string_view rest = list;
    // Each pass cuts the last entry off rest, so "a, ,b" gives "b", then a blank that is dropped,
    // then "a".
    while (!rest.empty()) {
        const std::size_t comma = rest.rfind(',');
        std::string entry = trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        if (!entry.empty()) out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace

std::string canonicalAddress(std::string_view address) {
    // inet_pton needs a terminated string, which a string_view does not promise.
    const std::string text(address);
    char out[INET6_ADDRSTRLEN] = {};
    in_addr a4{};
    if (::inet_pton(AF_INET, text.c_str(), &a4) == 1) {
        ::inet_ntop(AF_INET, &a4, out, sizeof out);
        return out;
    }
    in6_addr a6{};
    if (::inet_pton(AF_INET6, text.c_str(), &a6) != 1) return text;
    // A mapped address holds its IPv4 part in the last 4 of 16 bytes; written as IPv4, it equals
    // the same client's plain form.
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
        std::memcpy(&a4, a6.s6_addr + 12, 4);
        ::inet_ntop(AF_INET, &a4, out, sizeof out);
    } else {
        ::inet_ntop(AF_INET6, &a6, out, sizeof out);
    }
    return out;
}

std::string addressBucket(std::string_view address) {
    const std::string text = canonicalAddress(address);
    in6_addr a6{};
    // Without a colon it is IPv4 or no address at all, and is its own bucket.
    if (text.find(':') == std::string::npos || ::inet_pton(AF_INET6, text.c_str(), &a6) != 1)
        return text;
    // Clears the low 64 bits, so 2001:db8:1:2:3:4:5:6 becomes 2001:db8:1:2::, to which "/64" is
    // added.
    std::memset(a6.s6_addr + 8, 0, 8);
    char out[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &a6, out, sizeof out);
    return std::string(out) + "/64";
}

TrustedProxies::TrustedProxies(const std::vector<std::string>& addresses) {
    // Stored in canonical form because contains() compares plain text.
    for (const auto& a : addresses) addresses_.push_back(canonicalAddress(a));
}

bool TrustedProxies::contains(std::string_view address) const {
    if (addresses_.empty()) return false;
    const std::string a = canonicalAddress(address);
    return std::find(addresses_.begin(), addresses_.end(), a) != addresses_.end();
}

std::string TrustedProxies::clientOf(const std::string& peer, const HttpRequest& req) const {
    if (!contains(peer)) return peer;
    std::string client = peer;
    // With A and B trusted, peer A and the list "X, Y, B" pass over B and stop at Y; X is never
    // looked at. If every entry is trusted, the left-most one is the result.
    for (auto& entry : entriesFromTheRight(req.headerList("X-Forwarded-For"))) {
        client = canonicalAddress(entry);
        if (!contains(client)) break;
    }
    return client;
}

std::optional<std::string> forwardedScheme(const HttpRequest& req) {
    // The peer is not checked here, so the caller must know that a trusted proxy sent the request.
    const auto entries = entriesFromTheRight(req.headerList("X-Forwarded-Proto"));
    if (entries.empty()) return std::nullopt;
    // The front is the right-most entry: "http, HTTPS" gives "https".
    const std::string scheme = toLower(entries.front());
    if (scheme == "http" || scheme == "https") return scheme;
    return std::nullopt;
}

}  // namespace mirel::server
