// The games service: sign-in (POST /games/signin), score reports (POST /games/score, with the
// player's secret in X-Player-Secret) and the leaderboard (GET /games/top). Secrets are handed
// to the player once and kept only as SHA-256 hashes, compared in constant time.
#include <spdlog/spdlog.h>

#include <limits>

#include "server/routes.h"
#include "server/secrets.h"
#include "server/validate.h"

namespace mirel::server {

namespace {

constexpr std::size_t kIdLimit = 128;  // characters of a device or player id

// The player when id names one whose secret hashes to the stored hash; none otherwise.
std::optional<Player> authenticate(Store& store, const std::string& id, const std::string& secret) {
    if (id.empty() || secret.empty()) return std::nullopt;
    auto p = store.findPlayer(id);
    if (!p || !constantTimeEqual(sha256(secret), p->secretHash)) return std::nullopt;
    return p;
}

}  // namespace

void addPlayerRoutes(const RouteContext& ctx) {
    ctx.http.Post("/games/signin", [ctx](const httplib::Request& req, httplib::Response& res) {
        auto body = jsonObjectBody(req, res, kSmallBodyLimit);
        if (!body) return;
        bool bad = false;
        const auto deviceId = textMember(*body, "deviceId", kIdLimit, true, &bad);
        const auto rawName = textMember(*body, "name", 4 * 40 + 256, true, &bad);
        const auto playerId = textMember(*body, "playerId", kIdLimit, false, &bad);
        const auto secret = textMember(*body, "secret", kIdLimit, false, &bad);
        if (bad) return replyError(res, 400, "\"deviceId\" and \"name\" texts are needed");
        const std::string name = trim(*rawName);
        const std::size_t chars = utf8Length(name);
        if (chars < 1 || chars > 40) return replyError(res, 400, "names are 1 to 40 characters");

        if (auto known = authenticate(ctx.store, playerId.value_or(""), secret.value_or(""))) {
            if (!ctx.store.renamePlayer(known->id, name))
                return replyError(res, 500, "database failure");
            return replyJson(res, 200, Json{{"playerId", known->id}, {"name", name}, {"secret", *secret}});
        }
        Player p{randomHex(8), *deviceId, name, {}, std::nullopt};
        const std::string newSecret = randomHex(16);
        p.secretHash = sha256(newSecret);
        if (!ctx.store.createPlayer(p)) return replyError(res, 500, "database failure");
        replyJson(res, 200, Json{{"playerId", p.id}, {"name", name}, {"secret", newSecret}});
    });

    ctx.http.Post("/games/score", [ctx](const httplib::Request& req, httplib::Response& res) {
        auto body = jsonObjectBody(req, res, kSmallBodyLimit);
        if (!body) return;
        bool bad = false;
        const auto playerId = textMember(*body, "playerId", kIdLimit, true, &bad);
        if (bad) return replyError(res, 401, "unauthorized");
        auto player = authenticate(ctx.store, *playerId, req.get_header_value("X-Player-Secret"));
        if (!player) return replyError(res, 401, "unauthorized");
        auto it = body->find("score");
        if (it == body->end() || !it->is_number_integer() ||
            (it->is_number_unsigned() &&
             it->get<std::uint64_t>() >
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
            return replyError(res, 400, "\"score\" must be an integer within 64 bits");
        const std::int64_t score = it->is_number_unsigned()
                                       ? static_cast<std::int64_t>(it->get<std::uint64_t>())
                                       : it->get<std::int64_t>();
        auto best = ctx.store.reportScore(player->id, score);
        if (!best) return replyError(res, 500, "database failure");
        replyJson(res, 200, Json{{"error", false}, {"best", *best}});
    });

    ctx.http.Get("/games/top", [ctx](const httplib::Request& req, httplib::Response& res) {
        int limit = 20;
        if (req.has_param("limit")) {
            const std::string text = req.get_param_value("limit");
            std::size_t used = 0;
            try {
                limit = std::stoi(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (text.empty() || used != text.size() || limit < 1 || limit > 100)
                return replyError(res, 400, "limit is 1 to 100");
        }
        Json top = Json::array();
        for (const auto& r : ctx.store.top(limit))
            top.push_back(Json{{"rank", r.rank}, {"playerId", r.id}, {"name", r.name}, {"score", r.score}});
        Json me = nullptr;
        if (req.has_param("playerId")) {
            if (auto r = ctx.store.rankOf(req.get_param_value("playerId")))
                me = Json{{"rank", r->rank}, {"score", r->score}};
        }
        replyJson(res, 200, Json{{"top", top}, {"me", me}});
    });
}

}  // namespace mirel::server
