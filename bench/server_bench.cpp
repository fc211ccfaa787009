// mirel-server under load: for each number of keep-alive clients (--clients, default 16,64,256)
// every client sends counter submissions the way the game does (a lookup, then a patch) for a
// few seconds, against mirel-server in-process on SQLite and on PostgreSQL (a throw-away
// cluster, or --pg URL), and against a server on the same HTTP stack that answers a constant.
// Prints submissions per second, p50/p99 latency of a submission and of each of its requests,
// the CPU time and context switches of the whole process (server and clients) per submission,
// and the ratio to the constant server; fails if a client went unserved, a request failed, or
// the stored totals differ from what was answered. `--stores writer` adds a server whose patch
// goes through the batching writer onto a store that does nothing: what handing a write to the
// writer and its answer back costs, without a database. Relies on the tests' PostgreSQL helper
// (tests/server/pg_cluster.h).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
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
#include "server/batch_writer.h"
#include "server/event_server.h"
#include "server/http_server.h"
#include "server/log_sink.h"

namespace fs = std::filesystem;
using namespace mirel::server;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kToken = "B3nchT0ken0123456789abcdefghijkl";
// These four values must match the row that mirelServer() creates, or the lookups and patches
// would name another row.
const char* kWhere =
    "where[sdate]=2024-01-01&where[version]=1.0.0&where[os]=Android&where[location]=Others";

// One keep-alive connection that sends prepared requests and reads each answer by its length.
class Connection {
public:
    // Connects to the loopback at once. A failure is not reported here: ok_ stays false and each
    // later request() returns -1 without sending.
    explicit Connection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Small requests leave at once instead of waiting for an earlier acknowledgement, which
        // would be counted as latency.
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // After 30 seconds without data recv() fails, so a silent server ends the client instead
        // of blocking the join in load() for good.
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
        // A short send counts as a failed connection, since the rest of the request is not sent
        // again. MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE
        // would end the whole benchmark.
        if (!ok_ || ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
                        static_cast<ssize_t>(bytes.size()))
            return -1;
        std::size_t end;
        while ((end = in_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return -1;
        // The status follows "HTTP/1.1 ", which is nine characters long.
        const int status = std::atoi(in_.c_str() + 9);
        // The header name is matched exactly as spelled here. A match at or after the end of the
        // headers belongs to the body, and a missing one gives npos; neither is below end, so the
        // length becomes 0. The 16 skips the name, the colon and the space.
        const auto at = in_.find("Content-Length: ");
        const std::size_t length = at < end ? std::strtoul(in_.c_str() + at + 16, nullptr, 10) : 0;
        while (in_.size() < end + 4 + length)
            if (!fill()) return -1;
        // Removes just this answer, so bytes already received beyond it remain at the front for
        // the next request().
        in_.erase(0, end + 4 + length);
        return status;
    }

private:
    // Appends whatever has arrived, up to 4096 bytes, so callers loop until they have enough. A
    // closed peer (0) and an error or timeout (-1) both clear ok_, which makes all later requests
    // on this connection fail at once.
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
    double submissionsPerSecond = 0, p50 = 0, p99 = 0;
    double lookupP50 = 0, patchP50 = 0, patchP99 = 0;  // each request alone
    double cpuMicros = 0, switches = 0;  // of the whole process, per measured submission
    std::int64_t submissions = 0, failures = 0, unserved = 0;
    std::int64_t acked = 0;  // patches answered 200, measured or not
};

struct Usage {
    double cpu = 0, switches = 0;  // microseconds; voluntary and involuntary context switches
};

// RUSAGE_SELF sums all threads of this process, so the in-process server and the clients are
// counted together. PostgreSQL runs in processes of its own, and its CPU time is not in the
// figure.
Usage usage() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto micros = [](const timeval& t) { return 1e6 * static_cast<double>(t.tv_sec) + t.tv_usec; };
    return {micros(u.ru_utime) + micros(u.ru_stime), static_cast<double>(u.ru_nvcsw + u.ru_nivcsw)};
}

// The machine's load average over the last minute: other work shares the cores.
double loadAverage() {
    // Stays 0 when the file cannot be read.
    double one = 0;
    std::ifstream("/proc/loadavg") >> one;
    return one;
}

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const std::size_t i =
        std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

