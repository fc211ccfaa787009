// Shared by the backend app tests: a loopback HTTP server whose replies each test scripts, and a
// headless app whose every maker address points at it, with a known access token.
#pragma once

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../loopback_server.h"
#include "app/app.h"
#include "app/script_driver.h"
#include "app_fixture.h"
#include "platform/core/log.h"
#include "platform/desktop/platform_info.h"

namespace mirel::testing {

inline const std::string kTestToken = "Tok3nTok3nTok3nTok3nTok3nTok3n42";

struct SeenRequest {
    std::string method, path, target, body;
    std::multimap<std::string, std::string> params;
    std::string accessToken;  // the X-Access-Token header
};

// Replies are produced on the server's threads; each handler gets the request and fills the
// response. Unscripted paths answer 404.
class ScriptedServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    ScriptedServer() {
        server_.set_keep_alive_max_count(1);
        auto route = [this](const httplib::Request& req, httplib::Response& res) {
            Handler h;
            {
                std::lock_guard<std::mutex> lock(mu_);
                SeenRequest s{req.method, req.path, req.target, req.body, {}, req.get_header_value("X-Access-Token")};
                for (auto& [k, v] : req.params) s.params.emplace(k, v);
                seen_.push_back(std::move(s));
                auto it = handlers_.find(req.path);
                if (it != handlers_.end()) h = it->second;
            }
            if (h) h(req, res);
            else res.status = 404;
        };
        server_.Get(".*", route);
        server_.Post(".*", route);
        run_.emplace(server_);
    }
    void on(const std::string& path, Handler h) {
        std::lock_guard<std::mutex> lock(mu_);
        handlers_[path] = std::move(h);
    }
    void json(const std::string& path, const std::string& body) {
        on(path, [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
    }
    std::vector<SeenRequest> seen(const std::string& path = {}) const {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<SeenRequest> out;
        for (auto& s : seen_)
            if (path.empty() || s.path == path) out.push_back(s);
        return out;
    }
    std::string base() const { return run_->url(); }

private:
    httplib::Server server_;
    mutable std::mutex mu_;
    std::vector<SeenRequest> seen_;
    std::map<std::string, Handler> handlers_;
    // Last: it stops the server's threads first, while what a late request touches still exists.
    std::optional<mirel::testing::ServerThread> run_;
};

// A headless app on `dataDir` whose maker addresses all point at `backend`; the token comes
// from MIREL_TOKEN, and the user's token file is looked for under the data folder only.
inline std::unique_ptr<App> makeBackendApp(const std::filesystem::path& dataDir, const std::string& backend,
                                          bool online = true) {
    setenv("MIREL_TOKEN", kTestToken.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dataDir / "xdg").c_str(), 1);
    platform::setNetworkOverride(online);
    AppOptions o;
    o.headless = true;
    o.script = "-";
    o.dataDir = dataDir;
    o.seed = 5;
    o.backend = backend;
    auto app = std::make_unique<App>(o);
    if (!app->init()) return nullptr;
    return app;
}

// Undoes what makeBackendApp set for the whole process: the token, the configuration home, the
// network override and the registered secrets. For a test's TearDown, after the app is gone.
inline void undoBackendAppSettings() {
    platform::setNetworkOverride(std::nullopt);
    unsetenv("MIREL_TOKEN");
    unsetenv("XDG_CONFIG_HOME");
    platform::clearSecrets();
}

// An address on which nothing listens (a server that was started and stopped).
inline std::string closedBackend() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);  // bound, never listened: connections are refused
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

// Steps the app until done() holds or `seconds` of virtual time pass (the app paces frames to
// the wall clock while requests are in flight, so replies arrive within the wait).
template <class Done>
bool advanceUntil(App& app, double seconds, Done done) {
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        if (done()) return true;
        app.advance(1.0 / 60);
    }
    return done();
}

inline bool logHas(const std::string& needle) {
    for (auto& l : platform::recentLogLines(500))
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace mirel::testing
