// The incremental request parser (see request_parser.h). Lines end in CRLF or a bare LF; empty
// lines before a request line are skipped, as RFC 9112 asks of a robust server.
#include "server/request_parser.h"

#include <limits>

#include "server/validate.h"

namespace mirel::server {

namespace {

// Turns bytes into one HttpRequest with a state machine whose progress lives in members, so a
// request may arrive in pieces of any size. feed() hands bytes to feedHead() until an empty line
// ends the head; parseHead() then checks it, fills request_ and picks the first body state. After
// Event::Head the caller sets the route's limit and feeds the remaining bytes, which feedBody()
// collects until Complete. Complete and Error both stick until reset().
constexpr std::size_t kMaxChunkLine = 1024;

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

bool isToken(std::string_view s) {
    // Refusing the empty string turns away a request line that starts with a space and a header
    // line that starts with a colon.
    if (s.empty()) return false;
    for (char c : s)
        if (!isTokenChar(c)) return false;
    return true;
}

std::string_view trimOws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view withoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Comma-separated list members, trimmed and in lower case.
bool listHas(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // Without a comma, substr() takes the whole rest. The token must be given in lower case,
        // since just the list side is folded.
        if (toLower(trimOws(list.substr(0, comma))) == token) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// Decimal digits only, saturating at the largest size (which no limit admits).
bool parseLength(std::string_view s, std::size_t* out) {
    if (s.empty()) return false;
    std::size_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const std::size_t d = static_cast<std::size_t>(c - '0');
        // The test comes before the multiplication, because unsigned arithmetic would wrap to a
        // small, acceptable length. Once n is at the maximum, further digits leave it there.
        n = n > (std::numeric_limits<std::size_t>::max() - d) / 10
                ? std::numeric_limits<std::size_t>::max()
                : n * 10 + d;
    }
    *out = n;
    return true;
}

}  // namespace

void RequestParser::reset() {
    // The limits stay as constructed. Bytes of a following request are still with the caller,
    // since *used did not count them.
    state_ = State::Start;
    request_ = HttpRequest{};
    lineStart_ = requestLineEnd_ = headerLines_ = 0;
    started_ = chunked_ = expectContinue_ = false;
    declaredLength_ = bodyLimit_ = chunkLeft_ = trailerBytes_ = 0;
    errorStatus_ = 0;
    errorReason_.clear();
}

RequestParser::Event RequestParser::fail(int status, std::string reason) {
    state_ = State::Failed;
    errorStatus_ = status;
    errorReason_ = std::move(reason);
    return Event::Error;
}

RequestParser::Event RequestParser::feed(std::string_view data, std::size_t* used) {
    *used = 0;
    switch (state_) {
        case State::Start:
            return feedHead(data, used);
        case State::Failed:
            return Event::Error;
        case State::Done:
            return Event::Complete;
        default:
            return feedBody(data, used);
    }
}

// Scans whole lines from lineStart_, so lines already seen are not searched again. The offsets
// count from the start of data, which is why the caller must feed an unfinished head again from
// its first unconsumed byte.
RequestParser::Event RequestParser::feedHead(std::string_view data, std::size_t* used) {
    while (true) {
        const std::size_t nl = data.find('\n', lineStart_);
        if (nl == std::string_view::npos) break;
        const std::string_view line = withoutCr(data.substr(lineStart_, nl - lineStart_));
        // Zero can mean "no request line yet" because a line end is at least 1.
        if (requestLineEnd_ == 0) {
            if (line.empty()) {
                // An empty line before the request line: consumed and forgotten.
                *used += nl + 1;
                data.remove_prefix(nl + 1);
                lineStart_ = 0;
                continue;
            }
            // The count includes the line ending, so with a limit of 8192 a CRLF line has 8190
            // characters to use.
            if (nl + 1 > limits_.maxRequestLine) return fail(414, "the request line is too long");
            requestLineEnd_ = nl + 1;
        } else if (line.empty()) {
            const std::size_t headEnd = nl + 1;
            *used += headEnd;
            return parseHead(data.substr(0, headEnd));
        } else if (++headerLines_ > limits_.maxHeaderCount) {
            return fail(431, "too many header fields");
        }
        lineStart_ = nl + 1;
    }
    // Empty lines were cut from data above, so they alone do not make a request count as begun.
    if (!data.empty()) started_ = true;
    if (requestLineEnd_ == 0) {
        // An unfinished line is measured too; otherwise a client that sends no newline could make
        // the caller buffer without end.
        if (data.size() > limits_.maxRequestLine) return fail(414, "the request line is too long");
    } else if (data.size() - requestLineEnd_ > limits_.maxHeaderBytes) {
        return fail(431, "the header fields are too large");
    }
    return Event::NeedMore;
}

RequestParser::Event RequestParser::parseHead(std::string_view head) {
    started_ = true;
    const std::string_view requestLine = withoutCr(head.substr(0, requestLineEnd_ - 1));
    // Measured again because a head that arrives whole never reaches the size check in feedHead().
    // The 2 allows for the CRLF of the closing empty line.
    if (head.size() - requestLineEnd_ > limits_.maxHeaderBytes + 2)
        return fail(431, "the header fields are too large");

    const std::size_t sp1 = requestLine.find(' ');
    // When there is no first space, the second search is skipped: npos + 1 would wrap to 0 and
    // search from the start.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    // Exactly two spaces are accepted, so "GET /a b HTTP/1.1" fails here instead of being split by
    // guesswork.
    if (sp2 == std::string_view::npos || requestLine.find(' ', sp2 + 1) != std::string_view::npos)
        return fail(400, "malformed request line");
    const std::string_view method = requestLine.substr(0, sp1);
    const std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = requestLine.substr(sp2 + 1);
    if (!isToken(method)) return fail(400, "malformed method");
    if (target.empty() || target.front() != '/') return fail(400, "the target is not a path");
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return fail(400, "control characters in the target");
    // Fixed positions suffice for "HTTP/d.d". "HTTP/2" is too short and gives 400, while
    // "HTTP/2.0" is well-formed and gives 505 below.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
        version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9')
        return fail(400, "malformed version");
    if (version[5] != '1' || (version[7] != '0' && version[7] != '1'))
        return fail(505, "only HTTP/1.0 and HTTP/1.1 are served");

    HttpRequest& r = request_;
    r.method = std::string(method);
    r.target = std::string(target);
    r.minorVersion = version[7] - '0';
    // The query is cut off before the path is decoded, so an encoded question mark (%3F) cannot
    // start one.
    const std::size_t q = target.find('?');
    r.path = percentDecode(target.substr(0, q), false);
    if (q != std::string_view::npos) {
        r.query = std::string(target.substr(q + 1));
        r.params = parseQuery(r.query);
    }

    std::string_view rest = head.substr(requestLineEnd_);
    bool haveLength = false, connectionClose = false, connectionKeepAlive = false;
    std::size_t hosts = 0;
    while (!rest.empty()) {
        // The head ends with an empty line, so a newline is found each time and nl + 1 stays
        // within rest.
        const std::size_t nl = rest.find('\n');
        const std::string_view line = withoutCr(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
        if (line.empty()) break;
        if (line.front() == ' ' || line.front() == '\t')
            return fail(400, "folded header lines are not accepted");
        // A space before the colon, as in "Host : a", fails too, since a space is not a token
        // character.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return fail(400, "malformed header field");
        const std::string_view value = trimOws(line.substr(colon + 1));
        for (char c : value)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
                return fail(400, "control characters in a header field");
        std::string name = toLower(line.substr(0, colon));
        if (name == "content-length") {
            std::size_t n = 0;
            if (!parseLength(value, &n)) return fail(400, "malformed Content-Length");
            // Repeating the same length is accepted; two different ones would leave it open where
            // the body ends.
            if (haveLength && n != declaredLength_) return fail(400, "conflicting Content-Length");
            haveLength = true;
            declaredLength_ = n;
        } else if (name == "transfer-encoding") {
            // A second Transfer-Encoding header is refused as well as a list such as "gzip,
            // chunked".
            if (chunked_ || toLower(value) != "chunked")
                return fail(501, "only the chunked transfer coding is understood");
            chunked_ = true;
        } else if (name == "connection") {
            // Flags are or-ed, so several Connection headers add up.
            connectionClose |= listHas(value, "close");
            connectionKeepAlive |= listHas(value, "keep-alive");
        } else if (name == "expect") {
            if (toLower(value) != "100-continue") return fail(417, "unknown expectation");
            expectContinue_ = true;
        } else if (name == "host") {
            // RFC 9112: one Host, well-formed; HTTP/1.1 needs it.
            if (++hosts > 1) return fail(400, "more than one Host header");
            if (!isValidHost(value)) return fail(400, "malformed Host header");
        }
        r.headers.emplace_back(std::move(name), std::string(value));
    }
    if (hosts == 0 && r.minorVersion == 1) return fail(400, "no Host header");
    if (chunked_ && haveLength) return fail(400, "both Content-Length and Transfer-Encoding");
    if (chunked_ && r.minorVersion == 0) return fail(400, "chunked bodies need HTTP/1.1");
    // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless asked to stay open. When
    // both words appear, close wins.
    r.keepAlive = r.minorVersion == 1 ? !connectionClose : connectionKeepAlive && !connectionClose;
    // With no body to come there is nothing to hold back, so the expectation is dropped. A chunked
    // body keeps it, as its size is not known yet.
    if (!chunked_ && declaredLength_ == 0) expectContinue_ = false;
    if (r.minorVersion == 0) expectContinue_ = false;

    // A declared length is not compared with any limit here; setBodyLimit() does that once the
    // route is known.
    bodyLimit_ = limits_.maxBody;
    state_ = chunked_ ? State::ChunkSize : State::Body;
    return Event::Head;
}

bool RequestParser::setBodyLimit(std::size_t limit) {
    // A route can lower the server-wide limit but not raise it.
    bodyLimit_ = std::min(limit, limits_.maxBody);
    if (!chunked_ && declaredLength_ > bodyLimit_) {
        fail(413, "the declared body is over the limit");
        return false;
    }
    // Reserved after the check, so a declared length over the limit allocates nothing.
    if (!chunked_) request_.body.reserve(declaredLength_);
    return true;
}

// Runs through as many states as the bytes allow. pos is local and reaches *used on NeedMore or
// Complete, so an unfinished size or trailer line must be fed again.
RequestParser::Event RequestParser::feedBody(std::string_view data, std::size_t* used) {
    std::size_t pos = 0;
    auto done = [&] {
        *used = pos;
        state_ = State::Done;
        return Event::Complete;
    };
    while (true) {
        switch (state_) {
            case State::Body: {
                // Takes no more than the body lacks: with 5 declared, 3 stored and 10 given, 2 are
                // taken and 8 stay for the next request. A length of 0 completes even on empty
                // data.
                const std::size_t n =
                    std::min(declaredLength_ - request_.body.size(), data.size() - pos);
                request_.body.append(data.substr(pos, n));
                pos += n;
                if (request_.body.size() == declaredLength_) return done();
                *used = pos;
                return Event::NeedMore;
            }
            case State::ChunkSize: {
                const std::size_t nl = data.find('\n', pos);
                if (nl == std::string_view::npos) {
                    if (data.size() - pos > kMaxChunkLine)
                        return fail(400, "chunk size line too long");
                    *used = pos;
                    return Event::NeedMore;
                }
                if (nl - pos > kMaxChunkLine) return fail(400, "chunk size line too long");
                const std::string_view line = withoutCr(data.substr(pos, nl - pos));
                std::size_t size = 0, i = 0;
                for (; i < line.size(); ++i) {
                    const char c = line[i];
                    int d = -1;
                    if (c >= '0' && c <= '9')
                        d = c - '0';
                    else if (c >= 'a' && c <= 'f')
                        d = c - 'a' + 10;
                    else if (c >= 'A' && c <= 'F')
                        d = c - 'A' + 10;
                    if (d < 0) break;
                    size = size * 16 + static_cast<std::size_t>(d);
                    // Checked after each digit, so a long run of digits stops at the limit instead
                    // of growing on. "1a" gives 1, then 1 * 16 + 10 = 26.
                    if (size > bodyLimit_) return fail(413, "the body is over the limit");
                }
                // At least one digit is needed; whatever follows a semicolon or blank is ignored.
                if (i == 0 ||
                    (i < line.size() && line[i] != ';' && line[i] != ' ' && line[i] != '\t'))
                    return fail(400, "malformed chunk size");
                // Each chunk passed this test, so the stored body never exceeds the limit and the
                // subtraction cannot wrap. With a limit of 100 and 90 stored, a chunk of 11 is
                // refused.
                if (size > bodyLimit_ - request_.body.size())
                    return fail(413, "the body is over the limit");
                pos = nl + 1;
                chunkLeft_ = size;
                // The chunk of size 0 ends the data, and trailers follow it.
                state_ = size == 0 ? State::Trailers : State::ChunkData;
                break;
            }
            case State::ChunkData: {
                const std::size_t n = std::min(chunkLeft_, data.size() - pos);
                request_.body.append(data.substr(pos, n));
                pos += n;
                chunkLeft_ -= n;
                if (chunkLeft_ > 0) {
                    *used = pos;
                    return Event::NeedMore;
                }
                state_ = State::ChunkEnd;
                break;
            }
            case State::ChunkEnd: {
                const std::string_view rest = data.substr(pos);
                if (rest.starts_with("\r\n")) {
                    pos += 2;
                } else if (rest.starts_with("\n")) {
                    pos += 1;
                } else if (rest.empty() || rest == "\r") {
                    *used = pos;
                    return Event::NeedMore;
                } else {
                    return fail(400, "a chunk does not end where its size says");
                }
                state_ = State::ChunkSize;
                break;
            }
            case State::Trailers: {
                const std::size_t nl = data.find('\n', pos);
                if (nl == std::string_view::npos) {
                    // The unfinished part is tested but not added to trailerBytes_: it will be fed
                    // again and would count twice.
                    if (trailerBytes_ + (data.size() - pos) > limits_.maxHeaderBytes)
                        return fail(431, "the trailer fields are too large");
                    *used = pos;
                    return Event::NeedMore;
                }
                const std::string_view line = withoutCr(data.substr(pos, nl - pos));
                trailerBytes_ += nl + 1 - pos;
                if (trailerBytes_ > limits_.maxHeaderBytes)
                    return fail(431, "the trailer fields are too large");
                pos = nl + 1;
                if (line.empty()) return done();  // trailers are read and ignored
                break;
            }
            default:
                return Event::Error;
        }
    }
}

}  // namespace mirel::server