// `clients` connections submitting for `seconds` after a short warm-up.
Result load(int port, int clients, double seconds) {
    // The request texts are built once and shared read-only by the client threads, so the timed
    // loop does not spend time formatting them.
    const std::string auth = std::string("X-Access-Token: ") + kToken + "\r\n";
    const std::string lookup = std::string("GET /mirel-card-game/count?") + kWhere +
                               " HTTP/1.1\r\nHost: b\r\n" + auth + "\r\n";
    // Each patch adds exactly 1 to "dau", which is what lets main() compare the stored total with
    // the number of patches answered 200.
    const std::string body = R"({"dau":1,"no_of_games_played":1})";
    const std::string patch =
        std::string("POST /mirel-card-game?type=patch&") + kWhere + " HTTP/1.1\r\nHost: b\r\n" +
        auth + "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    // One slot per client: a thread writes only to its own index and the slots are read after the
    // join, so no lock is needed and none disturbs the timing.
    std::vector<std::vector<double>> sub(static_cast<std::size_t>(clients)),
        look(static_cast<std::size_t>(clients)), pat(static_cast<std::size_t>(clients));
    std::vector<std::int64_t> failed(static_cast<std::size_t>(clients), 0), acked(failed);
    // ready and go form a starting gate: the clients connect first and then begin together, so
    // connecting is not part of the load.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, measuring{false}, stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        // The index is copied because the loop goes on changing it. The rest is taken by reference
        // and stays alive, since load() joins the threads before it returns.
        threads.emplace_back([&, i] {
            Connection c(port);
            // Counted whether or not the connection succeeded; otherwise one refused client would
            // leave the wait for ready below spinning for ever.
            ++ready;
            while (!go) std::this_thread::yield();
            auto& s = sub[static_cast<std::size_t>(i)];
            auto& l = look[static_cast<std::size_t>(i)];
            auto& p = pat[static_cast<std::size_t>(i)];
            // Room is set aside beforehand so that growing the vectors rarely, if ever, falls
            // inside the measured loop.
            s.reserve(100000);
            l.reserve(100000);
            p.reserve(100000);
            while (!stop) {
                // Read once, at the start, so a submission is counted by when it began. One begun
                // in the warm-up is left out even if it ends in the window, and one begun in the
                // window is kept even if it ends after it.
                const bool counted = measuring;
                const auto t0 = Clock::now();
                const int a = c.request(lookup);
                const auto t1 = Clock::now();
                const int b = c.request(patch);
                const auto t2 = Clock::now();
                // Counted before the checks below, because the server stores warm-up patches too,
                // and also those whose lookup failed. Leaving them out would make the stored total
                // look too high.
                if (b == 200) ++acked[static_cast<std::size_t>(i)];
                if (a != 200 || b != 200) {
                    ++failed[static_cast<std::size_t>(i)];
                    // A negative status means the connection is gone, so this client stops.
                    // Another bad status leaves the connection usable and the client tries again,
                    // without recording a time.
                    if (a < 0 || b < 0) break;
                    continue;
                }
                if (!counted) continue;
                // The three times share their clock readings, so a submission is its lookup plus
                // its patch.
                s.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
                l.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                p.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            }
        });
    }
    while (ready < clients) std::this_thread::yield();
    go = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // warm-up, not measured
    const auto start = Clock::now();
    // Taken after the warm-up and read again before the clients are told to stop, so that starting
    // and joining threads is not charged to the submissions.
    const Usage before = usage();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    measuring = false;
    const Usage after = usage();
    // The time that really passed, since sleep_for may sleep longer than asked.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    // Each client finishes the submission it is in before it sees stop, so a patch already sent
    // still has its answer counted in acked.
    for (auto& t : threads) t.join();

    Result out;
    std::vector<double> allSub, allLook, allPat;
    for (int i = 0; i < clients; ++i) {
        const auto& s = sub[static_cast<std::size_t>(i)];
        // A client without a single measured success is reported: a high total could otherwise
        // hide connections that got no turn.
        if (s.empty()) ++out.unserved;
        out.failures += failed[static_cast<std::size_t>(i)];
        out.acked += acked[static_cast<std::size_t>(i)];
        allSub.insert(allSub.end(), s.begin(), s.end());
        const auto& l = look[static_cast<std::size_t>(i)];
        const auto& p = pat[static_cast<std::size_t>(i)];
        allLook.insert(allLook.end(), l.begin(), l.end());
        allPat.insert(allPat.end(), p.begin(), p.end());
    }
    out.submissions = static_cast<std::int64_t>(allSub.size());
    out.submissionsPerSecond = static_cast<double>(allSub.size()) / elapsed;
    out.p50 = percentile(allSub, 0.50);
    out.p99 = percentile(allSub, 0.99);
    out.lookupP50 = percentile(allLook, 0.50);
    out.patchP50 = percentile(allPat, 0.50);
    out.patchP99 = percentile(allPat, 0.99);
    // With no measured submission there is nothing to divide by, and both figures stay 0.
    if (out.submissions > 0) {
        out.cpuMicros = (after.cpu - before.cpu) / static_cast<double>(out.submissions);
        out.switches = (after.switches - before.switches) / static_cast<double>(out.submissions);
    }
    return out;
}

