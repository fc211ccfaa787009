// Routes of the HTTP server: a method and a path pattern of '/'-separated segments, where a
// segment "*" matches any one segment (its text lands in HttpRequest::matches). The first route
// that matches both wins; a path that some route of another method matches is answered 405 with
// an Allow header; HEAD is served by the GET routes. Each route declares the largest body it
// takes, so an oversized body is refused before it is read.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_message.h"

namespace mirel::server {

// Sends the response; called once, from any thread, possibly after the handler has returned.
using Respond = std::function<void(HttpResponse)>;
// Answers a request, at once or later through respond.
using Handler = std::function<void(const HttpRequest& req, Respond respond)>;
// Answers a request before it returns.
using SyncHandler = std::function<void(const HttpRequest& req, HttpResponse& res)>;

inline constexpr std::size_t kDefaultBodyLimit = 16 * 1024;

class Router {
public:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        std::size_t bodyLimit = kDefaultBodyLimit;
        Handler handler;
    };
    struct Match {
        const Route* route = nullptr;  // none: 404 when allow is empty, else 405
        std::vector<std::string> captures;
        std::string allow;  // the methods the path takes, for a 405
    };

    void add(std::string method, std::string_view pattern, std::size_t bodyLimit, Handler handler);
    void get(std::string_view pattern, SyncHandler handler);
    void post(std::string_view pattern, std::size_t bodyLimit, SyncHandler handler);
    void postAsync(std::string_view pattern, std::size_t bodyLimit, Handler handler);

    Match match(std::string_view method, std::string_view path) const;
    // Puts every route's handler (those added so far) inside wrap's: what all routes share.
    void wrapHandlers(const std::function<Handler(Handler)>& wrap);

private:
    std::vector<Route> routes_;
};

}  // namespace mirel::server
