// The mirel-server HTTP service: the counter endpoint, the catalogue and its taps, feedback, the
// HTML pages and icons, the games service and the update check (docs/server.md). Runs on
// cpp-httplib's thread pool over one Store. Start: create(), bind(), run() (blocks); stop() from
// any thread makes run() return.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/store.h"

namespace mirel::server {

using Json = nlohmann::ordered_json;

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 8420;  // 0 binds any free port
    std::filesystem::path db;
    std::filesystem::path catalogue;  // JSON catalogue of the maker's games
    std::filesystem::path pages;      // rules/<keyword>.html and privacy.html
    std::filesystem::path icons;      // <keyword>.png
    std::filesystem::path release;    // {"version","url"} of the newest game
    std::string location = "Others";  // the label the counter lookup reports
    // Each keep-alive connection holds a worker while it is open, so allow plenty.
    int threads = 32;
    std::string token;  // the access token; empty accepts nothing
};

// Body limits in bytes.
inline constexpr std::size_t kCounterBodyLimit = 64 * 1024;
inline constexpr std::size_t kSmallBodyLimit = 16 * 1024;      // catalogue, taps, games service
inline constexpr std::size_t kFeedbackBodyLimit = 128 * 1024;  // three texts of 4000 characters
inline constexpr std::size_t kTextLimit = 4000;                // characters of one feedback text

class MirelServer {
  public:
    // Reads the catalogue and opens the database; empty with the reason in *error.
    static std::unique_ptr<MirelServer> create(ServerOptions options, std::string* error);
    ~MirelServer();

    // Binds the address and port; the bound port, or -1 with the reason in *error.
    int bind(std::string* error);
    bool run();   // serves until stop(); false if it could not serve
    void stop();  // safe from any thread; run() returns once the workers finish
    bool isRunning() const { return http_.is_running(); }
    int port() const { return port_; }
    Store& store() { return *store_; }
    const ServerOptions& options() const { return options_; }

  private:
    MirelServer(ServerOptions options, std::unique_ptr<Store> store, Json catalogue);
    void addRoutes();

    ServerOptions options_;
    std::unique_ptr<Store> store_;
    Json catalogue_;
    httplib::Server http_;
    int port_ = -1;
};

// Reads and checks a catalogue file: an object with an array "data" of objects with the text
// members "keyword", "name", "icon" and "link". Empty with the reason in *error.
std::optional<Json> loadCatalogue(const std::filesystem::path& file, std::string* error);

}  // namespace mirel::server
