// Who a request comes from: the peer of its connection, or, when the peer is a load balancer
// named with --trusted-proxy, the client the balancer names in X-Forwarded-For, and the scheme it
// says the client used (X-Forwarded-Proto). Addresses are compared and counted in one canonical
// text form, and IPv6 clients by their /64, which one client usually holds whole. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_message.h"

namespace mirel::server {

// The canonical text of an IPv4 or IPv6 address (an IPv4-mapped IPv6 address as IPv4); any
// other text as it is.
std::string canonicalAddress(std::string_view address);
// The key a client is counted under: the address, or for IPv6 its /64 ("2001:db8:1:2::/64").
std::string addressBucket(std::string_view address);

class TrustedProxies {
public:
    TrustedProxies() = default;
    explicit TrustedProxies(const std::vector<std::string>& addresses);
    bool empty() const { return addresses_.empty(); }
    bool contains(std::string_view address) const;  // any text form of the address

    // The client a request from peer names: the right-most X-Forwarded-For entry, over all of
    // its lines, that is not itself a trusted proxy (each trusted proxy appends the address it
    // was reached from; what comes before that may be the client's own invention). The peer when
    // it is not trusted or names nobody.
    std::string clientOf(const std::string& peer, const HttpRequest& req) const;

private:
    std::vector<std::string> addresses_;  // canonical
};

// The scheme the client used, as a trusted proxy says in X-Forwarded-Proto (its right-most
// entry, over all lines): "http" or "https"; none when it says nothing or something else.
std::optional<std::string> forwardedScheme(const HttpRequest& req);

}  // namespace mirel::server
