// Main-thread cost of HTTPS: the longest and the mean HttpClient::poll() while 20 requests, each
// with its own TLS handshake, run against a loopback server. The frame budget allows ~2 ms.
// Relies on cpp-httplib's TLS server and the openssl command for a throwaway certificate.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/core/http_client.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Measures how long the client's poll calls hold the calling thread while HTTPS requests run
// against a loopback server. Setting up the server writes a key and a self-signed certificate into
// a temporary folder, and each request names that certificate as its CA file, so the folder has to
// last until the requests are done. Callbacks count the replies, and the polling loop runs until
// all have come or a deadline passes.
struct TlsServer {
    fs::path dir;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;

    bool start() {
        dir = fs::temp_directory_path() / ("mirel_http_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The certificate names the IP address as subjectAltName because clients match the host in
        // the URL against it. -nodes leaves the key without a passphrase, so the server can load
        // it unattended.
        std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
            "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() + "' 2>/dev/null";
        // A missing openssl command also gives a non-zero status here.
        if (std::system(command.c_str()) != 0) return false;
        server = std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(),
                                                      (dir / "key.pem").c_str());
        if (!server->is_valid()) return false;
        server->set_keep_alive_max_count(1);  // every request pays for a handshake
        server->Get("/card", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(20000, 'p'), "image/png");
        });
        port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running()) std::this_thread::yield();
        return true;
    }

    ~TlsServer() {
        // start() can fail before the server exists or the thread runs, so both are tested.
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_PollWhileTwentyHttpsRequestsRun(benchmark::State& state) {
    TlsServer tls;
    if (!tls.start()) {
        state.SkipWithError("cannot start the loopback TLS server (openssl missing?)");
        return;
    }
    platform::HttpClient client;
    const std::string url = "https://127.0.0.1:" + std::to_string(tls.port) + "/card";
    double longestUs = 0, totalUs = 0, polls = 0;
    int failures = 0;
    for (auto _ : state) {
        int done = 0;
        for (int i = 0; i < 20; ++i) {
            platform::HttpRequest request;
            request.url = url;
            request.caFile = (tls.dir / "cert.pem").string();
            client.send(std::move(request), [&](const platform::HttpResponse& r) {
                if (!r.success()) ++failures;
                ++done;
            });
        }
        auto deadline = SteadyClock::now() + std::chrono::seconds(10);
        while (done < 20 && SteadyClock::now() < deadline) {
            auto start = SteadyClock::now();
            client.poll();
            double us =
                std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
            // These figures run over all iterations and include polls that found nothing to do;
            // those pull the mean down but leave the longest unchanged.
            longestUs = std::max(longestUs, us);
            totalUs += us;
            polls += 1;
            std::this_thread::yield();
        }
    }
    state.counters["longest_poll_us"] = longestUs;
    state.counters["mean_poll_us"] = polls > 0 ? totalUs / polls : 0;
    state.counters["failures"] = failures;
}
BENCHMARK(BM_PollWhileTwentyHttpsRequestsRun)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
