// Frame cost of the game while the backend client waits: the median engine frame (GS on the
// persistent layer, 200 objects with update hooks and tweens, the HTTP client polled by the
// frame hook) with no request in flight, and with 20 counter submissions in flight against a
// loopback server that answers after 2 s. Budget: the difference at most 0.5 ms.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/http_client.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/media/resources.h"
#include "platform/media/widgets.h"
#include "state/gs.h"

namespace {

using namespace platform;
using SteadyClock = std::chrono::steady_clock;

// Compares the median engine step with no requests open against the median while twenty tracking
// coroutines wait for replies. A loopback server sleeps before each reply to keep the requests
// open, and the engine's frame hook polls the client inside the timed step. Each iteration times
// the quiet frames first, then starts the coroutines and times frames until just before the
// replies fall due. It then steps until the client is empty, so the next iteration starts quiet.
struct SlowServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    SlowServer() {
        // A request holds its worker for the whole 2 s sleep, so the pool must exceed the 20
        // concurrent requests; with fewer workers some would queue and be answered a sleep later.
        server.new_task_queue = [] { return new httplib::ThreadPool(48); };
        auto slow = [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            res.set_content(R"({"count":1,"location":"Others","error":false})", "application/json");
        };
        server.Get(".*", slow);
        server.Post(".*", slow);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~SlowServer() {
        // stop() makes listen_after_bind() return; without it join() would wait forever.
        server.stop();
        thread.join();
    }
};

class Spinner : public Component {
public:
    void update() override {
        Vec3 e = object().localEulerAngles();
        e.z -= 8;
        object().setLocalEulerAngles(e);
    }
};

// Taken by value because sorting reorders it. An even count gives the upper middle value: 120
// samples use index 60.
double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FrameWithTwentyRequestsInFlight(benchmark::State& state) {
    setLogLevel(LogLevel::Error);
    resources().setRoot(MIREL_BENCH_ASSETS);
    SlowServer srv;
    Engine e;
    HttpClient client;
    e.addFrameHook([&] {
        if (client.inFlight() > 0) client.poll();
    });
    for (int i = 0; i < 200; ++i) {
        Object& o = e.screenRoot().createChild("Object" + std::to_string(i));
        o.addComponent<ImageView>();
        if (i % 4 == 0) o.addComponent<Spinner>();
    }
    GS& gs = e.persistentRoot().createChild("GS").addComponent<GS>(GSConfig{});
    BackendConfig bc;
    RebaseBackendConfig(bc, "http://127.0.0.1:" + std::to_string(srv.port));
    gs.backend().applyBackendConfig(bc, "benchbenchbenchbenchbenchbench00");
    e.step(1.0 / 60);  // GS's first frame: its own start-up requests
    // Start-up requests meet the same 2 s sleep, so they are drained here; otherwise they would be
    // open during the first idle samples.
    while (client.inFlight() > 0) {
        e.step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    auto frame = [&] {
        auto t0 = SteadyClock::now();
        e.step(1.0 / 60);
        return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
    };
    double idle = 0, busy = 0;
    size_t inFlightSeen = 0;
    for (auto _ : state) {
        std::vector<double> a, b;
        for (int i = 0; i < 120; ++i) a.push_back(frame());
        for (int i = 0; i < 20; ++i)
            gs.startCoroutine(gs.submitTrackingQuery({"dau"}), "submitTrackingQuery");
        // Ends 0.2 s before the earliest reply can come, so the busy samples cover waiting and not
        // the handling of replies.
        auto until = SteadyClock::now() + std::chrono::milliseconds(1800);
        while (SteadyClock::now() < until) {
            // The peak is reported beside the times to show how many requests really were open.
            inFlightSeen = std::max(inFlightSeen, client.inFlight());
            b.push_back(frame());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        idle = medianMs(a);
        busy = medianMs(b);
        while (client.inFlight() > 0) {
            e.step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    state.counters["idle_median_ms"] = idle;
    state.counters["in_flight_median_ms"] = busy;
    state.counters["rise_ms"] = busy - idle;
    state.counters["in_flight"] = double(inFlightSeen);
}
BENCHMARK(BM_FrameWithTwentyRequestsInFlight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
