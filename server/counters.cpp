// The counter endpoint: lookup (GET /P/count?where[...]), create (POST /P) and patch
// (POST /P?type=patch&where[...]). Every request carries the access token in X-Access-Token.
// A create or patch is queued to the store's writer and answered once its transaction has
// committed, so concurrent clients never lose a count and nothing acknowledged is lost.
#include <spdlog/spdlog.h>

#include "server/routes.h"
#include "server/validate.h"

namespace mirel::server {

namespace {

constexpr std::size_t kKeyValueLimit = 128;  // characters of one date, version, os or location
constexpr std::int64_t kMaxAdd = 1000;
const char* const kKeyMembers[] = {"sdate", "version", "os", "location"};

bool validKeyValue(const std::string& v) {
    return !v.empty() && isStorableText(v) && utf8Length(v) <= kKeyValueLimit;
}

// The row key from where[sdate], where[version], where[os] and where[location] (decoded from
// the query); none when one is missing, given twice or out of bounds.
std::optional<CounterKey> keyFromQuery(const std::string& product, const HttpRequest& req) {
    CounterKey k{product, {}, {}, {}, {}};
    std::string* fields[] = {&k.sdate, &k.version, &k.os, &k.location};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string name = std::string("where[") + kKeyMembers[i] + "]";
        if (req.paramCount(name) != 1) return std::nullopt;
        *fields[i] = req.param(name);
        if (!validKeyValue(*fields[i])) return std::nullopt;
    }
    return k;
}

// Counter members of body (every member but skip) as name and amount; none, with the reason,
// when a name or amount is not allowed.
std::optional<CounterAdds> countersFrom(const Json& body, bool skipKeyMembers, std::string* why) {
    CounterAdds adds;
    for (const auto& [name, value] : body.items()) {
        if (skipKeyMembers &&
            (name == "sdate" || name == "version" || name == "os" || name == "location"))
            continue;
        if (!isCounterName(name)) {
            *why = "counter names are 1 to 64 letters, digits or _";
            return std::nullopt;
        }
        std::int64_t n = 0;
        if (value.is_number_unsigned()) {
            n = value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxAdd)
                    ? kMaxAdd + 1
                    : static_cast<std::int64_t>(value.get<std::uint64_t>());
        } else if (value.is_number_integer()) {
            n = value.get<std::int64_t>();
        } else {
            *why = "counter " + name + " is not an integer";
            return std::nullopt;
        }
        if (n < 1 || n > kMaxAdd) {
            *why = "counter " + name + " is not within 1..1000";
            return std::nullopt;
        }
        adds.emplace_back(name, n);
    }
    return adds;
}

}  // namespace

void addCounterRoutes(const RouteContext& ctx) {
    ctx.router.add(
        "GET", "/*/count", kDefaultBodyLimit, [ctx](const HttpRequest& req, Respond respond) {
            HttpResponse res;
            if (!isKeyword(req.matches[0])) {
                replyError(res, 404, "not found");
                return respond(std::move(res));
            }
            if (!checkToken(ctx, req.header("X-Access-Token"), res)) return respond(std::move(res));
            auto key = keyFromQuery(req.matches[0], req);
            if (!key) {
                replyError(
                    res, 400,
                    "where[sdate], where[version], where[os] and where[location] are needed, "
                    "once each");
                return respond(std::move(res));
            }
            auto answer = [location = ctx.options.location](std::int64_t n) {
                return jsonResponse(200, Json{{"count", n}, {"location", location}});
            };
            // A row once seen is answered from memory, on the loop; only a row not known yet is
            // looked up, on the store's threads.
            if (auto n = ctx.store.knownRowCount(*key)) return respond(answer(*n));
            onStoreThread(ctx, Read::ByKey, std::move(respond),
                          [ctx, key = std::move(*key), answer](const Respond& respond) {
                              respond(answer(ctx.store.countRows(key)));
                          });
        });

    ctx.router.postAsync("/*", kCounterBodyLimit, [ctx](const HttpRequest& req, Respond respond) {
        HttpResponse res;
        auto refuse = [&](int status, const std::string& message) {
            replyError(res, status, message);
            respond(std::move(res));
        };
        const std::string& product = req.matches[0];
        if (!isKeyword(product)) return refuse(404, "not found");
        if (!checkToken(ctx, req.header("X-Access-Token"), res)) return respond(std::move(res));
        auto body = jsonObjectBody(req, res);
        if (!body) return respond(std::move(res));
        std::optional<CounterKey> key;
        const bool patch = req.hasParam("type");
        if (patch) {
            if (req.paramCount("type") != 1 || req.param("type") != "patch")
                return refuse(400, "type must be patch");
            key = keyFromQuery(product, req);
            if (!key)
                return refuse(400,
                              "where[sdate], where[version], where[os] and where[location] "
                              "are needed, once each");
        } else {
            key = CounterKey{product, {}, {}, {}, {}};
            std::string* fields[] = {&key->sdate, &key->version, &key->os, &key->location};
            for (std::size_t i = 0; i < 4; ++i) {
                auto it = body->find(kKeyMembers[i]);
                if (it == body->end() || !it->is_string() ||
                    !validKeyValue(it->get_ref<const std::string&>()))
                    return refuse(400, std::string("\"") + kKeyMembers[i] +
                                           "\" must be a text of 1 to 128 characters");
                *fields[i] = it->get<std::string>();
            }
        }
        std::string why;
        auto adds = countersFrom(*body, !patch, &why);
        if (!adds) return refuse(400, why);
        ctx.store.write(CounterWrite{std::move(*key), std::move(*adds)},
                        answerWhenCommitted(std::move(respond)));
    });
}

}  // namespace mirel::server
