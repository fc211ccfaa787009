// mirel-server under load: 16 keep-alive clients each send counter submissions the way the game
// does (a lookup, then a patch), against an in-process server on a loopback port with a scratch
// database. Reports submissions per second and the p50/p99 latency of one submission and of one
// request; fails if the stored totals differ from what was sent.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "server/http_server.h"

namespace fs = std::filesystem;
using namespace mirel::server;

namespace {

constexpr int kClients = 16;
constexpr int kSubmissionsPerClient = 2000;
const std::string kToken = "B3nchT0ken0123456789abcdefghijkl";
const char* kWhere = "where[sdate]=2024-01-01&where[version]=1.0.0&where[os]=Android&where[location]=Others";

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

void BM_CounterSubmissions(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("mirel-server-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "catalogue.json") << R"({"data":[]})";
        ServerOptions o;
        o.port = 0;
        o.db = dir / "server.db";
        o.catalogue = dir / "catalogue.json";
        o.token = kToken;
        std::string error;
        auto server = MirelServer::create(o, &error);
        if (!server || server->bind(&error) < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        spdlog::set_level(spdlog::level::warn);  // one line per request would measure the terminal
        std::thread serving([&] { server->run(); });
        while (!server->isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const httplib::Headers auth = {{"X-Access-Token", kToken}};
        {
            httplib::Client c("127.0.0.1", server->port());
            c.Post("/mirel-card-game", auth,
                   R"({"version":"1.0.0","os":"Android","location":"Others","sdate":"2024-01-01"})",
                   "application/json");
        }

        std::vector<std::vector<double>> submissionMs(kClients), requestMs(kClients);
        std::atomic<int> failures{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&, i] {
                httplib::Client c("127.0.0.1", server->port());
                c.set_keep_alive(true);
                c.set_tcp_nodelay(true);
                const std::string lookup = std::string("/mirel-card-game/count?") + kWhere;
                const std::string patch = std::string("/mirel-card-game?type=patch&") + kWhere;
                submissionMs[i].reserve(kSubmissionsPerClient);
                requestMs[i].reserve(2 * kSubmissionsPerClient);
                while (!go) std::this_thread::yield();
                using clock = std::chrono::steady_clock;
                for (int n = 0; n < kSubmissionsPerClient; ++n) {
                    const auto t0 = clock::now();
                    auto r = c.Get(lookup.c_str(), auth);
                    const auto t1 = clock::now();
                    auto w = c.Post(patch.c_str(), auth, R"({"dau":1,"no_of_games_played":1})", "application/json");
                    const auto t2 = clock::now();
                    if (!r || r->status != 200 || !w || w->status != 200) ++failures;
                    requestMs[i].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                    requestMs[i].push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
                    submissionMs[i].push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
                }
            });
        }
        const auto start = std::chrono::steady_clock::now();
        go = true;
        for (auto& t : clients) t.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);

        std::int64_t dau = 0, games = 0;
        for (const auto& t : server->store().counterTotals()) {
            if (t.name == "dau") dau = t.total;
            if (t.name == "no_of_games_played") games = t.total;
        }
        server->stop();
        serving.join();
        server.reset();
        fs::remove_all(dir);

        const std::int64_t sent = std::int64_t{kClients} * kSubmissionsPerClient;
        std::vector<double> sub, req;
        for (auto& v : submissionMs) sub.insert(sub.end(), v.begin(), v.end());
        for (auto& v : requestMs) req.insert(req.end(), v.begin(), v.end());
        state.counters["submissions_per_s"] = static_cast<double>(sent) / seconds;
        state.counters["submission_p50_ms"] = percentile(sub, 0.50);
        state.counters["submission_p99_ms"] = percentile(sub, 0.99);
        state.counters["request_p50_ms"] = percentile(req, 0.50);
        state.counters["request_p99_ms"] = percentile(req, 0.99);
        state.counters["failed"] = failures.load();
        if (failures > 0 || dau != sent || games != sent) {
            const std::string why = "counters lost: sent " + std::to_string(sent) + ", stored dau " +
                                    std::to_string(dau) + " and games " + std::to_string(games);
            state.SkipWithError(why.c_str());
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_CounterSubmissions)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
