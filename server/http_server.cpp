// The server's set-up: the options' checks, the routes on the event server, one log line per
// request, the JSON error shape, and the reply helpers the route files share.
#include "server/http_server.h"

#include <sched.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/pg_store.h"
#include "server/routes.h"
#include "server/secrets.h"
#include "server/validate.h"

namespace mirel::server {

// Builds the service from its options and gives its answers one JSON shape. create() checks the
// options, loads the catalogue and opens the store; the constructor then registers the routes and
// hands them to the event server, and bind() has to succeed before run() can serve. The reply
// helpers fill an HttpResponse in place, while work that waits for the store passes a finished one
// to a Respond callback. A store that is unavailable becomes a 503 on both paths. The loop count
// is clamped: 1 core gives 2 loops, 128 give 64.
std::size_t defaultThreads() {
    // The cores this process may run on (taskset, a container's cpuset), not every core of the
    // machine: more loops than those only take turns on them and wake each other up.
    std::size_t cores = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        cores = static_cast<std::size_t>(CPU_COUNT(&set));
    return std::clamp<std::size_t>(cores, 2, 64);
}

HttpResponse jsonResponse(int status, const Json& body) {
    HttpResponse res;
    replyJson(res, status, body);
    return res;
}

HttpResponse errorResponse(int status, const std::string& message) {
    return jsonResponse(status, Json{{"error", true}, {"message", message}});
}

void replyJson(HttpResponse& res, int status, const Json& body) {
    res.status = status;
    res.contentType = "application/json";
    // Compact, with UTF-8 written as it is. The replace handler turns bytes that are not valid
    // UTF-8 into U+FFFD, where the default handler would throw.
    res.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void replyError(HttpResponse& res, int status, const std::string& message) {
    replyJson(res, status, Json{{"error", true}, {"message", message}});
}

// Turns a route's Respond into the callback a write ends with. respond is moved into it, since the
// callback may run after the route has returned.
WriteDone answerWhenCommitted(Respond respond) {
    // Called for every write of a batch, on the thread that committed it: the answer is made
    // once, not per write.
    static const HttpResponse committed = jsonResponse(200, Json{{"error", false}});
    return [respond = std::move(respond)](const WriteResult& r) {
        respond(r.ok ? committed : failedWrite(r));
    };
}

HttpResponse failedWrite(const WriteResult& r) {
    return r.unavailable ? unavailableResponse() : errorResponse(500, "database failure");
}

void onStoreThread(const RouteContext& ctx, Read read, Respond respond,
                   std::function<void(const Respond&)> work) {
    // The catch belongs inside run: on a store thread the exception would not pass through the
    // wrapper that the constructor puts around handlers, and that wrapper could not answer the
    // request.
    auto run = [respond = std::move(respond), work = std::move(work)] {
        try {
            work(respond);
        } catch (const StoreUnavailable&) {
            respond(unavailableResponse());
        }
    };
    // A read by key runs at once on the calling thread if the store says such reads never wait,
    // which saves a thread switch. Other reads are handed to the store, so they do not hold up an
    // event loop.
    if (read == Read::ByKey && ctx.store.readsByKeyNeverWait()) return run();
    ctx.store.runRead(std::move(run));
}

HttpResponse unavailableResponse() {
    HttpResponse res = errorResponse(503, "the database is not answering; try again later");
    res.headers.emplace_back("Retry-After", "2");
    return res;
}

// False means the 401 is already in res and the caller only has to return. The configured token is
// tested for emptiness first, so a server started without one refuses here whatever the request
// gives.
bool checkToken(const RouteContext& ctx, const std::string& given, HttpResponse& res) {
    if (!ctx.options.token.empty() && constantTimeEqual(given, ctx.options.token)) return true;
    replyError(res, 401, "unauthorized");
    return false;
}

// Gives the object, or nothing with a 400 already in res. Syntax errors and well-formed documents
// of another kind, such as [1,2], share the last message.
std::optional<Json> jsonObjectBody(const HttpRequest& req, HttpResponse& res) {
    JsonBodyError why = JsonBodyError::None;
    auto j = parseJsonBody(req.body, &why);
    if (why == JsonBodyError::TooDeep) {
        replyError(res, 400,
                   "the body nests deeper than " + std::to_string(kJsonDepthLimit) + " levels");
        return std::nullopt;
    }
    if (why == JsonBodyError::DuplicateKey) {
        replyError(res, 400, "a member is given twice");
        return std::nullopt;
    }
    if (!j || !j->is_object()) {
        replyError(res, 400, "the body is not a JSON object");
        return std::nullopt;
    }
    return j;
}

// The token travels inside the body, so parsing comes first and malformed JSON gets its 400 before
// the token is looked at. bad is not read: a token of the wrong type or over 256 characters counts
// as missing and ends in the 401.
std::optional<Json> tokenFormBody(const RouteContext& ctx, const HttpRequest& req,
                                  HttpResponse& res) {
    auto body = jsonObjectBody(req, res);
    if (!body) return std::nullopt;
    bool bad = false;
    const auto token = textMember(*body, "token", 256, false, &bad);
    if (!checkToken(ctx, token.value_or(""), res)) return std::nullopt;
    return body;
}

// *bad is set on a fault and never cleared, so one flag can go through several calls and be tested
// once at the end; it must not be null. An absent optional member leaves it alone, but a null or a
// number in the member's place is a fault.
std::optional<std::string> textMember(const Json& obj, const char* name, std::size_t maxChars,
                                      bool required, bool* bad) {
    auto it = obj.find(name);
    if (it == obj.end()) {
        if (required) *bad = true;
        return std::nullopt;
    }
    if (!it->is_string()) {
        *bad = true;
        return std::nullopt;
    }
    const auto& text = it->get_ref<const std::string&>();
    // The limit is in characters, not bytes: with maxChars 4, "Zoë!" fits although it takes 5
    // bytes.
    if (!isStorableText(text) || utf8Length(text) > maxChars) {
        *bad = true;
        return std::nullopt;
    }
    return text;
}

std::optional<Json> loadCatalogue(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error or an empty file yields a discarded value, which
    // the next test reports.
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
            // The order matters: e is const, and operator[] on a const object needs the key to
            // exist, so contains() has to come before e[m].
            if (!e.is_object() || !e.contains(m) || !e[m].is_string()) {
                if (error)
                    *error = file.string() + ": entry " + std::to_string(i) + " has no text \"" +
                             m + "\"";
                return std::nullopt;
            }
        }
        ++i;
    }
    // These may be left out, but one that is present must be an integer: 5 passes, 5.0 and "5" do
    // not.
    for (const char* m : {"dxProb", "winningProb", "compulsoryProb", "FRONTEND_LOG"}) {
        if (j.contains(m) && !j[m].is_number_integer()) {
            if (error) *error = file.string() + ": \"" + m + "\" is not an integer";
            return std::nullopt;
        }
    }
    return j;
}

