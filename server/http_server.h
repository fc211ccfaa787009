// The mirel-server HTTP service: the counter endpoint, the catalogue and its taps, feedback, the
// HTML pages and icons, the games service and the update check (docs/server.md), served by our
// event loops over one Store. Start: create(), bind(), run() (blocks); stop() from any thread
// makes run() return once the requests in progress are answered.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "server/event_server.h"
#include "server/rate_limiter.h"
#include "server/store.h"

namespace mirel::server {

using Json = base::Json;

// Event loops by default: one per core this process may run on, at least 2, since a handler may
// wait for a database.
std::size_t defaultThreads();

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 8420;                  // 0 binds any free port
    std::string db;                   // a SQLite file, or a postgresql:// URL
    std::filesystem::path catalogue;  // JSON catalogue of the maker's games
    std::filesystem::path pages;      // rules/<keyword>.html and privacy.html
    std::filesystem::path icons;      // <keyword>.png
    std::filesystem::path release;    // {"version","url"} of the newest game
    std::string location =
        "Others";  // the label the counter lookup reports: 1-128 printable characters
    std::size_t threads = defaultThreads();  // event loops, each running its connections' requests
    int keepAliveSeconds = 60;
    int readTimeoutSeconds = 10;
    std::size_t maxConnections = 4096;
    std::size_t maxConnectionsPerAddress = 256;  // one client's (behind a proxy: the one it names)
    bool reusePort = false;
    double signinBurst = 20;                  // sign-ins one address may make at once
    double signinPerMinute = 10;              // and earns back per minute
    std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For names the client
    // Where clients reach the server ("https://games.example.com", maybe with a path): the
    // catalogue's own icons are made absolute on it. Empty: the scheme a trusted proxy says the
    // client used (else http) and the request's Host.
    std::string publicUrl;
    std::string token;  // the access token; empty accepts nothing
    // The clock of deadlines and the sign-in limit; tests replace it.
    std::function<SteadyTime()> now = [] { return std::chrono::steady_clock::now(); };
};

// Body limits in bytes.
inline constexpr std::size_t kCounterBodyLimit = 64 * 1024;
inline constexpr std::size_t kSmallBodyLimit = 16 * 1024;      // catalogue, taps, games service
inline constexpr std::size_t kFeedbackBodyLimit = 128 * 1024;  // three texts of 4000 characters
inline constexpr std::size_t kTextLimit = 4000;                // characters of one feedback text
// Request bodies as JSON: no deeper than 32 levels, so a hostile body cannot exhaust the stack,
// and each member name once per object, so it cannot say two things at once. The size is the
// route's body limit already; this bound is only the largest of those.
inline constexpr base::JsonLimits kBodyJsonLimits{
    .maxBytes = kFeedbackBodyLimit, .maxDepth = 32, .uniqueMembers = true};

class MirelServer {
public:
    // Checks the options, reads the catalogue and opens the database; empty with the reason in
    // *error.
    static std::unique_ptr<MirelServer> create(ServerOptions options, std::string* error);
    ~MirelServer();

    // Binds the address and port; the bound port, or -1 with the reason in *error
    // (*addressInUse when another server holds the port).
    int bind(std::string* error, bool* addressInUse = nullptr);
    bool run();   // serves until stop(); false if it could not serve
    void stop();  // safe from any thread
    bool isRunning() const { return http_->isRunning(); }
    int port() const { return http_->port(); }
    Store& store() { return *store_; }
    const ServerOptions& options() const { return options_; }
    EventServer& http() { return *http_; }

private:
    MirelServer(ServerOptions options, std::unique_ptr<Store> store, Json catalogue);

    ServerOptions options_;
    Json catalogue_;
    RateLimiter signins_;
    // The HTTP side outlives the store: the store's writer answers requests when it commits,
    // and is finished (answering every queued write) before the loops go.
    std::unique_ptr<EventServer> http_;
    std::unique_ptr<Store> store_;
};

// Reads and checks a catalogue file: an object with an array "data" of objects with the text
// members "keyword", "name", "icon" and "link". Empty with the reason in *error.
std::optional<Json> loadCatalogue(const std::filesystem::path& file, std::string* error);

}  // namespace mirel::server
