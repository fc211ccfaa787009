// The server's set-up: limits, the thread pool, one log line per request, the JSON error shape,
// and the reply helpers the route files share.
#include "server/http_server.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "server/routes.h"
#include "server/secrets.h"
#include "server/validate.h"

namespace mirel::server {

namespace {

// When the request being answered on this worker began; set before routing.
thread_local std::chrono::steady_clock::time_point tRequestStart{};

}  // namespace

void replyJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void replyError(httplib::Response& res, int status, const std::string& message) {
    replyJson(res, status, Json{{"error", true}, {"message", message}});
}

bool checkToken(const RouteContext& ctx, const std::string& given, httplib::Response& res) {
    if (!ctx.options.token.empty() && constantTimeEqual(given, ctx.options.token)) return true;
    replyError(res, 401, "unauthorized");
    return false;
}

std::optional<Json> jsonObjectBody(const httplib::Request& req, httplib::Response& res,
                                   std::size_t limit) {
    if (req.body.size() > limit) {
        replyError(res, 413, "request body too large");
        return std::nullopt;
    }
    Json j = Json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        replyError(res, 400, "the body is not a JSON object");
        return std::nullopt;
    }
    return j;
}

std::optional<std::string> textMember(const Json& obj, const char* name, std::size_t maxChars,
                                      bool required, bool* bad) {
    auto it = obj.find(name);
    if (it == obj.end()) {
        if (required) *bad = true;
        return std::nullopt;
    }
    if (!it->is_string() || utf8Length(it->get_ref<const std::string&>()) > maxChars) {
        *bad = true;
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<Json> loadCatalogue(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json j = Json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = file.string() + ": not a JSON object";
        return std::nullopt;
    }
    if (!j.contains("data") || !j["data"].is_array()) {
        if (error) *error = file.string() + ": no \"data\" array";
        return std::nullopt;
    }
    std::size_t i = 0;
    for (const auto& e : j["data"]) {
        for (const char* m : {"keyword", "name", "icon", "link"}) {
            if (!e.is_object() || !e.contains(m) || !e[m].is_string()) {
                if (error)
                    *error = file.string() + ": entry " + std::to_string(i) + " has no text \"" +
                             m + "\"";
                return std::nullopt;
            }
        }
        ++i;
    }
    for (const char* m : {"dxProb", "winningProb", "compulsoryProb", "FRONTEND_LOG"}) {
        if (j.contains(m) && !j[m].is_number_integer()) {
            if (error) *error = file.string() + ": \"" + m + "\" is not an integer";
            return std::nullopt;
        }
    }
    return j;
}

std::unique_ptr<MirelServer> MirelServer::create(ServerOptions options, std::string* error) {
    auto catalogue = loadCatalogue(options.catalogue, error);
    if (!catalogue) return nullptr;
    auto store = Store::open(options.db, error);
    if (!store) return nullptr;
    std::unique_ptr<MirelServer> s(
        new MirelServer(std::move(options), std::move(store), std::move(*catalogue)));
    return s;
}

MirelServer::MirelServer(ServerOptions options, std::unique_ptr<Store> store, Json catalogue)
    : options_(std::move(options)), store_(std::move(store)), catalogue_(std::move(catalogue)) {
    const int threads = std::max(1, options_.threads);
    // httplib takes ownership of the queue it is given.
    http_.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // The largest body any route takes; each route checks its own, lower limit.
    http_.set_payload_max_length(kFeedbackBodyLimit);
    http_.set_keep_alive_max_count(10000);
    // Headers and body go out in separate writes; without this each reply waits for a delayed ACK.
    http_.set_tcp_nodelay(true);
    http_.set_read_timeout(10, 0);
    http_.set_write_timeout(10, 0);

    http_.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        tRequestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Errors answered by httplib itself (404, 413 beyond the payload limit, ...) get the same
    // JSON shape as ours; bodies we wrote are kept.
    http_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                     httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const char* message = res.status == 404   ? "not found"
                              : res.status == 413 ? "request body too large"
                              : res.status == 405 ? "method not allowed"
                                                  : "bad request";
        replyError(res, res.status, message);
        return httplib::Server::HandlerResponse::Handled;
    }));
    http_.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            spdlog::error("http: {} {} failed: {}", req.method, printable(req.path), what);
            replyError(res, 500, "internal error");
        });
    // The path only: queries carry the page token and player ids, and they stay out of logs.
    http_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        double ms = 0;
        if (tRequestStart != std::chrono::steady_clock::time_point{}) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           tRequestStart)
                     .count();
        }
        tRequestStart = {};
        spdlog::info("{} {} {} {:.1f} ms", req.method, printable(req.path), res.status, ms);
    });
    addRoutes();
}

MirelServer::~MirelServer() { stop(); }

void MirelServer::addRoutes() {
    const RouteContext ctx{http_, *store_, options_, catalogue_};
    // The counter endpoint's product path is a catch-all: the fixed paths come first.
    addCatalogueRoutes(ctx);
    addPlayerRoutes(ctx);
    http_.Get("/app/latest", [this](const httplib::Request&, httplib::Response& res) {
        std::ifstream in(options_.release, std::ios::binary);
        if (!in) return replyError(res, 404, "no release");
        std::stringstream text;
        text << in.rdbuf();
        Json j = Json::parse(text.str(), nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("version") ||
            !j["version"].is_string() || !j.contains("url") || !j["url"].is_string()) {
            spdlog::error("release: {} is not {{\"version\",\"url\"}}", options_.release.string());
            return replyError(res, 500, "release file unreadable");
        }
        replyJson(res, 200, Json{{"version", j["version"]}, {"url", j["url"]}});
    });
    addCounterRoutes(ctx);
}

int MirelServer::bind(std::string* error) {
    if (options_.port == 0) {
        port_ = http_.bind_to_any_port(options_.address);
    } else {
        port_ = http_.bind_to_port(options_.address, options_.port) ? options_.port : -1;
    }
    if (port_ < 0 && error)
        *error = "cannot listen on " + options_.address + ":" + std::to_string(options_.port);
    return port_;
}

bool MirelServer::run() {
    if (port_ < 0) return false;
    spdlog::info("mirel-server: listening on http://{}:{}/ with {} threads, database {}",
                 options_.address, port_, options_.threads, options_.db.string());
    return http_.listen_after_bind();
}

void MirelServer::stop() {
    if (http_.is_running()) http_.stop();
}

}  // namespace mirel::server
