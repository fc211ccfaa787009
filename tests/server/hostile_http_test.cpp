// Hostile HTTP, as one table of raw requests: every limit of docs/server.md (header fields,
// request line, declared and chunked bodies, JSON depth, repeated members, texts no store can
// keep, range parts, wrong methods) is refused with its status, stores nothing, and leaves the
// server's memory where it was; and the server still serves afterwards.
#include <fstream>
#include <vector>

#include "server_fixture.h"

namespace mirel::server::testing {
namespace {

// Resident memory of this process (the server runs in it), in KiB.
long residentKiB() {
    // Linux only: the kernel writes this file afresh on each open, so every call gets a current
    // figure. If it cannot be opened or has no VmRSS line, the loop finds nothing and the result
    // is 0.
    std::ifstream in("/proc/self/status");
    std::string line;
    // The prefix is six characters long, so substr(6) leaves padding, number and unit; stol skips
    // the padding and stops at the unit.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The length is taken from the body itself, so a refusal of such a request is about its content,
// not its framing. Each line in extra must bring its own CRLF, because Content-Length follows it
// directly.
std::string post(const std::string& path, const std::string& body, const std::string& extra = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: t\r\nX-Access-Token: " + kToken + "\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// As in post(), extra is whole lines ending in CRLF; the last CRLF here is the blank line that
// ends the header.
std::string get(const std::string& path, const std::string& extra = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

struct Hostile {
    // Shown when a check fails, but also read by the test: a 400 whose text contains "request
    // line" must end the connection, so rewording it can drop that check.
    const char* what;
    std::string request;
    int status;
    std::string allow = "";  // the Allow header of a 405
};

using HostileHttp = ServerTest;

TEST_P(HostileHttp, EveryLimitRefusesWithItsStatusStoresNothingAndKeepsMemoryBounded) {
    std::string manyFields, bigFields, ranges = "bytes=0-";
    // About 900 bytes in total, so it is the number of fields that is refused and not their size.
    for (int i = 0; i < 101; ++i) manyFields += "X-" + std::to_string(i) + ": v\r\n";
    // The reverse case: 64 fields, fewer than above, but 64,758 bytes together.
    for (int i = 0; i < 64; ++i)
        bigFields += "X-Pad-" + std::to_string(i) + ": " + std::string(1000, 'p') + "\r\n";
    // Gives 2,701 parts, each asking for the icon from its first byte to its end; answering them
    // one by one would send it 2,701 times.
    for (int i = 0; i < 2700; ++i) ranges += ",0-";
    const std::string create = R"({"version":"1","os":"A","location":"L","sdate":"d","dau":1})";
    // The raw string closes right after the quote that opens the token's value; the last piece
    // adds the closing quote and brace.
    const std::string feedback =
        R"({"email":"e","subject":"s","message":"m","token":")" + kToken + "\"}";
    // The two oversized declared bodies are never sent, so the answer has to come from the header
    // alone. The chunk size is hexadecimal: 30000 is 196,608 bytes, above 131,072. The 33 brackets
    // are properly closed, so that row is valid JSON and tests depth, not syntax. The Host rows
    // answered with 200 mark the accepted side, 65535 being the highest port.
    const std::vector<Hostile> table = {
        {"101 header fields", get("/app/latest", manyFields), 431},
        {"64 KiB of header fields", get("/app/latest", bigFields), 431},
        {"a request line of 9000 bytes", get("/app/latest?" + std::string(9000, 'q')), 414},
        {"2,700 range parts on an icon: the whole icon, once",
         get("/icons/alpha.png", "Range: " + ranges + "\r\n"), 200},
        {"a declared body of 10^12 bytes, not sent",
         "POST /gamefeedback HTTP/1.1\r\nHost: t\r\nContent-Length: 1000000000000\r\n\r\n", 413},
        {"a counter body over 64 KiB",
         "POST /mirel-card-game HTTP/1.1\r\nHost: t\r\nX-Access-Token: " + kToken +
             "\r\nContent-Length: 70000\r\n\r\n",
         413},
        {"a chunked body over 128 KiB",
         "POST /gamefeedback HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n30000\r\n" +
             std::string(0x30000, 'c') + "\r\n0\r\n\r\n",
         413},
        {"JSON nested 32,000 deep", post("/mirel-card-game", std::string(32000, '[')), 400},
        {"JSON nested 33 deep in a member",
         post("/mirel-card-game", R"({"version":"1","os":"A","location":"L","sdate":"d","x":)" +
                                      std::string(33, '[') + std::string(33, ']') + "}"),
         400},
        {"a member given twice",
         post("/mirel-card-game",
              R"({"version":"1","os":"A","location":"L","sdate":"d","dau":1,"dau":1})"),
         400},
        {"a sign-in with two names",
         post("/games/signin", R"({"deviceId":"d","name":"Ann","name":"Eve"})"), 400},
        {"a U+0000 in feedback",
         post("/gamefeedback",
              R"({"email":"e","subject":"s","message":"a\u0000b","token":")" + kToken + "\"}"),
         400},
        {"a location that is not UTF-8",
         post("/mirel-card-game?type=patch&where[sdate]=d&where[version]=1&where[os]=A&where["
              "location]=%FF",
              R"({"dau":1})"),
         400},
        {"PUT on the counter endpoint",
         "PUT /mirel-card-game HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\n\r\n", 405, "POST"},
        {"DELETE on the sign-in", "DELETE /games/signin HTTP/1.1\r\nHost: t\r\n\r\n", 405, "POST"},
        {"GET on score reports", get("/games/score"), 405, "POST"},
        {"POST on the top list", post("/games/top", "{}"), 405, "GET, HEAD"},
        {"PATCH on an icon",
         "PATCH /icons/alpha.png HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\n\r\n", 405,
         "GET, HEAD"},
        {"a malformed request line", "GET/app/latest HTTP/1.1\r\n\r\n", 400},
        {"HTTP/2.0", "GET /app/latest HTTP/2.0\r\n\r\n", 505},
        // Host (RFC 9112): exactly one, and a host with an optional port that is a port.
        {"no Host in HTTP/1.1", "GET /app/latest HTTP/1.1\r\n\r\n", 400},
        {"two Host lines", "GET /app/latest HTTP/1.1\r\nHost: a\r\nHost: a\r\n\r\n", 400},
        {"Host [::1 unclosed", "GET /app/latest HTTP/1.1\r\nHost: [::1\r\n\r\n", 400},
        {"Host port 99999", "GET /app/latest HTTP/1.1\r\nHost: x:99999\r\n\r\n", 400},
        {"Host port -1", "GET /app/latest HTTP/1.1\r\nHost: x:-1\r\n\r\n", 400},
        {"Host with a path", "GET /app/latest HTTP/1.1\r\nHost: x/y\r\n\r\n", 400},
        {"Host with user info", "GET /app/latest HTTP/1.1\r\nHost: u@x\r\n\r\n", 400},
        {"Host [zz]", "GET /app/latest HTTP/1.1\r\nHost: [zz]:80\r\n\r\n", 400},
        {"an HTTP/1.0 request without Host", "GET /app/latest HTTP/1.0\r\n\r\n", 200},
        {"Host [::1]:8420", "GET /app/latest HTTP/1.1\r\nHost: [::1]:8420\r\n\r\n", 200},
        {"Host 192.0.2.1:65535", "GET /app/latest HTTP/1.1\r\nHost: 192.0.2.1:65535\r\n\r\n", 200},
        {"both a length and chunks",
         "POST /gamefeedback HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nTransfer-Encoding: "
         "chunked\r\n\r\n",
         400},
    };
    // Read after the table is built, so its own large strings are not counted as growth. The limit
    // below is in KiB too: 64 * 1024 is 64 MiB.
    const long before = residentKiB();
    // Repeating the table lets memory kept per request add up.
    for (int round = 0; round < 3; ++round) {
        for (const auto& h : table) {
            // A new connection for each row, since some refusals close it and unread bytes of one
            // request could be taken for the start of the next.
            RawConnection c(port());
            ASSERT_TRUE(c.send(h.request)) << h.what;
            const auto r = c.read();
            EXPECT_EQ(r.status, h.status) << h.what << "\n" << r.head;
            if (h.status != 200) {
                auto j = Json::parse(r.body, nullptr, false);
                EXPECT_EQ(j["error"], true) << h.what << ": " << r.body;
            }
            // Compared as exact text, so the order in "GET, HEAD" matters.
            if (!h.allow.empty()) {
                EXPECT_EQ(r.header("allow"), h.allow) << h.what;
            }
            if (h.status == 200 && h.request.find("/icons/") != std::string::npos) {
                // Equality, not a search: a second copy or multipart wrapping would fail. The \x89
                // escape ends at P, which is no hex digit.
                EXPECT_EQ(r.body, "\x89PNG fixture") << h.what;
                EXPECT_EQ(r.header("accept-ranges"), "none") << h.what;
            }
            // Refused framing or limits end the connection; other refusals keep it.
            if (h.status == 413 || h.status == 414 || h.status == 431 || h.status == 505 ||
                (h.status == 400 &&
                 std::string(h.what).find("request line") != std::string::npos)) {
                EXPECT_TRUE(c.closedByServer()) << h.what;
            }
        }
    }
    // Allocator caches aside, three rounds of the table leave no lasting growth.
    EXPECT_LT(residentKiB() - before, 64 * 1024);

    // Must come before the good requests below, which do store. Empty also rules out a row without
    // counters, which would be listed with an empty name and total 0.
    EXPECT_TRUE(store().counterTotals().empty());
    EXPECT_EQ(store().tapCount(), 0);
    EXPECT_EQ(store().feedbackCount(), 0);
    EXPECT_EQ(store().playerCount(), 0);

    // Still serving, and the well-formed neighbours of the refused requests work.
    for (const auto& ok : {post("/mirel-card-game", create), post("/gamefeedback", feedback)}) {
        RawConnection c(port());
        ASSERT_TRUE(c.send(ok));
        EXPECT_EQ(c.read().status, 200);
    }
    // Exactly one: the count was 0 after the table, and only the second request above is feedback.
    EXPECT_EQ(store().feedbackCount(), 1);
}

// The whole table runs against each store, and the expected statuses are the same for both.
// PostgreSQL text cannot hold U+0000, for instance, yet that row must give 400 with SQLite as
// well.
INSTANTIATE_TEST_SUITE_P(Stores, HostileHttp,
                         ::testing::Values(StoreKind::SQLite, StoreKind::PostgreSQL), storeName);

}  // namespace
}  // namespace mirel::server::testing
