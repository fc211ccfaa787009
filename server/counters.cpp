// The counter endpoint: lookup (GET /P/count?where[...]), create (POST /P) and patch
// (POST /P?type=patch&where[...]). Every request carries the access token in X-Access-Token.
// A create or patch adds its counters in one transaction, so concurrent clients never lose one.
#include <spdlog/spdlog.h>

#include "server/routes.h"
#include "server/validate.h"

namespace mirel::server {

namespace {

constexpr std::size_t kKeyValueLimit = 128;  // bytes of one date, version, os or location
constexpr std::int64_t kMaxAdd = 1000;
const char* const kKeyMembers[] = {"sdate", "version", "os", "location"};

bool validKeyValue(const std::string& v) { return !v.empty() && v.size() <= kKeyValueLimit; }

// The row key from where[sdate], where[version], where[os] and where[location] (decoded by
// httplib); none when one is missing or out of bounds.
std::optional<CounterKey> keyFromQuery(const std::string& product, const httplib::Request& req) {
    CounterKey k{product, {}, {}, {}, {}};
    std::string* fields[] = {&k.sdate, &k.version, &k.os, &k.location};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string name = std::string("where[") + kKeyMembers[i] + "]";
        if (req.get_param_value_count(name) != 1) return std::nullopt;
        *fields[i] = req.get_param_value(name);
        if (!validKeyValue(*fields[i])) return std::nullopt;
    }
    return k;
}

// Counter members of body (every member but skip) as name and amount; none, with the reason,
// when a name or amount is not allowed.
std::optional<CounterAdds> countersFrom(const Json& body, bool skipKeyMembers, std::string* why) {
    CounterAdds adds;
    for (const auto& [name, value] : body.items()) {
        if (skipKeyMembers && (name == "sdate" || name == "version" || name == "os" ||
                               name == "location"))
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
    ctx.http.Get(R"(/([A-Za-z0-9_-]{1,64})/count)",
                 [ctx](const httplib::Request& req, httplib::Response& res) {
                     if (!checkToken(ctx, req.get_header_value("X-Access-Token"), res)) return;
                     auto key = keyFromQuery(req.matches[1], req);
                     if (!key) return replyError(res, 400, "where[sdate], where[version], "
                                                           "where[os] and where[location] are needed");
                     auto n = ctx.store.countRows(*key);
                     if (!n) return replyError(res, 500, "database failure");
                     replyJson(res, 200, Json{{"count", *n}, {"location", ctx.options.location}});
                 });

    ctx.http.Post(R"(/([A-Za-z0-9_-]{1,64}))", [ctx](const httplib::Request& req,
                                                    httplib::Response& res) {
        if (!checkToken(ctx, req.get_header_value("X-Access-Token"), res)) return;
        auto body = jsonObjectBody(req, res, kCounterBodyLimit);
        if (!body) return;
        const std::string product = req.matches[1];
        std::optional<CounterKey> key;
        const bool patch = req.has_param("type");
        if (patch) {
            if (req.get_param_value("type") != "patch")
                return replyError(res, 400, "type must be patch");
            key = keyFromQuery(product, req);
            if (!key)
                return replyError(res, 400, "where[sdate], where[version], where[os] and "
                                            "where[location] are needed");
        } else {
            key = CounterKey{product, {}, {}, {}, {}};
            std::string* fields[] = {&key->sdate, &key->version, &key->os, &key->location};
            for (std::size_t i = 0; i < 4; ++i) {
                auto it = body->find(kKeyMembers[i]);
                if (it == body->end() || !it->is_string() ||
                    !validKeyValue(it->get_ref<const std::string&>()))
                    return replyError(res, 400, std::string("\"") + kKeyMembers[i] +
                                                    "\" must be a text of 1 to 128 bytes");
                *fields[i] = it->get<std::string>();
            }
        }
        std::string why;
        auto adds = countersFrom(*body, !patch, &why);
        if (!adds) return replyError(res, 400, why);
        if (!ctx.store.addCounters(*key, *adds)) return replyError(res, 500, "database failure");
        replyJson(res, 200, Json{{"error", false}});
    });
}

}  // namespace mirel::server
