// One HTTP/1.x request as the server's routes see it, one response as they write it, and the
// text helpers both need (percent-decoding, the query string, the wire form of a response).
// Plain values with no I/O, shared by the parser, the router and the event loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirel::server {

struct HttpRequest {
    std::string method;  // as sent: methods are case-sensitive
    std::string target;  // the request target as sent, path and query
    std::string path;    // the target's path, percent-decoded
    std::string query;   // the target's query, as sent (without '?')
    int minorVersion = 1;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::vector<std::pair<std::string, std::string>> params;   // the query, decoded
    std::string body;
    std::vector<std::string> matches;  // the path segments a route's "*" matched
    std::string remoteAddress;         // the connection's peer
    std::string clientAddress;         // the peer, or behind a trusted proxy the client it names
    bool viaTrustedProxy = false;      // the peer is a load balancer named with --trusted-proxy
    int localPort = 0;
    bool keepAlive = true;

    // The first value of a header (name in any case), empty when absent.
    const std::string& header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    std::size_t headerCount(std::string_view name) const;  // lines of that header
    // Every line of a list header as one list (RFC 9110: lines join with commas).
    std::string headerList(std::string_view name) const;
    // The first value of a query parameter, empty when absent; and how often it is given.
    const std::string& param(std::string_view name) const;
    std::size_t paramCount(std::string_view name) const;
    bool hasParam(std::string_view name) const { return paramCount(name) > 0; }
};

struct HttpResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // extra headers
    bool close = false;                                        // close the connection after it
};

// Percent-decodes text; with plusIsSpace (query strings) '+' is a space. A '%' not followed by two
// hex digits is kept as it is.
std::string percentDecode(std::string_view s, bool plusIsSpace);
// name=value pairs of a query string, both decoded.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query);
// The reason phrase of a status code ("Not Found"); "Unknown" for codes we never send.
const char* reasonPhrase(int status);
// The response as bytes on the wire. keepAlive false adds "Connection: close"; http10KeepAlive
// adds "Connection: keep-alive" (an HTTP/1.0 client asked to keep the connection); headOnly
// leaves the body out but keeps its length.
std::string serializeResponse(const HttpResponse& res, bool keepAlive, bool http10KeepAlive,
                              bool headOnly);
// ASCII lower case.
std::string toLower(std::string_view s);

}  // namespace mirel::server
