// The HTTP/1.1 server under mirel-server: a fixed number of epoll event loops, each a thread that
// owns its share of the connections, reads, parses, runs the handler and writes. A handler that
// answers later (a write waiting for its commit) answers from another thread into the loop's
// inbox. An idle keep-alive connection therefore costs a socket and a little memory, never a
// thread, and a slow client never holds a loop: all socket I/O is non-blocking. Deadlines
// (keep-alive, read and write time-outs) are read on a clock that tests can replace. Relies on
// Linux (epoll, eventfd, accept4).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/unique_fd.h"
#include "server/client_address.h"
#include "server/request_parser.h"
#include "server/router.h"

namespace mirel::server {

using SteadyTime = std::chrono::steady_clock::time_point;

struct EventServerOptions {
    std::string address = "127.0.0.1";
    int port = 0;                 // 0 binds any free port
    std::size_t threads = 8;      // event loops
    int keepAliveSeconds = 60;    // an idle connection is closed after this
    int readTimeoutSeconds = 10;  // from a request's first byte to its last (408), and per reply
    std::size_t maxConnections = 4096;  // beyond it new connections are answered 503 and closed
    // Open connections one client may hold (an IPv6 client: its /64); beyond it 503. Counted
    // against the client a trusted proxy names, from its request on; the proxy itself is
    // held only to maxConnections.
    std::size_t maxConnectionsPerAddress = 256;
    std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For names the client
    bool reusePort = false;      // SO_REUSEPORT: let other processes listen on the same port
    int backlog = 4096;          // the kernel caps it at net.core.somaxconn
    int tickMilliseconds = 250;  // an idle loop wakes this often to look at its deadlines
    HttpLimits limits;
    std::function<SteadyTime()> now = [] { return std::chrono::steady_clock::now(); };
    // The answer to an error of the server's own (parse errors, 404, 405, 408, 503, a handler
    // that failed to answer): plain text unless set.
    std::function<HttpResponse(int status, const std::string& message)> errorResponse;
    // Called once per answered request (method, decoded path, status, milliseconds from the
    // request's last byte to its answer), from the thread that answered.
    std::function<void(std::string_view method, std::string_view path, int status, double ms)>
        onServed;
};

class EventServer {
public:
    EventServer(EventServerOptions options, Router router);
    ~EventServer();
    EventServer(const EventServer&) = delete;
    EventServer& operator=(const EventServer&) = delete;

    // Binds and listens; the bound port, or -1 with the reason in *error (*addressInUse tells a
    // taken port apart from other failures).
    int bind(std::string* error, bool* addressInUse = nullptr);
    // Serves until stop(); false if not bound. Requests in progress at stop() are answered (for
    // at most a few seconds) before it returns. Handlers run on the loops' threads.
    bool run();
    void stop();  // from any thread
    bool isRunning() const { return running_; }
    int port() const { return port_; }
    // Makes every loop check its deadlines now, after the events already waiting, and returns
    // once they all have (tests that move the clock call it). At once when not running.
    void checkDeadlines();
    std::size_t openConnections() const { return connections_; }
    const EventServerOptions& options() const { return options_; }

private:
    class Loop;
    friend class Loop;
    HttpResponse errorResponse(int status, const std::string& message) const;
    // One more connection for the client (its bucket); false at its limit.
    bool takeConnection(const std::string& bucket);
    void releaseConnection(const std::string& bucket);
    // Refusals for want of room, told in the log: every one is counted, and the count since the
    // last line is written at most every 10 s (at once after a quiet spell) and at the stop.
    void noteRefusal(bool perAddress);
    void reportRefusals(bool force);

    EventServerOptions options_;
    Router router_;
    base::UniqueFd listenFd_;
    int port_ = -1;
    std::atomic<bool> running_{false}, stopping_{false};
    std::atomic<std::size_t> connections_{0};
    TrustedProxies trusted_;
    std::mutex perAddressMutex_;
    std::unordered_map<std::string, std::size_t> perAddress_;  // open connections by client
    std::mutex refusalMutex_;
    std::size_t refusedAtLimit_ = 0, refusedPerAddress_ = 0;  // since the last report
    std::optional<SteadyTime> lastRefusalReport_;
    std::mutex checkMutex_;
    std::condition_variable checked_;
    std::size_t checksDone_ = 0;  // loops that finished the check asked for last
    std::vector<std::unique_ptr<Loop>> loops_;
};

}  // namespace mirel::server
