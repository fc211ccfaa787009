// Fuzz target: the bytes a client sends mirel-server. The request parser is fed the input in
// pieces whose sizes come from the input's first byte (so split heads, bodies and chunk sizes
// are explored); every head goes through what the server reads from its header fields behind a
// trusted load balancer (X-Forwarded-For, X-Forwarded-Proto), and every complete request's body
// through the JSON entry point with the server's limits for bodies.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <spdlog/spdlog.h>

#include "base/json.h"
#include "server/client_address.h"
#include "server/http_server.h"
#include "server/request_parser.h"

using namespace mirel::server;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = size_t(data[0] % 64) + 1;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    RequestParser parser(HttpLimits{
        .maxRequestLine = 512, .maxHeaderBytes = 2048, .maxHeaderCount = 16, .maxBody = 4096});
    std::string pending;  // bytes given but not consumed (an unfinished head is fed again)
    for (int guard = 0; guard < 100000 && (!rest.empty() || !pending.empty()); ++guard) {
        const size_t take = std::min(piece, rest.size());
        pending.append(rest.substr(0, take));
        rest.remove_prefix(take);
        size_t used = 0;
        const RequestParser::Event ev = parser.feed(pending, &used);
        if (used > pending.size()) __builtin_trap();  // never consumes more than it was given
        pending.erase(0, used);
        if (ev == RequestParser::Event::Head) {
            static const TrustedProxies proxies({"127.0.0.1", "::1"});
            const HttpRequest& req = parser.request();
            (void)addressBucket(proxies.clientOf("127.0.0.1", req));
            (void)forwardedScheme(req);
            if (!parser.setBodyLimit(1024)) break;
        } else if (ev == RequestParser::Event::Complete) {
            base::JsonError error = base::JsonError::None;
            (void)base::parseJson(parser.request().body, kBodyJsonLimits, &error);
            parser.reset();
        } else if (ev == RequestParser::Event::Error) {
            break;
        } else if (take == 0 && used == 0) {
            break;  // nothing more arrives and nothing could be parsed
        }
    }
    return 0;
}