// A store that keeps nothing and never fails.
class NoSession final : public WriteSession {
public:
    bool begin() override { return true; }
    bool commit() override { return true; }
    void rollback() override {}
    bool lastFailureTransient() const override { return false; }
    // Reports row 1 for any key, so a counter write finds its row already there.
    std::optional<std::int64_t> counterRow(const CounterKey&) override { return 1; }
    bool addCounter(std::int64_t, const std::string&, std::int64_t) override { return true; }
    bool addTap(const Tap&) override { return true; }
    bool addFeedback(const Feedback&) override { return true; }
    bool createPlayer(const Player&) override { return true; }
    bool renamePlayer(const std::string&, const std::string&) override { return true; }
    bool reportScore(const std::string&, std::int64_t, std::optional<std::int64_t>*) override {
        return true;
    }
};

// The same HTTP stack answering the two requests with constants; with a writer, the patch is
// answered once the writer has "committed" it.
Result constantServer(int clients, double seconds, std::size_t loops, BatchWriter* writer) {
    Router router;
    router.get("/*/count", [](const HttpRequest&, HttpResponse& res) {
        res.contentType = "application/json";
        res.body = R"({"count":1,"location":"Others"})";
    });
    router.postAsync("/*", kCounterBodyLimit, [writer](const HttpRequest&, Respond respond) {
        HttpResponse res;
        res.contentType = "application/json";
        res.body = R"({"error":false})";
        // Without a writer the answer is given inside the handler; this is the baseline that the
        // ratios are measured against.
        if (!writer) return respond(std::move(res));
        // The callback takes over the responder, so the request stays open until the writer
        // reports a result. The result itself is ignored, because the answer is a constant.
        writer->submit(CounterWrite{},
                       [respond = std::move(respond), res](const WriteResult&) { respond(res); });
    });
    EventServerOptions o;
    o.threads = loops;
    o.maxConnectionsPerAddress = o.maxConnections;  // every client is on this machine's loopback
    EventServer http(o, std::move(router));
    std::string error;
    if (http.bind(&error) < 0) {
        std::cerr << "server_bench: " << error << '\n';
        return {};
    }
    // run() keeps its thread until stop(), so it gets one of its own. Waiting for isRunning()
    // keeps the clients from starting before the server does.
    std::thread serving([&] { http.run(); });
    while (!http.isRunning()) std::this_thread::yield();
    Result r = load(http.port(), clients, seconds);
    // load() has joined its clients by now. The server must be stopped and its thread joined
    // before http is destroyed at the end of this function.
    http.stop();
    serving.join();
    return r;
}

