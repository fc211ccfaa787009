// What the backend client needs from the build and the user: the endpoint addresses (from
// config/backend.json, rebased by `--backend URL`), the request time-outs, the icon size cap,
// the game's catalogue keyword and the access token (MIREL_TOKEN, else the user's token file).
// Also the bounded record of requests the client made, for the driver's `state`.
// Relies on platform/json.h and platform/log.h (the token is registered there as a secret).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/desktop/platform_info.h"
#include "state/records.h"

struct BackendConfig {
    ChooseSERVER _server = ChooseSERVER::Live;
    std::vector<std::string> _serverUrls{platform::kDefaultServerBase,
                                         platform::kDefaultServerBase};
    std::string moreGameServerURL = std::string(platform::kDefaultServerBase) + "MoreGames";
    std::string moreGameClickServerURL = std::string(platform::kDefaultServerBase) + "TrackMGOG";
    std::string feedbackServerURL = std::string(platform::kDefaultServerBase) + "gamefeedback";
    std::string moreGamePageUrlBase = std::string(platform::kDefaultServerBase) + "PreMoreGames";
    std::string gameRuleUrlBase = std::string(platform::kDefaultServerBase) + "rules/";
    std::string storeDeveloperPageUrl = "https://mirel.example/store/developer?id=Mirel+Games";
    double connectTimeoutSeconds = 5;
    double totalTimeoutSeconds = 15;
    std::size_t imageMaxBytes = 2 * 1024 * 1024;
    std::string game_keyword = "mirel";
};

// Bounds of the configured values (docs/limits.md).
inline constexpr double kMinTimeoutSeconds = 0.001;
inline constexpr double kMaxTimeoutSeconds = 3600;
inline constexpr std::size_t kMaxImageBytes = 64u << 20;

// Reads the members present in `j` over the defaults; a member of the wrong type or outside its
// bounds is reported by name (one log line) and keeps its default.
BackendConfig ParseBackendConfig(const platform::Json& j);

// The largest reply body each kind of request accepts: the counter endpoint, the tap record
// and the feedback form answer a few bytes; the catalogue a list of games; icons are pictures.
inline constexpr std::size_t kMaxSmallReplyBytes = 16u << 10;
inline constexpr std::size_t kMaxCatalogueReplyBytes = 256u << 10;
std::size_t MaxReplyBytes(const std::string& kind, const BackendConfig& c);

// `base` with or without a trailing "/" replaces the scheme, host and port of every address; the
// path and query of each stay as configured. An address without "scheme://" is left alone.
std::string RebaseUrl(const std::string& url, const std::string& base);
void RebaseBackendConfig(BackendConfig& c, const std::string& base);

// The access token: MIREL_TOKEN when set and not empty, else the first line, trimmed, of
// ${XDG_CONFIG_HOME:-$HOME/.config}/mirel/token; empty when neither exists. Never logged.
std::string ReadAccessToken();
std::optional<std::filesystem::path> AccessTokenFile();

// One request of the backend client as the driver's `state` shows it; the address and body are
// masked of every registered secret when recorded.
struct BackendRequestRecord {
    uint64_t id = 0;
    std::string kind;  // "count", "counter", "catalogue", "tap", "feedback", "icon"
    std::string method, url, body;
    std::string outcome = "pending";  // "pending", "ok", "http error", "failed", "abandoned"
    long status = 0;
    std::string error;
};

class BackendRecorder {
public:
    static constexpr std::size_t kCapacity = 100;
    uint64_t begin(std::string kind, const std::string& method, const std::string& url,
                   const std::string& body);
    void finish(uint64_t id, bool transportOk, long status, const std::string& error);
    const std::deque<BackendRequestRecord>& records() const { return records_; }
    void clear() { records_.clear(); }
    platform::Json toJson() const;

private:
    std::deque<BackendRequestRecord> records_;
    uint64_t nextId_ = 1;
};

BackendRecorder& backendRecorder();  // the app's one record