std::unique_ptr<MirelServer> MirelServer::create(ServerOptions options, std::string* error) {
    if (!isValidLocation(options.location)) {
        if (error)
            *error =
                "--location must be 1 to 128 printable characters (no control or "
                "bidirectional formatting characters), not only white space";
        return nullptr;
    }
    if (!options.publicUrl.empty() && !isValidPublicUrl(options.publicUrl)) {
        if (error)
            *error =
                "--public-url must be http:// or https:// with a host, an optional port and "
                "an optional path (letters, digits and - . _ ~ /)";
        return nullptr;
    }
    // Trailing slashes go, so that a path beginning with '/' can be appended without doubling it:
    // a URL ending in "/app//" is kept ending in "/app".
    while (!options.publicUrl.empty() && options.publicUrl.back() == '/')
        options.publicUrl.pop_back();
    auto catalogue = loadCatalogue(options.catalogue, error);
    if (!catalogue) return nullptr;
    StoreOptions so;
    so.readConnections = options.threads;
    auto store = Store::open(options.db, error, so);
    if (!store) return nullptr;
    return std::unique_ptr<MirelServer>(
        new MirelServer(std::move(options), std::move(store), std::move(*catalogue)));
}

// Members are set up in the order the class declares them, so signins_ reads options_ after it is
// filled; the parameter has been moved from by then.
MirelServer::MirelServer(ServerOptions options, std::unique_ptr<Store> store, Json catalogue)
    : options_(std::move(options)),
      catalogue_(std::move(catalogue)),
      signins_(options_.signinBurst, options_.signinPerMinute, options_.now),
      store_(std::move(store)) {
    Router router;
    const RouteContext ctx{router, *store_, options_, catalogue_, signins_};
    // The counter endpoint's product path is a catch-all: the fixed paths come first.
    addCatalogueRoutes(ctx);
    addPlayerRoutes(ctx);
    // The file is read on each request, so a new release shows without a restart. Only version and
    // url are passed on, whatever else the file holds.
    router.get("/app/latest", [this](const HttpRequest&, HttpResponse& res) {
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
    // A read the database cannot answer is never taken for "nothing there".
    router.wrapHandlers([](Handler handler) -> Handler {
        return [handler = std::move(handler)](const HttpRequest& req, Respond respond) {
            try {
                handler(req, respond);
            } catch (const StoreUnavailable&) {
                respond(unavailableResponse());
            }
        };
    });

    EventServerOptions h;
    h.address = options_.address;
    h.port = options_.port;
    h.threads = options_.threads;
    h.keepAliveSeconds = options_.keepAliveSeconds;
    h.readTimeoutSeconds = options_.readTimeoutSeconds;
    h.maxConnections = options_.maxConnections;
    h.maxConnectionsPerAddress = options_.maxConnectionsPerAddress;
    h.trustedProxies = options_.trustedProxies;
    h.reusePort = options_.reusePort;
    h.now = options_.now;
    // The largest of the body limits (64, 16 and 128 KiB), since this one covers the whole server;
    // a smaller one would cut off long feedback.
    h.limits.maxBody = kFeedbackBodyLimit;
    h.errorResponse = [](int status, const std::string& message) {
        return errorResponse(status, message);
    };
    // The path only: queries carry the page token and player ids, and they stay out of logs.
    h.onServed = [](std::string_view method, std::string_view path, int status, double ms) {
        if (!spdlog::should_log(spdlog::level::info)) return;  // nothing to format
        // A control byte such as a newline would break the one line per request. The cast matters
        // where char is signed: the UTF-8 byte 0xC3 would be -61 and count as below 0x20, but as
        // unsigned it is 195 and passes.
        auto clean = [](std::string_view s) {
            for (char c : s)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
            return true;
        };
        if (clean(method) && clean(path)) {  // as good as always: no copies
            spdlog::info("{} {} {} {:.1f} ms", method, path, status, ms);
        } else {
            spdlog::info("{} {} {} {:.1f} ms", printable(method), printable(path), status, ms);
        }
    };
    http_ = std::make_unique<EventServer>(std::move(h), std::move(router));
}

MirelServer::~MirelServer() {
    stop();
    // Every queued write is committed and answered while the loops can still take the answers.
    if (store_) store_->closeWriter();
}

int MirelServer::bind(std::string* error, bool* addressInUse) {
    return http_->bind(error, addressInUse);
}

bool MirelServer::run() {
    // A negative port means bind() has not succeeded.
    if (http_->port() < 0) return false;
    // A PostgreSQL URL can carry a password, so it is logged through redactUrl(); a SQLite path is
    // logged as it stands.
    const std::string db = Store::isPostgresUrl(options_.db) ? redactUrl(options_.db) : options_.db;
    spdlog::info("mirel-server: listening on http://{}:{}/ with {} threads, database {}",
                 options_.address, http_->port(), options_.threads, db);
    return http_->run();
}

void MirelServer::stop() {
    http_->stop();
}

}  // namespace mirel::server
