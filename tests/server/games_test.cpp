// The games service over HTTP, on both stores: sign-in with cleaned names and returning players,
// score reports guarded by the player's secret, the top list with the caller's own rank and ties
// in the order reached; and the per-address sign-in limit.
#include <future>
#include <limits>
#include <map>
#include <vector>

#include "server/secrets.h"
#include "server_fixture.h"

namespace mirel::server::testing {
namespace {

class Games : public ServerTest {
protected:
    Json signin(const Json& body, int expectStatus = 200) {
        auto r = http().Post("/games/signin", body.dump(), "application/json");
        EXPECT_TRUE(r);
        if (!r) return nullptr;
        EXPECT_EQ(r->status, expectStatus) << body.dump() << " -> " << r->body;
        return Json::parse(r->body, nullptr, false);
    }
    // Status and body of a score report with the given secret header (none when empty).
    std::pair<int, Json> score(const std::string& id, const std::string& secret,
                               const std::string& scoreJson) {
        httplib::Headers h;
        if (!secret.empty()) h.emplace("X-Player-Secret", secret);
        auto r = http().Post("/games/score", h,
                             R"({"playerId":")" + id + R"(","score":)" + scoreJson + "}",
                             "application/json");
        if (!r) return {-1, nullptr};
        return {r->status, Json::parse(r->body, nullptr, false)};
    }
    Json top(const std::string& query, int expectStatus = 200) {
        auto r = http().Get(("/games/top" + query).c_str());
        EXPECT_TRUE(r);
        if (!r) return nullptr;
        EXPECT_EQ(r->status, expectStatus) << query << " -> " << r->body;
        return Json::parse(r->body, nullptr, false);
    }
};

bool isHex32(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_P(Games, SigninMakesAPlayerAndTheSecretBringsTheSamePlayerBack) {
    const Json ann = signin({{"deviceId", "dev-1"}, {"name", "  Ann  "}});
    EXPECT_EQ(ann["name"], "Ann");
    EXPECT_TRUE(isHex32(ann["secret"])) << ann.dump();
    const std::string id = ann["playerId"];

    const Json again = signin(
        {{"deviceId", "dev-1"}, {"name", "Annie"}, {"playerId", id}, {"secret", ann["secret"]}});
    EXPECT_EQ(again["playerId"], id);
    EXPECT_EQ(again["name"], "Annie");
    EXPECT_EQ(again["secret"], ann["secret"]);
    EXPECT_EQ(store().findPlayer(id)->name, "Annie");
    // The secret is kept only as its hash.
    EXPECT_NE(store().findPlayer(id)->secretHash, ann["secret"].get<std::string>());

    // Someone else's id without its secret is a new player, not a take-over.
    const Json thief = signin({{"deviceId", "dev-2"},
                               {"name", "Eve"},
                               {"playerId", id},
                               {"secret", std::string(32, '0')}});
    EXPECT_NE(thief["playerId"], id);
    EXPECT_EQ(store().findPlayer(id)->name, "Annie");

    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "\xc3\xa9";  // 40 characters, 80 bytes
    EXPECT_EQ(signin({{"deviceId", "d"}, {"name", forty}})["name"], forty);
    // What everyone else will see is cleaned: no control or bidirectional formatting characters.
    EXPECT_EQ(signin({{"deviceId", "d"},
                      {"name",
                       "\xe2\x80\xae"
                       "Mallory\x07\xe2\x81\xa6 "}})["name"],
              "Mallory");
    for (const Json& bad :
         {Json{{"deviceId", "d"}, {"name", "   "}},
          Json{{"deviceId", "d"}, {"name", std::string(41, 'n')}},
          Json{{"deviceId", "d"}, {"name", "\xe2\x80\xae\xe2\x80\x8f\t"}},
          // Invisible characters alone (U+200B, U+FEFF, U+2060, U+3164 and a blank braille
          // pattern, U+2800) are no name either.
          Json{{"deviceId", "d"}, {"name", "\xe2\x80\x8b\xef\xbb\xbf"}},
          Json{{"deviceId", "d"}, {"name", " \xe2\x81\xa0\xe3\x85\xa4\xe2\xa0\x80 "}},
          Json{{"deviceId", "d"}}, Json{{"name", "Bob"}}, Json{{"deviceId", "d"}, {"name", 7}}})
        signin(bad, 400);
    // Joiners inside a visible name are part of it (an emoji sequence, say).
    EXPECT_EQ(signin({{"deviceId", "d"},
                      {"name",
                       "A\xe2\x80\x8d"
                       "B"}})["name"],
              "A\xe2\x80\x8d"
              "B");
    EXPECT_EQ(store().playerCount(), 5);
}

TEST_P(Games, ScoresNeedThePlayersOwnSecretAndKeepTheBest) {
    const Json ann = signin({{"deviceId", "a"}, {"name", "Ann"}});
    const Json bob = signin({{"deviceId", "b"}, {"name", "Bob"}});
    const std::string annId = ann["playerId"], annSecret = ann["secret"];

    auto [status, body] = score(annId, annSecret, "1234");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, Json::parse(R"({"error":false,"best":1234})"));
    EXPECT_EQ(score(annId, annSecret, "50").second["best"], 1234);  // a lower score keeps the best
    EXPECT_EQ(score(annId, annSecret, "9223372036854775807").second["best"], INT64_MAX);

    struct Refused {
        const char* what;
        std::string id, secret, score;
        int status;
    };
    const std::vector<Refused> refused = {
        {"no secret", annId, "", "5", 401},
        {"a wrong secret", annId, std::string(32, 'a'), "5", 401},
        {"another player's id with my secret", bob["playerId"], annSecret, "5", 401},
        {"an unknown player", "nobody", annSecret, "5", 401},
        {"a fraction", annId, annSecret, "1.5", 400},
        {"beyond 64 bits", annId, annSecret, "9223372036854775808", 400},
        {"below 64 bits", annId, annSecret, "-9223372036854775809", 400},
        {"a text", annId, annSecret, "\"100\"", 400},
        {"no number", annId, annSecret, "null", 400},
    };
    for (const auto& r : refused)
        EXPECT_EQ(score(r.id, r.secret, r.score).first, r.status) << r.what;
    EXPECT_FALSE(store().findPlayer(bob["playerId"])->best.has_value());
}

TEST_P(Games, TopListRanksBestScoresAndShowsTheCallersOwnRank) {
    std::vector<std::string> ids;
    const std::pair<const char*, int> players[] = {
        {"Ann", 300}, {"Bob", 500}, {"Cid", 300}, {"Dee", 100}};
    for (const auto& [name, points] : players) {
        const Json p = signin({{"deviceId", name}, {"name", name}});
        ids.push_back(p["playerId"]);
        ASSERT_EQ(score(p["playerId"], p["secret"], std::to_string(points)).first, 200);
    }
    const Json unscored = signin({{"deviceId", "e"}, {"name", "Eve"}});

    const Json all = top("?playerId=" + ids[3]);
    ASSERT_EQ(all["top"].size(), 4u);  // players without a score are not listed
    const std::vector<std::pair<std::string, std::int64_t>> expected = {
        {"Bob", 1}, {"Ann", 2}, {"Cid", 2}, {"Dee", 4}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(all["top"][i]["name"], expected[i].first);
        EXPECT_EQ(all["top"][i]["rank"], expected[i].second);
    }
    EXPECT_EQ(all["top"][0],
              Json::parse(R"({"rank":1,"playerId":")" + ids[1] + R"(","name":"Bob","score":500})"));
    EXPECT_EQ(all["me"], Json::parse(R"({"rank":4,"score":100})"));

    const Json two = top("?limit=2&playerId=" + ids[2]);
    EXPECT_EQ(two["top"].size(), 2u);
    EXPECT_EQ(two["me"],
              Json::parse(R"({"rank":2,"score":300})"));  // outside the list still ranked
    EXPECT_TRUE(top("?playerId=" + unscored["playerId"].get<std::string>())["me"].is_null());
    EXPECT_TRUE(top("")["me"].is_null());
    for (const char* bad : {"?limit=0", "?limit=101", "?limit=ten", "?limit=5x"}) top(bad, 400);
}

// Equal scores are listed in the order they were reached, whatever the clock or the ids say:
// reached in the order Cid, Ann, Eve, Bob, Dee, and then Ann and Bob reach 200 in that order.
TEST_P(Games, EqualScoresRankInTheOrderTheyWereReached) {
    std::map<std::string, Json> p;
    for (const char* name : {"Ann", "Bob", "Cid", "Dee", "Eve"})
        p[name] = signin({{"deviceId", name}, {"name", name}});
    auto report = [&](const char* name, int points) {
        return score(p[name]["playerId"], p[name]["secret"], std::to_string(points)).first;
    };
    for (const char* name : {"Cid", "Ann", "Eve", "Bob", "Dee"}) ASSERT_EQ(report(name, 100), 200);
    ASSERT_EQ(report("Cid", 50), 200);  // a lower score keeps Cid where Cid was
    auto names = [&] {
        std::vector<std::string> out;
        const Json board = top("");
        for (const auto& row : board["top"]) out.push_back(row["name"]);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Cid", "Ann", "Eve", "Bob", "Dee"}));
    ASSERT_EQ(report("Ann", 200), 200);
    ASSERT_EQ(report("Bob", 200), 200);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Bob", "Cid", "Eve", "Dee"}));
    EXPECT_EQ(top("")["top"][1]["rank"], 1);  // equal scores still share the rank
}

// The rank read from the score counts is the rank counted over the players, for every player:
// scores at the ends of 64 bits, on both sides of zero and of each level's bucket edges, ties,
// reports that do not beat the best, and raises queued together into one batch (the same player
// moving twice in one transaction among them).
TEST_P(Games, TheRankFromTheScoreCountsIsTheRankCountedOverThePlayers) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> scores = {kMin, kMin + 1, -257,  -256,  -255,     -17,  -16, -15, -1,
                                        0,    0,        0,     1,     15,       16,   17,  255, 256,
                                        4096, 4096,     65535, 65536, kMax - 1, kMax, kMax};
    std::uint64_t x = 88172645463325252ull;  // xorshift: the same players on every run
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 60; ++i) scores.push_back(static_cast<std::int64_t>(next() % 5000) - 1000);
    for (int i = 0; i < 10; ++i) scores.push_back(static_cast<std::int64_t>(next()));
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < scores.size() + 2; ++i) {  // the last two never report a score
        ids.push_back("p" + std::to_string(i));
        ASSERT_TRUE(store().createPlayer(Player{ids.back(), "d", ids.back(), sha256("s"), {}}));
    }
    auto check = [&](const char* phase) {
        for (const auto& id : ids) {
            const auto ranked = store().rankOf(id);
            const auto player = store().findPlayer(id);
            ASSERT_EQ(ranked.has_value(), player->best.has_value()) << phase << " " << id;
            if (ranked) {
                EXPECT_EQ(ranked->rank, store().countedRank(*player->best))
                    << phase << " " << id << " at " << *player->best;
            }
        }
    };
    for (std::size_t i = 0; i < scores.size(); ++i)
        ASSERT_EQ(store().reportScore(ids[i], scores[i]), scores[i]);
    check("first scores");