// mirel-server on db; *stored is what it kept of "dau" afterwards (the patches it answered 200,
// plus the one of the row's creation).
Result mirelServer(const std::string& db, int clients, double seconds, std::size_t loops,
                   std::int64_t* stored, const fs::path& dir) {
    ServerOptions o;
    o.threads = loops;
    // Port 0 lets the system choose a free port; the clients ask server->port() for the one it
    // chose.
    o.port = 0;
    o.db = db;
    o.catalogue = dir / "catalogue.json";
    o.token = kToken;
    o.maxConnectionsPerAddress = o.maxConnections;  // every client is on this machine's loopback
    std::string error;
    auto server = MirelServer::create(o, &error);
    // The null test comes first, so bind() is called only on a server that was created. On failure
    // *stored is left as the caller set it.
    if (!server || server->bind(&error) < 0) {
        std::cerr << "server_bench: " << error << '\n';
        return {};
    }
    std::thread serving([&] { server->run(); });
    while (!server->isRunning()) std::this_thread::yield();
    {
        // Creates the row that the lookups and patches name, with "dau" at 1; that is the extra
        // one in the check in main(). The block closes this connection before the load starts.
        Connection c(server->port());
        const std::string body =
            R"({"version":"1.0.0","os":"Android","location":"Others","sdate":"2024-01-01","dau":1})";
        c.request("POST /mirel-card-game HTTP/1.1\r\nHost: b\r\nX-Access-Token: " + kToken +
                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    Result r = load(server->port(), clients, seconds);
    server->stop();
    serving.join();
    *stored = 0;
    // Read after the server's thread has ended, so no request is still adding to the total.
    for (const auto& t : server->store().counterTotals())
        if (t.name == "dau") *stored = t.total;
    return r;
}

// Parts that are not positive numbers are dropped: "16,x,64" gives 16 and 64, and "x" gives an
// empty list, which main() refuses.
std::vector<int> parseCounts(const std::string& text) {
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
    // One loop per core suits a server alone on its machine; with the clients on the same cores
    // the scheduler shares the cores out by thread, and more loops win the servers more of them.
    std::vector<int> loopCounts = {static_cast<int>(defaultThreads()),
                                   2 * static_cast<int>(defaultThreads())};
    bool log = false;
    std::string pg, stores = "sqlite,postgresql";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last matches no branch below and ends in the
        // usage text.
        const bool more = i + 1 < argc;
        if (a == "--clients" && more) {
            clientCounts = parseCounts(argv[++i]);
        } else if (a == "--seconds" && more) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--threads" && more) {
            loopCounts = parseCounts(argv[++i]);
        } else if (a == "--pg" && more) {
            pg = argv[++i];
        } else if (a == "--stores" && more) {
            stores = argv[++i];
        } else if (a == "--log") {
            log = true;
        } else {
            std::cerr << "usage: server_bench [--clients 16,64,256] [--seconds 3] [--threads N,M] "
                         "[--stores writer,sqlite,postgresql] [--pg postgresql://...] [--log]\n"
                         "--threads: the event loops each server is run with (default: one and "
                         "two per core)\n"
                         "--log: mirel-server writes its line per request, as it does when run "
                         "(send standard error to a file)\n";
            return 2;
        }
    }
    if (log) {
        useServerLog();
        flushServerLogEverySecond();
    } else {
        spdlog::set_level(spdlog::level::warn);  // only what goes wrong
    }
    // The process id keeps runs at the same time apart; a directory left by an earlier process
    // with the same id is cleared first.
    const fs::path dir =
        fs::temp_directory_path() / ("mirel-server-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // server is given its path.
    std::ofstream(dir / "catalogue.json") << R"({"data":[]})";

    // A plain substring search, so the order and the separator in --stores do not matter, but the
    // names must be in lower case.
    const bool withWriter = stores.find("writer") != std::string::npos;
    const bool withSqlite = stores.find("sqlite") != std::string::npos;
    const bool withPg = stores.find("postgresql") != std::string::npos;
    // Set only when PostgreSQL is wanted and no --pg was given, and used further down under the
    // same two conditions.
    mirel::server::testing::PgCluster* cluster = nullptr;
    if (clientCounts.empty() || loopCounts.empty()) {
        std::cerr << "server_bench: no clients or no loops\n";
        return 2;
    }
    if (withPg && pg.empty()) {
        std::string why;
        cluster = mirel::server::testing::PgCluster::shared(&why, /*durable=*/true);
        if (!cluster) {
            std::cerr << "server_bench: no PostgreSQL: " << why << '\n';
            return 2;
        }
    }

    // Counts the cores this process may run on, which can be fewer than the machine has when its
    // affinity is restricted.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ::sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf(
        "%d of %d cores; each run %.1f s after 0.5 s of warm-up%s; load average %.1f\n"
        "cpu us and cs: CPU time and context switches of the whole process (servers and clients) "
        "per submission\n"
        "ratio: to the fastest constant server of the same number of clients, whatever its "
        "loops\n\n",
        CPU_COUNT(&cpus), static_cast<int>(std::thread::hardware_concurrency()), seconds,
        log ? "; request log on" : "", loadAverage());
    std::printf("%-7s %-10s %5s %9s %7s %7s %8s %9s %9s %7s %5s %11s %5s\n", "clients", "server",
                "loops", "sub/s", "p50 ms", "p99 ms", "look p50", "patch p50", "patch p99",
                "cpu us", "cs", "const sub/s", "ratio");
    // A base of 0 leaves out the last two columns; the constant server's own rows are printed that
    // way, as the base is not known yet.
    auto row = [](int clients, const char* name, int loops, const Result& r, double base) {
        std::printf("%-7d %-10s %5d %9.0f %7.3f %7.3f %8.3f %9.3f %9.3f %7.1f %5.2f", clients, name,
                    loops, r.submissionsPerSecond, r.p50, r.p99, r.lookupP50, r.patchP50,
                    r.patchP99, r.cpuMicros, r.switches);
        if (base > 0) std::printf(" %11.0f %5.2f", base, r.submissionsPerSecond / base);
        std::printf("\n");
    };
    // Enough for the constant and writer runs, which store nothing. The database runs also compare
    // totals, so they do their own check below.
    auto served = [](const Result& r) {
        if (r.failures == 0 && r.unserved == 0) return true;
        std::printf("    FAILED: %lld failed requests, %lld clients unserved\n",
                    static_cast<long long>(r.failures), static_cast<long long>(r.unserved));
        return false;
    };
    // A failed run is noted and the remaining ones still go on; it shows in the exit status at the
    // end.
    bool ok = true;
    int run = 0;
    for (int clients : clientCounts) {
        double base = 0;
        // All loop counts of the constant server run before any other server, because the base is
        // the best of them. If they reach 50000 and 60000 per second, a store at 30000 gets the
        // ratio 0.50.
        for (int loops : loopCounts) {
            const Result r =
                constantServer(clients, seconds, static_cast<std::size_t>(loops), nullptr);
            row(clients, "constant", loops, r, 0);
            // Unlike &&, this calls served() even after an earlier failure, so its message is
            // still printed.
            ok &= served(r);
            base = std::max(base, r.submissionsPerSecond);
        }
        for (int loops : loopCounts) {
            if (!withWriter) break;
            // A fresh writer for each run. It outlives the server that holds a pointer to it,
            // since constantServer() stops and joins that server before returning.
            BatchWriter writer(std::make_unique<NoSession>());
            const Result r =
                constantServer(clients, seconds, static_cast<std::size_t>(loops), &writer);
            row(clients, "writer", loops, r, base);
            ok &= served(r);
        }
        for (const char* store : {"SQLite", "PostgreSQL"}) {
            for (int loops : loopCounts) {
                const bool sqlite = std::strcmp(store, "SQLite") == 0;
                if ((sqlite && !withSqlite) || (!sqlite && !withPg)) continue;
                std::string db;
                if (sqlite) {
                    // A new file name for each run, so the counters start from nothing and before
                    // can stay 0.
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
                // The caller's database may hold counts from earlier runs, and they must be
                // subtracted. The store opened for this is closed again before mirel-server opens
                // the same database.
                std::int64_t before = 0;
                if (!pg.empty() && !sqlite) {
                    std::string error;
                    if (auto s = Store::open(db, &error))
                        for (const auto& t : s->counterTotals())
                            if (t.name == "dau") before = t.total;
                }
                std::int64_t stored = 0;
                const Result r = mirelServer(db, clients, seconds, static_cast<std::size_t>(loops),
                                             &stored, dir);
                row(clients, store, loops, r, base);
                // Every patch answered 200 was stored exactly once, and so was the row's creation.
                const std::int64_t added = stored - before;
                // With 1000 patches answered 200, added must be 1001: 1000 would mean one was lost
                // and 1002 that one was stored twice. A server that did not start fails here too,
                // since its acked is 0 and nothing was added.
                if (r.failures > 0 || r.unserved > 0 || added != r.acked + 1) {
                    std::printf(
                        "    FAILED: %lld failed requests, %lld clients unserved, %lld stored for "
                        "%lld "
                        "answered\n",
                        static_cast<long long>(r.failures), static_cast<long long>(r.unserved),
                        static_cast<long long>(added), static_cast<long long>(r.acked + 1));
                    ok = false;
                }
            }
        }
        // Shows the rows of each client count as soon as they are done, even when the output goes
        // to a pipe or file.
        std::fflush(stdout);
    }
    std::printf("load average %.1f at the end\n", loadAverage());
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
