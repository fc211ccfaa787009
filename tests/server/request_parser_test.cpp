// The pure pieces under the server's HTTP side, each a table of cases: the request parser (fed at
// once and byte by byte, which must agree), the clean-up of player names, and the sign-in
// limit's buckets. (The JSON entry point's checks are tests/base/'s.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/rate_limiter.h"
#include "server/request_parser.h"
#include "server/validate.h"

namespace mirel::server {
namespace {

// What one run of parse() ended with. On NeedMore the request is left empty and the status 0, so a
// test that reads request has to expect Complete first.
struct Outcome {
    RequestParser::Event event = RequestParser::Event::NeedMore;
    int status = 0;
    HttpRequest request;
    std::size_t consumed = 0;
};

// Feeds input the way a connection does, in pieces of `step` bytes (0: all at once), with the
// route's body limit set when the head is in.
Outcome parse(const std::string& input, std::size_t bodyLimit, std::size_t step) {
    RequestParser p;
    // The buffer keeps bytes already used, so pos is both the offset of the next unread byte and
    // the running total reported as consumed.
    std::string buffer;
    std::size_t pos = 0, given = 0;
    while (true) {
        // With step 0 the first pass takes the whole input and the check at the bottom ends the
        // loop before a second append. With step 1, given moves one byte a pass, and min() keeps
        // the last piece inside the input.
        const std::size_t n = step == 0 ? input.size() : std::min(step, input.size() - given);
        buffer.append(input, given, n);
        given += n;
        while (true) {
            std::size_t used = 0;
            // The view is built afresh for each call because append() may move the buffer's
            // storage. Bytes the parser did not count in used are offered again, together with
            // whatever came after them.
            const auto ev = p.feed(std::string_view(buffer).substr(pos), &used);
            pos += used;
            if (ev == RequestParser::Event::Head) {
                // The limit has to be in place before the next feed(), which may already meet the
                // body. Looping without reading more input matters too: at step 0 everything has
                // been given, and a short body may be waiting in the buffer.
                p.setBodyLimit(bodyLimit);
                continue;
            }
            if (ev == RequestParser::Event::NeedMore) break;
            return {ev, p.errorStatus(), p.request(), pos};
        }
        // Input has run out in the middle of a request. No case in the table expects NeedMore, so
        // a parser that stalls on a fault instead of refusing it fails the test.
        if (given == input.size()) return {RequestParser::Event::NeedMore, 0, {}, pos};
    }
}

struct Case {
    const char* what;
    std::string input;
    int status;        // 0: complete; otherwise the error status
    std::string body;  // of a complete request
    // In bytes. Cases that leave it out get 1024, so only those about the limit itself name a
    // smaller one.
    std::size_t bodyLimit = 1024;
};

TEST(RequestParser, AcceptsWellFormedRequestsAndRefusesEachLimitAndFault) {
    const std::string get = "GET / HTTP/1.1\r\nHost: h\r\n";
    std::string manyHeaders = get;
    for (int i = 0; i < 101; ++i) manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
    const std::vector<Case> cases = {
        {"a GET", get + "\r\n", 0, ""},
        {"a body by length", "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello", 0,
         "hello"},
        {"chunks with an extension and a trailer",
         "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: "
         "chunked\r\n\r\n4\r\nWiki\r\n5;x=1\r\npedia\r\n0\r\nT: 1\r\n\r\n",
         0, "Wikipedia"},
        {"bare LF line ends", "POST /p HTTP/1.1\nHost: h\nContent-Length: 2\n\nok", 0, "ok"},
        {"empty lines before the request line", "\r\n\r\n" + get + "\r\n", 0, ""},
        {"a body exactly at the limit",
         "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\nabcd", 0, "abcd", 4},
        {"a request line over 8 KiB", "GET /" + std::string(9000, 'a'), 414, ""},
        {"101 header fields", manyHeaders + "\r\n", 431, ""},
        {"header fields over 16 KiB, unfinished", get + "X: " + std::string(17000, 'v'), 431, ""},
        {"a declared body over the limit",
         "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\n", 413, "", 4},
        {"a declared length of 10^30",
         "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000000000000000000000000000\r\n\r\n",
         413, ""},
        {"chunks over the limit",
         "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: "
         "chunked\r\n\r\n3\r\nabc\r\n3\r\nabc\r\n",
         413, "", 5},
        {"a chunk size past any limit",
         "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: "
         "chunked\r\n\r\nffffffffffffffffffff\r\n",
         413, ""},
        {"a malformed chunk size",
         "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, ""},
        {"a chunk longer than its size",
         "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nabc\r\n", 400, ""},
        {"length and chunks together",
         "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         400, ""},
        {"two different lengths",
         "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", 400, ""},
        {"a length that is not a number",
         "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3x\r\n\r\n", 400, ""},
        {"an unknown transfer coding",
         "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip\r\n\r\n", 501, ""},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", 505, ""},
        {"no version", "GET /\r\n\r\n", 400, ""},
        {"a space too many", "GET / x HTTP/1.1\r\n\r\n", 400, ""},
        {"an absolute target", "GET http://h/ HTTP/1.1\r\n\r\n", 400, ""},
        {"a control character in the target", "GET /a\x01 HTTP/1.1\r\n\r\n", 400, ""},
        {"a header without a colon", get + "NoColon\r\n\r\n", 400, ""},
        {"a space before the colon", get + "Host : h\r\n\r\n", 400, ""},
        {"a folded header", get + "A: b\r\n c\r\n\r\n", 400, ""},
        {"a NUL in a header", get + std::string("A: b\0c\r\n\r\n", 10), 400, ""},
        {"an unknown expectation", get + "Expect: coffee\r\n\r\n", 417, ""},
        // Host (RFC 9112): HTTP/1.1 needs one, nobody may send two, and it must be a host.
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400, ""},
        {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", 0, ""},
        {"an empty Host", "GET / HTTP/1.1\r\nHost:\r\n\r\n", 0, ""},
        {"two Host lines", get + "Host: h\r\n\r\n", 400, ""},
        {"two Host lines in HTTP/1.0", "GET / HTTP/1.0\r\nHost: a\r\nhost: a\r\n\r\n", 400, ""},
        {"a malformed Host in HTTP/1.0", "GET / HTTP/1.0\r\nHost: a b\r\n\r\n", 400, ""},
    };
    for (const auto& c : cases) {
        for (std::size_t step : {std::size_t{0}, std::size_t{1}}) {
            const Outcome o = parse(c.input, c.bodyLimit, step);
            const auto want =
                c.status == 0 ? RequestParser::Event::Complete : RequestParser::Event::Error;
            EXPECT_EQ(o.event, want) << c.what << (step ? " (byte by byte)" : "");
            EXPECT_EQ(o.status, c.status) << c.what << (step ? " (byte by byte)" : "");
            if (c.status == 0) {
                EXPECT_EQ(o.request.body, c.body) << c.what;
            }
        }
    }
}

TEST(RequestParser, DecodesTheTargetAndTellsKeepAliveAndLeavesPipelinedBytes) {
    const std::string first =
        "GET /a/b%20c?where%5Bos%5D=An+droid&x=%2&flag HTTP/1.1\r\nHOST: h\r\nExpect: "
        "100-continue\r\n\r\n";
    const Outcome o = parse(first + "GET /next HTTP/1.1\r\nHost: h\r\n\r\n", 0, 0);
    ASSERT_EQ(o.event, RequestParser::Event::Complete);
    EXPECT_EQ(o.consumed, first.size());  // the next request is left for later
    EXPECT_EQ(o.request.path, "/a/b c");
    EXPECT_EQ(o.request.param("where[os]"), "An droid");
    EXPECT_EQ(o.request.param("x"), "%2");  // a broken escape is kept as it is
    EXPECT_TRUE(o.request.hasParam("flag"));
    EXPECT_EQ(o.request.header("host"), "h");
    EXPECT_TRUE(o.request.keepAlive);

    struct KeepAlive {
        const char* head;
        bool keep;
    };
    for (const auto& k :
         {KeepAlive{"GET / HTTP/1.1\r\nHost: h\r\n\r\n", true},
          KeepAlive{"GET / HTTP/1.1\r\nHost: h\r\nConnection: Close\r\n\r\n", false},
          KeepAlive{"GET / HTTP/1.0\r\n\r\n", false},
          KeepAlive{"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true}})
        EXPECT_EQ(parse(k.head, 0, 0).request.keepAlive, k.keep) << k.head;

    // A client waiting for "100 Continue" is told to go on only when it has a body to send.
    RequestParser p;
    std::size_t used = 0;
    ASSERT_EQ(
        p.feed("POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n",
               &used),
        RequestParser::Event::Head);
    EXPECT_TRUE(p.expectsContinue());
}

TEST(PlayerNames, LoseControlAndBidiCharactersAndOuterWhiteSpace) {
    // Some literals are split because a \x escape takes in every hex digit after it: "\xae"
    // directly followed by "Ann" would swallow the A. The one holding a NUL gives its length, 7,
    // or the string would end after "A".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Ann  ", "Ann"},
        {"\xe2\x80\xae"
         "Ann",
         "Ann"},                                             // U+202E right-to-left override
        {"A\xe2\x81\xa6n\xe2\x81\xa9n\xe2\x80\x8f", "Ann"},  // isolates and a right-to-left mark
        {std::string("A\0n\tn\r\n", 7), "Ann"},              // C0 controls
        {"\xc2\x85"
         "Ann\xc2\x9b",
         "Ann"},  // C1 controls
        {"\xc2\xa0"
         "Ann\xe3\x80\x80",
         "Ann"},                                     // no-break and ideographic spaces
        {"Zo\xc3\xab de Wit", "Zo\xc3\xab de Wit"},  // letters and inner spaces stay
        {"\xe2\x80\xae \xe2\x80\xac", ""},           // nothing left: refused by the route
        {"An\xffn", "Ann"},                          // bytes that are not UTF-8
    };
    for (const auto& [raw, clean] : cases) EXPECT_EQ(cleanPlayerName(raw), clean) << raw;
    // Unlike cleanPlayerName, which drops such bytes, storableText puts U+FFFD (ef bf bd) in place
    // of both the NUL and the byte that is not UTF-8.
    EXPECT_EQ(storableText(std::string("a\0b\xff", 4)),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");
}

TEST(RateLimiter, SharesABucketPerIpv6Slash64AndStaysBounded) {
    // The clock handed to the limiter stays at this moment throughout, so no take below can
    // succeed because time has passed.
    auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    RateLimiter limit(
        1, 0, [&] { return t; }, /*maxAddresses=*/3);
    EXPECT_TRUE(limit.take("2001:db8::1"));
    EXPECT_FALSE(limit.take("2001:db8::2"));  // the same /64
    // Same first four groups, 2001:db8:0:0, but written out in full, so the bucket must be chosen
    // from the address's bits and not from its text.
    EXPECT_FALSE(limit.take("2001:db8:0:0:ffff::9"));
    EXPECT_TRUE(limit.take("2001:db8:0:1::1"));  // the next /64
    EXPECT_TRUE(limit.take("203.0.113.1"));
    EXPECT_FALSE(limit.take("203.0.113.1"));
    // A stream of new addresses keeps being served while the table stays within its bound.
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(limit.take("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250)));
}

}  // namespace
}  // namespace mirel::server
