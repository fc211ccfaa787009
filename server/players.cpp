// The games service: sign-in (POST /games/signin), score reports (POST /games/score, with the
// player's secret in X-Player-Secret) and the leaderboard (GET /games/top). Secrets are handed
// to the player once and kept only as SHA-256 hashes, compared in constant time. Sign-ins that
// make a new player are limited per client address, and names are cleaned before anyone else
// sees them.
#include <spdlog/spdlog.h>

#include <limits>

#include "server/routes.h"
#include "server/secrets.h"
#include "server/validate.h"

namespace mirel::server {

namespace {

// Registers three handlers on ctx.router. Sign-in either recognises a player by id and secret and
// renames them, or creates a new one; a score report must pass the same authenticate check; the
// leaderboard only reads and asks for no secret. Lookups run directly in the handler, while
// changes go through ctx.store.write, whose callback sends the answer, so a client hears of
// success only after the write has reported it.
constexpr std::size_t kIdLimit = 128;       // characters of a device or player id
constexpr std::size_t kNameLimit = 40;      // characters of a cleaned name
// Wider than kNameLimit so that a long raw name still reaches cleaning; the limit of 40 applies to
// what is left.
constexpr std::size_t kRawNameLimit = 400;  // characters of a name before cleaning

// The player when id names one whose secret hashes to the stored hash; none when it names
// nobody or the secret is wrong. A database that cannot answer throws StoreUnavailable (503):
// a returning player is never taken for a stranger because a read failed.
std::optional<Player> authenticate(Store& store, const std::string& id, const std::string& secret) {
    // A first sign-in brings neither value, so it ends here without a database lookup.
    if (id.empty() || secret.empty()) return std::nullopt;
    auto p = store.findPlayer(id);
    // An unknown id and a wrong secret give the same result, so callers cannot tell a client which
    // one it was.
    if (!p || !constantTimeEqual(sha256(secret), p->secretHash)) return std::nullopt;
    return p;
}

// A sign-in, once the body is checked; on the store's threads.
void signIn(const RouteContext& ctx, const std::string& deviceId, std::string name,
            const std::string& playerId, const std::string& secret, const std::string& client,
            const Respond& respond) {
    if (auto known = authenticate(ctx.store, playerId, secret)) {
        Json reply{
            {"playerId", known->id}, {"name", name}, {"secret", secret}, {"returning", true}};
        return ctx.store.write(PlayerRename{known->id, std::move(name)},
                               [respond, reply = std::move(reply)](const WriteResult& r) {
                                   respond(r.ok ? jsonResponse(200, reply) : failedWrite(r));
                               });
    }
    // Only a sign-in that makes a player takes from the limit: returning players sign in at
    // every start of the game.
    int retryAfter = 0;
    if (!ctx.signins.take(client, &retryAfter)) {
        HttpResponse limited = errorResponse(429, "too many sign-ins from this address; try later");
        limited.headers.emplace_back("Retry-After", std::to_string(retryAfter));
        return respond(std::move(limited));
    }
    Player p{randomHex(8), deviceId, name, {}, std::nullopt};
    const std::string newSecret = randomHex(16);
    p.secretHash = sha256(newSecret);
    // "returning": false tells a client that sent an id that the id is not known here (or its
    // secret is wrong): only then may it forget the player it had.
    Json reply{{"playerId", p.id}, {"name", name}, {"secret", newSecret}, {"returning", false}};
    ctx.store.write(PlayerCreate{std::move(p)},
                    [respond, reply = std::move(reply)](const WriteResult& r) {
                        respond(r.ok ? jsonResponse(200, reply) : failedWrite(r));
                    });
}

}  // namespace

void addPlayerRoutes(const RouteContext& ctx) {
    ctx.router.postAsync(
        "/games/signin", kSmallBodyLimit, [ctx](const HttpRequest& req, Respond respond) {
            HttpResponse res;
            auto body = jsonObjectBody(req, res);
            if (!body) return respond(std::move(res));
            bool bad = false;
            const auto deviceId = textMember(*body, "deviceId", kIdLimit, true, &bad);
            const auto rawName = textMember(*body, "name", kRawNameLimit, true, &bad);
            const auto playerId = textMember(*body, "playerId", kIdLimit, false, &bad);
            const auto secret = textMember(*body, "secret", kIdLimit, false, &bad);
            if (bad)
                return respond(errorResponse(400, "\"deviceId\" and \"name\" texts are needed"));
            std::string name = cleanPlayerName(*rawName);
            const std::size_t chars = utf8Length(name);
            if (chars < 1 || chars > kNameLimit || !hasVisibleCharacter(name))
                return respond(errorResponse(400, "names are 1 to 40 characters"));

            onStoreThread(ctx, Read::ByKey, std::move(respond),
                          [ctx, deviceId = *deviceId, name = std::move(name),
                           playerId = playerId.value_or(""), secret = secret.value_or(""),
                           client = req.clientAddress](const Respond& respond) mutable {
                              signIn(ctx, deviceId, std::move(name), playerId, secret, client,
                                     respond);
                          });
        });

    ctx.router.postAsync(
        "/games/score", kSmallBodyLimit, [ctx](const HttpRequest& req, Respond respond) {
            HttpResponse res;
            auto body = jsonObjectBody(req, res);
            if (!body) return respond(std::move(res));
            bool bad = false;
            const auto playerId = textMember(*body, "playerId", kIdLimit, true, &bad);
            if (bad) return respond(errorResponse(401, "unauthorized"));
            // Checked after the secret, as every route checks the caller before the members.
            auto it = body->find("score");
            std::optional<std::int64_t> score;
            if (it != body->end() && it->is_number_integer() &&
                !(it->is_number_unsigned() &&
                  it->get<std::uint64_t>() >
                      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
                score = it->is_number_unsigned()
                            ? static_cast<std::int64_t>(it->get<std::uint64_t>())
                            : it->get<std::int64_t>();
            onStoreThread(
                ctx, Read::ByKey, std::move(respond),
                [ctx, id = *playerId, secret = req.header("X-Player-Secret"),
                 score](const Respond& respond) {
                    auto player = authenticate(ctx.store, id, secret);
                    if (!player) return respond(errorResponse(401, "unauthorized"));
                    if (!score)
                        return respond(
                            errorResponse(400, "\"score\" must be an integer within 64 bits"));
                    ctx.store.write(
                        ScoreReport{player->id, *score}, [respond](const WriteResult& r) {
                            if (!r.ok) return respond(failedWrite(r));
                            if (!r.best) return respond(errorResponse(500, "database failure"));
                            respond(jsonResponse(200, Json{{"error", false}, {"best", *r.best}}));
                        });
                });
        });

    ctx.router.add("GET", "/games/top", kDefaultBodyLimit,
                   [ctx](const HttpRequest& req, Respond respond) {
                       int limit = 20;
                       if (req.hasParam("limit")) {
                           const std::string& text = req.param("limit");
                           std::size_t used = 0;
                           try {
                               limit = std::stoi(text, &used);
                           } catch (const std::exception&) {
                               used = 0;
                           }
                           if (text.empty() || used != text.size() || limit < 1 || limit > 100)
                               return respond(errorResponse(400, "limit is 1 to 100"));
                       }
                       std::optional<std::string> playerId;
                       if (req.hasParam("playerId")) playerId = req.param("playerId");
                       onStoreThread(ctx, Read::More, std::move(respond),
                                     [ctx, limit, playerId](const Respond& respond) {
                                         Json top = Json::array();
                                         for (const auto& r : ctx.store.top(limit))
                                             top.push_back(Json{{"rank", r.rank},
                                                                {"playerId", r.id},
                                                                {"name", r.name},
                                                                {"score", r.score}});
                                         Json me = nullptr;
                                         if (playerId) {
                                             if (auto r = ctx.store.rankOf(*playerId))
                                                 me = Json{{"rank", r->rank}, {"score", r->score}};
                                         }
                                         respond(jsonResponse(200, Json{{"top", top}, {"me", me}}));
                                     });
                   });
}

}  // namespace mirel::server
