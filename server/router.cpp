// Route matching by segments (see router.h).
#include "server/router.h"

namespace mirel::server {

namespace {

// Finds the handler for a method and path by comparing slash-separated segments, where "*" in a
// pattern stands for exactly one segment. The registering methods all end in add(), and
// synchronous handlers are wrapped so that each stored handler answers through a Respond callback.
// match() takes the first fitting route in the order of registration. Its result points into
// routes_, so a route added later can leave that pointer dangling.
std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> out;
    if (path.empty() || path.front() != '/') return out;
    path.remove_prefix(1);
    while (true) {
        const std::size_t slash = path.find('/');
        out.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

bool matches(const Router::Route& r, const std::vector<std::string>& segments,
             std::vector<std::string>* captures) {
    if (r.segments.size() != segments.size()) return false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (r.segments[i] == "*") continue;
        if (r.segments[i] != segments[i]) return false;
    }
    if (captures) {
        captures->clear();
        for (std::size_t i = 0; i < segments.size(); ++i)
            if (r.segments[i] == "*") captures->push_back(segments[i]);
    }
    return true;
}

Handler wrap(SyncHandler handler) {
    return [h = std::move(handler)](const HttpRequest& req, Respond respond) {
        HttpResponse res;
        h(req, res);
        respond(std::move(res));
    };
}

}  // namespace

void Router::add(std::string method, std::string_view pattern, std::size_t bodyLimit,
                 Handler handler) {
    routes_.push_back(Route{std::move(method), splitPath(pattern), bodyLimit, std::move(handler)});
}

void Router::get(std::string_view pattern, SyncHandler handler) {
    add("GET", pattern, kDefaultBodyLimit, wrap(std::move(handler)));
}

void Router::post(std::string_view pattern, std::size_t bodyLimit, SyncHandler handler) {
    add("POST", pattern, bodyLimit, wrap(std::move(handler)));
}

void Router::postAsync(std::string_view pattern, std::size_t bodyLimit, Handler handler) {
    add("POST", pattern, bodyLimit, std::move(handler));
}

void Router::wrapHandlers(const std::function<Handler(Handler)>& wrap) {
    // Reaches just the routes registered so far; a second call wraps around the first.
    for (auto& r : routes_) r.handler = wrap(std::move(r.handler));
}

Router::Match Router::match(std::string_view method, std::string_view path) const {
    Match m;
    const std::vector<std::string> segments = splitPath(path);
    // HEAD is served by the GET routes.
    const std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
    for (const auto& r : routes_) {
        if (r.method == wanted && matches(r, segments, &m.captures)) {
            m.route = &r;
            m.allow.clear();
            return m;
        }
    }
    // No route fits both, so the methods this path does accept are gathered; an empty list means
    // the path itself is unknown.
    for (const auto& r : routes_) {
        if (!matches(r, segments, nullptr)) continue;
        const std::string names = r.method == "GET" ? "GET, HEAD" : r.method;
        if (m.allow.find(names) == std::string::npos)
            m.allow += (m.allow.empty() ? "" : ", ") + names;
    }
    m.captures.clear();
    return m;
}

}  // namespace mirel::server
