// Client of the games service (sign-in, best score, the top players) spoken over HTTP to the
// app's server. It only builds requests and reads replies; the caller sends them (HttpClient,
// or `co_await WebRequest` inside a sequence), so nothing here waits or keeps state. The player
// secret travels in the "X-Player-Secret" header of score reports and is never logged here.
// Relies on http_client.h and json.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/http_client.h"
#include "platform/desktop/platform_info.h"

namespace platform {

struct GamesPlayer {
    std::string playerId;
    std::string name;
    std::string secret;  // 32 hex digits issued by the server
};

struct GamesTopEntry {
    int64_t rank = 0;
    std::string playerId;
    std::string name;
    int64_t score = 0;
};

struct GamesTop {
    std::vector<GamesTopEntry> top;
    std::optional<GamesTopEntry> me;  // rank and score only; none when the player has no score
};

class GamesService {
public:
    // base: "http://host:port/" with or without the trailing "/".
    explicit GamesService(std::string base = kDefaultServerBase);
    const std::string& base() const { return base_; }

    // A returning player passes the id and secret it was issued; a new one passes none.
    HttpRequest signInRequest(const std::string& deviceId, const std::string& name,
                              const std::optional<GamesPlayer>& known = std::nullopt) const;
    HttpRequest scoreRequest(const GamesPlayer& player, int64_t score) const;
    HttpRequest topRequest(const std::string& playerId, int limit = 20) const;

    // Nothing on failure, with *error set to the server's message ("message" of an error reply),
    // else the transport's failure, else a description of the status or of the malformed reply.
    // *unknownPlayer is set when the service says the player asked for is not one it knows (or
    // the secret is not theirs) and it made a new one: the only case in which a client should
    // let go of the player it had.
    static std::optional<GamesPlayer> parseSignIn(const HttpResponse& r, std::string* error,
                                                  bool* unknownPlayer = nullptr);
    static std::optional<int64_t> parseScore(const HttpResponse& r,
                                             std::string* error);  // the best score
    static std::optional<GamesTop> parseTop(const HttpResponse& r, std::string* error);

    double connectTimeoutSeconds = 5;
    double totalTimeoutSeconds = 10;

private:
    HttpRequest make(const std::string& method, const std::string& path) const;
    std::string base_;
};

}  // namespace platform
