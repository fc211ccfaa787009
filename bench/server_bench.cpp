// mirel-server under load: for each number of keep-alive clients (--clients, default 16,64,256)
// every client sends counter submissions the way the game does (a lookup, then a patch) for a
// few seconds, against mirel-server in-process on SQLite and on PostgreSQL (a throw-away
// cluster, or --pg URL), and against a server on the same HTTP stack that answers a constant.
// Prints submissions per second, p50/p99 latency, and the ratio to the constant server; fails if
// a client went unserved, a request failed, or the stored totals differ from what was sent.
// Relies on the tests' PostgreSQL helper (tests/server/pg_cluster.h).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/server/pg_cluster.h"
#include "server/event_server.h"
#include "server/http_server.h"

namespace fs = std::filesystem;
using namespace mirel::server;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kToken = "B3nchT0ken0123456789abcdefghijkl";
const char* kWhere =
    "where[sdate]=2024-01-01&where[version]=1.0.0&where[os]=Android&where[location]=Others";

// One keep-alive connection that sends prepared requests and reads each answer by its length.
class Connection {
public:
    explicit Connection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval tv{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Connection() { ::close(fd_); }
    // The status of the answer; -1 when the connection failed.
    int request(const std::string& bytes) {
        if (!ok_ || ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
                        static_cast<ssize_t>(bytes.size()))
            return -1;
        std::size_t end;
        while ((end = in_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return -1;
        const int status = std::atoi(in_.c_str() + 9);
        const auto at = in_.find("Content-Length: ");
        const std::size_t length = at < end ? std::strtoul(in_.c_str() + at + 16, nullptr, 10) : 0;
        while (in_.size() < end + 4 + length)
            if (!fill()) return -1;
        in_.erase(0, end + 4 + length);
        return status;
    }

private:
    bool fill() {
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return (ok_ = false);
        in_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    int fd_ = -1;
    bool ok_ = false;
    std::string in_;
};

struct Result {
    double submissionsPerSecond = 0, p50 = 0, p99 = 0, requestP50 = 0, requestP99 = 0;
    std::int64_t submissions = 0, failures = 0, unserved = 0;
    std::int64_t acked = 0;  // patches answered 200, measured or not
};

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const std::size_t i =
        std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

// `clients` connections submitting for `seconds` after a short warm-up.
Result load(int port, int clients, double seconds) {
    const std::string auth = std::string("X-Access-Token: ") + kToken + "\r\n";
    const std::string lookup = std::string("GET /mirel-card-game/count?") + kWhere +
                               " HTTP/1.1\r\nHost: b\r\n" + auth + "\r\n";
    const std::string body = R"({"dau":1,"no_of_games_played":1})";
    const std::string patch =
        std::string("POST /mirel-card-game?type=patch&") + kWhere + " HTTP/1.1\r\nHost: b\r\n" +
        auth + "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    std::vector<std::vector<double>> sub(static_cast<std::size_t>(clients)),
        req(static_cast<std::size_t>(clients));
    std::vector<std::int64_t> failed(static_cast<std::size_t>(clients), 0), acked(failed);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, measuring{false}, stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            Connection c(port);
            ++ready;
            while (!go) std::this_thread::yield();
            auto& s = sub[static_cast<std::size_t>(i)];
            auto& r = req[static_cast<std::size_t>(i)];
            s.reserve(100000);
            r.reserve(200000);
            while (!stop) {
                const bool counted = measuring;
                const auto t0 = Clock::now();
                const int a = c.request(lookup);
                const auto t1 = Clock::now();
                const int b = c.request(patch);
                const auto t2 = Clock::now();
                if (b == 200) ++acked[static_cast<std::size_t>(i)];
                if (a != 200 || b != 200) {
                    ++failed[static_cast<std::size_t>(i)];
                    if (a < 0 || b < 0) break;
                    continue;
                }
                if (!counted) continue;
                s.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
                r.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                r.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            }
        });
    }
    while (ready < clients) std::this_thread::yield();
    go = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // warm-up, not measured
    const auto start = Clock::now();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    measuring = false;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    for (auto& t : threads) t.join();

    Result out;
    std::vector<double> allSub, allReq;
    for (int i = 0; i < clients; ++i) {
        const auto& s = sub[static_cast<std::size_t>(i)];
        if (s.empty()) ++out.unserved;
        out.failures += failed[static_cast<std::size_t>(i)];
        out.acked += acked[static_cast<std::size_t>(i)];
        allSub.insert(allSub.end(), s.begin(), s.end());
        allReq.insert(allReq.end(), req[static_cast<std::size_t>(i)].begin(),
                      req[static_cast<std::size_t>(i)].end());
    }
    out.submissions = static_cast<std::int64_t>(allSub.size());
    out.submissionsPerSecond = static_cast<double>(allSub.size()) / elapsed;
    out.p50 = percentile(allSub, 0.50);
    out.p99 = percentile(allSub, 0.99);
    out.requestP50 = percentile(allReq, 0.50);
    out.requestP99 = percentile(allReq, 0.99);
    return out;
}

// The same HTTP stack answering the two requests with constants.
Result constantBaseline(int clients, double seconds) {
    Router router;
    router.get("/*/count", [](const HttpRequest&, HttpResponse& res) {
        res.contentType = "application/json";
        res.body = R"({"count":1,"location":"Others"})";
    });
    router.post("/*", kCounterBodyLimit, [](const HttpRequest&, HttpResponse& res) {
        res.contentType = "application/json";
        res.body = R"({"error":false})";
    });
    EventServerOptions o;
    o.threads = defaultThreads();
    EventServer http(o, std::move(router));
    std::string error;
    if (http.bind(&error) < 0) {
        std::cerr << "server_bench: " << error << '\n';
        return {};
    }
    std::thread serving([&] { http.run(); });
    while (!http.isRunning()) std::this_thread::yield();
    Result r = load(http.port(), clients, seconds);
    http.stop();
    serving.join();
    return r;
}

// mirel-server on db; *stored is what it kept of "dau" afterwards (the patches it answered 200,
// plus the one of the row's creation).
Result mirelServer(const std::string& db, int clients, double seconds, std::int64_t* stored,
                   const fs::path& dir) {
    ServerOptions o;
    o.port = 0;
    o.db = db;
    o.catalogue = dir / "catalogue.json";
    o.token = kToken;
    std::string error;
    auto server = MirelServer::create(o, &error);
    if (!server || server->bind(&error) < 0) {
        std::cerr << "server_bench: " << error << '\n';
        return {};
    }
    std::thread serving([&] { server->run(); });
    while (!server->isRunning()) std::this_thread::yield();
    {
        Connection c(server->port());
        const std::string body =
            R"({"version":"1.0.0","os":"Android","location":"Others","sdate":"2024-01-01","dau":1})";
        c.request("POST /mirel-card-game HTTP/1.1\r\nX-Access-Token: " + kToken +
                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    Result r = load(server->port(), clients, seconds);
    server->stop();
    serving.join();
    *stored = 0;
    for (const auto& t : server->store().counterTotals())
        if (t.name == "dau") *stored = t.total;
    return r;
}

std::vector<int> parseClients(const std::string& text) {
    std::vector<int> out;
    std::stringstream s(text);
    std::string part;
    while (std::getline(s, part, ','))
        if (const int n = std::atoi(part.c_str()); n > 0) out.push_back(n);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> clientCounts = {16, 64, 256};
    double seconds = 3;
    std::string pg, stores = "sqlite,postgresql";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--clients" && more) {
            clientCounts = parseClients(argv[++i]);
        } else if (a == "--seconds" && more) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--pg" && more) {
            pg = argv[++i];
        } else if (a == "--stores" && more) {
            stores = argv[++i];
        } else {
            std::cerr << "usage: server_bench [--clients 16,64,256] [--seconds 3] "
                         "[--stores sqlite,postgresql] [--pg postgresql://...]\n";
            return 2;
        }
    }
    spdlog::set_level(spdlog::level::warn);  // one line per request would measure the terminal
    const fs::path dir =
        fs::temp_directory_path() / ("mirel-server-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "catalogue.json") << R"({"data":[]})";

    const bool withSqlite = stores.find("sqlite") != std::string::npos;
    const bool withPg = stores.find("postgresql") != std::string::npos;
    mirel::server::testing::PgCluster* cluster = nullptr;
    if (withPg && pg.empty()) {
        std::string why;
        cluster = mirel::server::testing::PgCluster::shared(&why, /*durable=*/true);
        if (!cluster) {
            std::cerr << "server_bench: no PostgreSQL: " << why << '\n';
            return 2;
        }
    }

    std::printf("%d cores; %zu event loops; each run %.1f s after 0.5 s of warm-up\n\n",
                static_cast<int>(std::thread::hardware_concurrency()), ServerOptions{}.threads,
                seconds);
    std::printf("%-8s %-11s %12s %9s %9s %9s %9s %14s %7s\n", "clients", "server", "submissions/s",
                "p50 ms", "p99 ms", "req p50", "req p99", "constant sub/s", "ratio");
    bool ok = true;
    int run = 0;
    for (int clients : clientCounts) {
        const Result base = constantBaseline(clients, seconds);
        std::printf("%-8d %-11s %12.0f %9.3f %9.3f %9.3f %9.3f %14s %7s\n", clients, "constant",
                    base.submissionsPerSecond, base.p50, base.p99, base.requestP50, base.requestP99,
                    "", "");
        for (const char* store : {"SQLite", "PostgreSQL"}) {
            const bool sqlite = std::strcmp(store, "SQLite") == 0;
            if ((sqlite && !withSqlite) || (!sqlite && !withPg)) continue;
            std::string db;
            if (sqlite) {
                db = (dir / ("run" + std::to_string(++run) + ".db")).string();
            } else if (!pg.empty()) {
                db = pg;  // the caller's database: counters add up across runs
            } else {
                std::string why;
                db = cluster->createDatabase(&why);
                if (db.empty()) {
                    std::cerr << "server_bench: " << why << '\n';
                    return 2;
                }
            }
            std::int64_t before = 0;
            if (!pg.empty() && !sqlite) {
                std::string error;
                if (auto s = Store::open(db, &error))
                    for (const auto& t : s->counterTotals())
                        if (t.name == "dau") before = t.total;
            }
            std::int64_t stored = 0;
            const Result r = mirelServer(db, clients, seconds, &stored, dir);
            const double ratio = base.submissionsPerSecond > 0
                                     ? r.submissionsPerSecond / base.submissionsPerSecond
                                     : 0;
            std::printf("%-8d %-11s %12.0f %9.3f %9.3f %9.3f %9.3f %14.0f %7.2f\n", clients, store,
                        r.submissionsPerSecond, r.p50, r.p99, r.requestP50, r.requestP99,
                        base.submissionsPerSecond, ratio);
            // Every patch answered 200 was stored exactly once, and so was the row's creation.
            const std::int64_t added = stored - before;
            if (r.failures > 0 || r.unserved > 0 || added != r.acked + 1) {
                std::printf(
                    "    FAILED: %lld failed requests, %lld clients unserved, %lld stored for %lld "
                    "answered\n",
                    static_cast<long long>(r.failures), static_cast<long long>(r.unserved),
                    static_cast<long long>(added), static_cast<long long>(r.acked + 1));
                ok = false;
            }
        }
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