    // Raises, lower reports and repeats, queued at once so that they share transactions.
    std::vector<std::future<WriteResult>> done;
    auto queue = [&](const std::string& id, std::int64_t score) {
        auto p = std::make_shared<std::promise<WriteResult>>();
        done.push_back(p->get_future());
        store().write(ScoreReport{id, score}, [p](const WriteResult& r) { p->set_value(r); });
    };
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const std::int64_t s = scores[i];
        queue(ids[i], s >= kMax - 300 ? kMax : s + static_cast<std::int64_t>(next() % 300));
        queue(ids[i], s == kMin ? s : s - 1);
        if (i % 3 == 0) queue(ids[i], s >= kMax - 70000 ? kMax : s + 70000);
    }
    for (auto& f : done) ASSERT_TRUE(f.get().ok);
    check("after raises");
}

// One address may sign in `burst` times at once and then once per refill; behind a trusted
// load balancer the address is the client's, which it cannot dodge by adding addresses of its own.
class SigninLimit : public SqliteServerTest {
protected:
    void configure(ServerOptions& o) override {
        o.signinBurst = 3;
        o.signinPerMinute = 6;  // one every 10 s
        o.trustedProxies = {"127.0.0.1"};
    }
    int signin(const std::string& forwardedFor) {
        httplib::Headers h;
        if (!forwardedFor.empty()) h.emplace("X-Forwarded-For", forwardedFor);
        auto r =
            http().Post("/games/signin", h, R"({"deviceId":"d","name":"N"})", "application/json");
        if (r && r->status == 429) retryAfter_ = r->get_header_value("Retry-After");
        return r ? r->status : -1;
    }
    std::string retryAfter_;
};

