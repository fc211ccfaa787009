// Shared by the route files of the server: what a handler needs and the reply helpers that give
// every error the same JSON shape.
#pragma once

#include <optional>
#include <string>

#include "server/http_server.h"
#include "server/router.h"

namespace mirel::server {

struct RouteContext {
    Router& router;
    Store& store;
    const ServerOptions& options;
    const Json& catalogue;
    RateLimiter& signins;
};

void addCounterRoutes(const RouteContext& ctx);    // counters.cpp
void addCatalogueRoutes(const RouteContext& ctx);  // pages.cpp: catalogue, taps, feedback, pages
void addPlayerRoutes(const RouteContext& ctx);     // players.cpp: the games service

HttpResponse jsonResponse(int status, const Json& body);
HttpResponse errorResponse(int status, const std::string& message);
void replyJson(HttpResponse& res, int status, const Json& body);
void replyError(HttpResponse& res, int status, const std::string& message);
// The answer to a queued write: {"error":false} once it committed, else failedWrite's.
WriteDone answerWhenCommitted(Respond respond);
// A write that did not commit: 503 (try again later) when the database was out of reach, 500
// when the write itself failed or its outcome is unknown.
HttpResponse failedWrite(const WriteResult& r);
// What a handler reads: a few rows by their key (a player, a counter row), or more.
enum class Read { ByKey, More };
// Runs work on the store's read threads, so that the event loop goes on with its other
// connections meanwhile; work answers through respond (a write it queues is answered on the
// loop, as if queued there). Reads by key of a store whose such reads never wait
// (Store::readsByKeyNeverWait) run at once instead. A database that cannot answer is answered
// 503.
void onStoreThread(const RouteContext& ctx, Read read, Respond respond,
                   std::function<void(const Respond&)> work);
// The database cannot answer now: 503 with Retry-After, so that a client keeps what it has
// (its player, above all) and tries again later.
HttpResponse unavailableResponse();
// True if the token matches the server's (compared in constant time); otherwise answers 401.
bool checkToken(const RouteContext& ctx, const std::string& given, HttpResponse& res);
// The body as a JSON object; otherwise answers 400 (malformed, nested deeper than the limit, or
// a member name given twice in one object).
std::optional<Json> jsonObjectBody(const HttpRequest& req, HttpResponse& res);
// The body of a form that carries the access token as its member "token": the object, or none
// with the answer (400, or 401 for the token) in res.
std::optional<Json> tokenFormBody(const RouteContext& ctx, const HttpRequest& req,
                                  HttpResponse& res);
// A text member: the text, or none when it is absent and not required; *bad when it is present
// but not a text, not storable (U+0000 or not UTF-8), or longer than maxChars characters, or
// absent and required.
std::optional<std::string> textMember(const Json& obj, const char* name, std::size_t maxChars,
                                      bool required, bool* bad);

}  // namespace mirel::server
