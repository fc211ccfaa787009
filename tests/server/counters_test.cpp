// The counter endpoint over HTTP, on both stores: lookup, create and patch adding up per row,
// query values that need decoding, refused requests that store nothing, and exact totals under
// concurrent clients.
#include <map>
#include <vector>

#include "server_fixture.h"

namespace mirel::server::testing {
namespace {

// The counter endpoint takes the token from this header only; a token in the body is refused
// below.
const httplib::Headers kAuth = {{"X-Access-Token", kToken}};

// Names a row in the query. The values are encoded because a bare & in the location "a&b#c%d"
// would end the value at "a". The game is not included, as it is part of the path.
std::string whereQuery(const CounterKey& k) {
    return "where[sdate]=" + encode(k.sdate) + "&where[version]=" + encode(k.version) +
           "&where[os]=" + encode(k.os) + "&where[location]=" + encode(k.location);
}

// Puts the row's four fields and the counters side by side in one object. Counters are written
// last, so one named like a row field would replace it.
Json createBody(const CounterKey& k, const Json& counters) {
    Json b{{"version", k.version}, {"os", k.os}, {"location", k.location}, {"sdate", k.sdate}};
    for (const auto& [name, v] : counters.items()) b[name] = v;
    return b;
}

// Stored totals as "date|version|os|location|counter" -> total.
std::map<std::string, std::int64_t> totals(Store& store) {
    // A sorted map makes the comparison independent of the order in which a store lists its
    // totals.
    std::map<std::string, std::int64_t> out;
    for (const auto& t : store.counterTotals())
        out[t.key.sdate + "|" + t.key.version + "|" + t.key.os + "|" + t.key.location + "|" +
            t.name] = t.total;
    return out;
}

// Sends the three kinds of request the tests combine. A create names its row in the body, while a
// lookup and a patch name it in the query.
class Counters : public ServerTest {
protected:
    std::int64_t lookup(httplib::Client& c, const CounterKey& k) {
        auto r = c.Get(("/mirel-card-game/count?" + whereQuery(k)).c_str(), kAuth);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The -1 keeps a failed lookup from passing as a count.
        EXPECT_TRUE(r);
        if (!r) return -1;
        EXPECT_EQ(r->status, 200) << r->body;
        auto j = Json::parse(r->body);
        // The answer's location is the same for every row, even for one whose own location is
        // "a&b#c%d", so it does not echo the row that was asked for.
        EXPECT_EQ(j["location"], "Lisbon");
        return j["count"].get<std::int64_t>();
    }
    int create(httplib::Client& c, const CounterKey& k, const Json& counters) {
        auto r =
            c.Post("/mirel-card-game", kAuth, createBody(k, counters).dump(), "application/json");
        return r ? r->status : -1;
    }
    int patch(httplib::Client& c, const CounterKey& k, const Json& counters) {
        auto r = c.Post(("/mirel-card-game?type=patch&" + whereQuery(k)).c_str(), kAuth,
                        counters.dump(), "application/json");
        return r ? r->status : -1;
    }
};

// The location holds every character that means something in a query.
const CounterKey kRow{"mirel-card-game", "2024-05-01", "1.0.0", "Android", "a&b#c%d"};

// Follows dau through one row: 1 from the create, 1 from the patch and 2 from the second create
// make the 4 expected at the end.
TEST_P(Counters, LookupCreateAndPatchAddUpPerRowWithDecodedValues) {
    EXPECT_EQ(lookup(http(), kRow), 0);
    EXPECT_EQ(create(http(), kRow, {{"no_of_first_time_users", 1}, {"dau", 1}}), 200);
    EXPECT_EQ(lookup(http(), kRow), 1);
    EXPECT_EQ(patch(http(), kRow, {{"dau", 1}, {"P4P", 3}}), 200);
    // A second create for the same row adds to it instead of making another.
    EXPECT_EQ(create(http(), kRow, {{"dau", 2}}), 200);
    // Still 1 after two creates and a patch: the count says how many rows match, not how many
    // requests were made.
    EXPECT_EQ(lookup(http(), kRow), 1);

    // The hostile location is one value: "a" alone, or the row cut at "&", is another row.
    CounterKey cut = kRow;
    // Had the server split the decoded value at its &, the row would have been stored under "a"
    // and this lookup would find it.
    cut.location = "a";
    EXPECT_EQ(lookup(http(), cut), 0);
    // A patch of an absent row creates it.
    CounterKey other = kRow;
    other.sdate = "2024-05-02";
    EXPECT_EQ(patch(http(), other, {{"dau", 1}}), 200);
    EXPECT_EQ(lookup(http(), other), 1);

    // P4P was absent from the first create, so its 3 also shows that a patch can add a new counter
    // to an existing row.
    const std::map<std::string, std::int64_t> expected = {
        {"2024-05-01|1.0.0|Android|a&b#c%d|P4P", 3},
        {"2024-05-01|1.0.0|Android|a&b#c%d|dau", 4},
        {"2024-05-01|1.0.0|Android|a&b#c%d|no_of_first_time_users", 1},
        {"2024-05-02|1.0.0|Android|a&b#c%d|dau", 1}};
    EXPECT_EQ(totals(store()), expected);
}

// One request that must be refused, and the status it must get.
struct Refusal {
    const char* what;
    std::string path;
    httplib::Headers headers;
    std::string body;  // empty: a GET
    int status;
};

TEST_P(Counters, RefusedRequestsAnswerJsonErrorsAndStoreNothing) {
    const std::string base = "/mirel-card-game";
    const std::string patchPath = base + "?type=patch&" + whereQuery(kRow);
    auto body = [](const Json& counters) { return createBody(kRow, counters).dump(); };
    // Nearly every case has a single fault, so the status points to it. 1001 is just over the
    // limit, and 18446744073709551615 does not fit a signed 64-bit number, so a careless
    // conversion would turn it into -1. The padding after the body over 64 KiB is white space,
    // which leaves the JSON valid, so only its size can be the reason.
    const std::vector<Refusal> cases = {
        {"lookup without token", base + "/count?" + whereQuery(kRow), {}, "", 401},
        {"lookup with a wrong token",
         base + "/count?" + whereQuery(kRow),
         {{"X-Access-Token", kToken.substr(1) + "x"}},
         "",
         401},
        {"lookup without os", base + "/count?where[sdate]=d&where[version]=v&where[location]=l",
         kAuth, "", 400},
        {"create without token", base, {}, body({{"dau", 1}}), 401},
        {"create with the token in the body only",
         base,
         {},
         createBody(kRow, {{"dau", 1}, {"token", kToken}}).dump(),
         401},
        {"malformed JSON", base, kAuth, "{\"version\":", 400},
        {"a JSON array", base, kAuth, "[1,2]", 400},
        {"create without version", base, kAuth, R"({"os":"o","location":"l","sdate":"d","dau":1})",
         400},
        {"version not a text", base, kAuth,
         R"({"version":1,"os":"o","location":"l","sdate":"d","dau":1})", 400},
        {"a zero amount beside a good one", base, kAuth, body({{"dau", 1}, {"signup", 0}}), 400},
        {"an amount over 1000", base, kAuth, body({{"dau", 1001}}), 400},
        {"a huge amount", base, kAuth, body({{"dau", 18446744073709551615ull}}), 400},
        {"a negative amount", base, kAuth, body({{"dau", -1}}), 400},
        {"a fraction", base, kAuth, body({{"dau", 1.5}}), 400},
        {"a number as text", base, kAuth, body({{"dau", "1"}}), 400},
        {"a name with a dash", base, kAuth, body({{"no-dash", 1}}), 400},
        {"a name of 65 characters", base, kAuth, body({{std::string(65, 'n'), 1}}), 400},
        {"patch without where", base + "?type=patch", kAuth, R"({"dau":1})", 400},
        {"patch of another type", base + "?type=put&" + whereQuery(kRow), kAuth, R"({"dau":1})",
         400},
        {"patch without token", patchPath, {}, R"({"dau":1})", 401},
        {"patch with a bad amount", patchPath, kAuth, R"({"dau":1,"x":true})", 400},
        {"a body over 64 KiB", base, kAuth,
         body({{"dau", 1}, {"pad_pad", 1}}) + std::string(64 * 1024, ' '), 413},
        {"a body over every limit", base, kAuth, std::string(300 * 1024, ' '), 413},
    };
    for (const auto& c : cases) {
        // An empty body selects a GET, so a POST without a body cannot be expressed in this table.
        auto r = c.body.empty()
                     ? http().Get(c.path.c_str(), c.headers)
                     : http().Post(c.path.c_str(), c.headers, c.body, "application/json");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        // With exceptions off, an answer that is not JSON gives a discarded value instead of a
        // parse error.
        auto j = Json::parse(r->body, nullptr, false);
        EXPECT_EQ(j["error"], true) << c.what << ": " << r->body;
        // The message is the same for a missing and a wrong token, so the answer does not tell
        // which it was.
        if (c.status == 401) {
            EXPECT_EQ(j["message"], "unauthorized") << c.what;
        }
    }
    // One check after all the cases. It also covers the bodies that pair a good amount with a bad
    // one: the good dau must not be stored when its neighbour is refused.
    EXPECT_TRUE(store().counterTotals().empty());
}

// Eight clients each submit 500 times the way the game does: a lookup, then a create when the
// row is absent or a patch when it exists. Clients racing on the first create must still add up.
TEST_P(Counters, ConcurrentSubmissionsAddUpExactly) {
    // Each submission adds 1 to both counters, so each total must end at 8 * 500 = 4000.
    constexpr int kClients = 8, kSubmissions = 500;
    const CounterKey key{"mirel-card-game", "2024-06-01", "1.0.0", "Android", "Others"};
    std::vector<std::thread> clients;
    // Atomic because all client threads add to it. The threads only count failures, and the main
    // thread judges them after the joins.
    std::atomic<int> failures{0};
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            // A client per thread, so that requests overlap on separate connections instead of
            // taking turns on one.
            auto c = makeClient();
            const Json counters{{"no_of_games_played", 1}, {"P4P", 1}};
            for (int n = 0; n < kSubmissions; ++n) {
                auto r = c->Get(("/mirel-card-game/count?" + whereQuery(key)).c_str(), kAuth);
                // A failed lookup skips its write, so it shows both in failures and as a total
                // that falls short.
                if (!r || r->status != 200) {
                    ++failures;
                    continue;
                }
                // This may be out of date by the time of the write: two clients can both see 0 and
                // both create. Nothing is lost, because a create for an existing row adds to it.
                const bool exists = Json::parse(r->body)["count"] != 0;
                auto w = exists
                             ? c->Post(("/mirel-card-game?type=patch&" + whereQuery(key)).c_str(),
                                       kAuth, counters.dump(), "application/json")
                             : c->Post("/mirel-card-game", kAuth, createBody(key, counters).dump(),
                                       "application/json");
                if (!w || w->status != 200) ++failures;
            }
        });
    }
    // The threads use this function's local variables by reference, and the totals are final only
    // once all of them have ended.
    for (auto& t : clients) t.join();
    EXPECT_EQ(failures, 0);
    const std::map<std::string, std::int64_t> expected = {
        {"2024-06-01|1.0.0|Android|Others|P4P", kClients * kSubmissions},
        {"2024-06-01|1.0.0|Android|Others|no_of_games_played", kClients * kSubmissions}};
    EXPECT_EQ(totals(store()), expected);
}

// Runs every test above on both stores, so adding up under concurrent writes is proved for each.
INSTANTIATE_TEST_SUITE_P(Stores, Counters,
                         ::testing::Values(StoreKind::SQLite, StoreKind::PostgreSQL), storeName);

}  // namespace
}  // namespace mirel::server::testing
