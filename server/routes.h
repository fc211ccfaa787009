// Shared by the route files of the server: what a handler needs and the reply helpers that give
// every error the same JSON shape.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "server/http_server.h"

namespace mirel::server {

struct RouteContext {
    httplib::Server& http;
    Store& store;
    const ServerOptions& options;
    const Json& catalogue;
};

void addCounterRoutes(const RouteContext& ctx);   // counters.cpp
void addCatalogueRoutes(const RouteContext& ctx); // pages.cpp: catalogue, taps, feedback, pages
void addPlayerRoutes(const RouteContext& ctx);    // players.cpp: the games service

void replyJson(httplib::Response& res, int status, const Json& body);
void replyError(httplib::Response& res, int status, const std::string& message);
// True if the token matches the server's (compared in constant time); otherwise answers 401.
bool checkToken(const RouteContext& ctx, const std::string& given, httplib::Response& res);
// The body as a JSON object: 413 beyond limit, 400 when it is not a JSON object (answered here).
std::optional<Json> jsonObjectBody(const httplib::Request& req, httplib::Response& res,
                                   std::size_t limit);
// A text member: the text, or none when it is absent and not required; *bad when it is present
// but not a text, or longer than maxChars characters, or absent and required.
std::optional<std::string> textMember(const Json& obj, const char* name, std::size_t maxChars,
                                      bool required, bool* bad);

}  // namespace mirel::server
