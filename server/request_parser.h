// An incremental HTTP/1.0 and 1.1 request parser that enforces the server's limits while the
// bytes arrive: the request line (414), the header fields' count and size (431), a declared body
// over the route's limit (413, before any of the body is read), chunked bodies within the same
// limit, and malformed requests (400, 501, 505), among them a missing, repeated or malformed
// Host header. No I/O: the event loop feeds it what a socket
// gave, so tests and fuzzers can drive it with plain strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/http_message.h"

namespace mirel::server {

struct HttpLimits {
    std::size_t maxRequestLine = 8 * 1024;  // method, target and version: 414 past it
    std::size_t maxHeaderBytes =
        16 * 1024;                     // every header field together (and chunk trailers): 431
    std::size_t maxHeaderCount = 100;  // 431 past it
    std::size_t maxBody = 128 * 1024;  // no route takes more: 413
};

class RequestParser {
public:
    enum class Event {
        NeedMore,  // every byte given was consumed or is kept for later: feed more
        Head,      // the request line and headers are in: call setBodyLimit before feeding on
        Complete,  // request() is whole; reset() before the next one
        Error,     // errorStatus() says why; the connection cannot be read on
    };

    explicit RequestParser(HttpLimits limits = {}) : limits_(limits) {}

    // Parses from the bytes not consumed so far; *used is how many of them it consumed. Bytes
    // of an unfinished head are not consumed: feed them again, followed by what came since.
    Event feed(std::string_view data, std::size_t* used);
    // The body limit of the route the head asked for (at most HttpLimits::maxBody). False, and
    // the parser in error with 413, when the declared length is over it.
    bool setBodyLimit(std::size_t limit);
    // The client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const { return expectContinue_; }
    // Some byte of a request has arrived and the request is not complete yet.
    bool inProgress() const { return state_ != State::Start || started_; }

    HttpRequest& request() { return request_; }
    int errorStatus() const { return errorStatus_; }
    const std::string& errorReason() const { return errorReason_; }
    void reset();

private:
    enum class State { Start, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Failed };

    Event fail(int status, std::string reason);
    Event feedHead(std::string_view data, std::size_t* used);
    Event parseHead(std::string_view head);
    Event feedBody(std::string_view data, std::size_t* used);

    HttpLimits limits_;
    State state_ = State::Start;
    HttpRequest request_;
    // Within the unconsumed head: where the line being scanned starts, where the request line
    // ends (0 until it does), and how many header lines have been seen.
    std::size_t lineStart_ = 0, requestLineEnd_ = 0, headerLines_ = 0;
    bool started_ = false;
    bool chunked_ = false, expectContinue_ = false;
    std::size_t declaredLength_ = 0, bodyLimit_ = 0, chunkLeft_ = 0, trailerBytes_ = 0;
    int errorStatus_ = 0;
    std::string errorReason_;
};

}  // namespace mirel::server