TEST_F(SigninLimit, EachAddressHasATokenBucket) {
    const std::string client = "203.0.113.7";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(signin(client), 200) << i;
    EXPECT_EQ(signin(client), 429);
    EXPECT_EQ(retryAfter_, "10");
    EXPECT_EQ(signin("198.51.100.1, " + client), 429);  // a made-up first hop changes nothing
    EXPECT_EQ(signin("203.0.113.8"), 200);              // another client is not held up
    clock_.advance(std::chrono::seconds(10));
    EXPECT_EQ(signin(client), 200);
    EXPECT_EQ(signin(client), 429);
    EXPECT_EQ(store().playerCount(), 5);
}

// A load balancer appends its own X-Forwarded-For line after whatever the client sent: the lines
// are one list, and the client is the right-most address the trusted proxy did not add itself.
TEST_F(SigninLimit, AForgedXForwardedForLineDoesNotLiftTheLimit) {
    const std::string client = "203.0.113.7";
    auto signinWith = [&](const std::vector<std::string>& lines) {
        httplib::Headers h;
        for (const auto& l : lines) h.emplace("X-Forwarded-For", l);
        auto r =
            http().Post("/games/signin", h, R"({"deviceId":"d","name":"N"})", "application/json");
        return r ? r->status : -1;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(signinWith({client}), 200) << i;
    for (const std::vector<std::string>& forged :
         {std::vector<std::string>{"198.51.100.1", client},
          std::vector<std::string>{"198.51.100.2, 198.51.100.3", client},
          std::vector<std::string>{"198.51.100.4", client + ", 127.0.0.1"}})
        EXPECT_EQ(signinWith(forged), 429) << forged[0];
    EXPECT_EQ(signinWith({"198.51.100.1"}), 200);  // that address is a client of its own
    EXPECT_EQ(store().playerCount(), 4);
}

// Only a sign-in that makes a new player takes from the limit: a returning player signs in
// silently at every start of the game and never runs into it.
TEST_F(SigninLimit, ReturningPlayersDoNotTakeFromTheLimit) {
    auto post = [&](const Json& body) {
        auto r = http().Post("/games/signin", body.dump(), "application/json");
        return r ? std::make_pair(r->status, Json::parse(r->body, nullptr, false))
                 : std::make_pair(-1, Json());
    };
    const auto [status, ann] = post({{"deviceId", "d"}, {"name", "Ann"}});
    ASSERT_EQ(status, 200);
    const Json returning{{"deviceId", "d"},
                         {"name", "Ann"},
                         {"playerId", ann["playerId"]},
                         {"secret", ann["secret"]}};
    for (int i = 0; i < 25; ++i) {
        const auto [s, back] = post(returning);
        ASSERT_EQ(s, 200) << i;
        EXPECT_EQ(back["playerId"], ann["playerId"]);
    }
    // Two new players are left of the burst of three; a wrong secret makes a new one too.
    EXPECT_EQ(post({{"deviceId", "d"}, {"name", "Bob"}}).first, 200);
    EXPECT_EQ(post({{"deviceId", "d"},
                    {"name", "Eve"},
                    {"playerId", ann["playerId"]},
                    {"secret", std::string(32, '0')}})
                  .first,
              200);
    EXPECT_EQ(post({{"deviceId", "d"}, {"name", "Cid"}}).first, 429);
    EXPECT_EQ(post(returning).first, 200);
    EXPECT_EQ(store().playerCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Stores, Games, ::testing::Values(StoreKind::SQLite, StoreKind::PostgreSQL),
                         storeName);

}  // namespace
}  // namespace mirel::server::testing
