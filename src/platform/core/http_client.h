// Asynchronous HTTP(S) for the main loop: requests run on one worker thread (DNS and TLS never
// touch the main thread) and completions are handed back only from poll(), on the thread that
// calls it, once per frame. Nothing is retried; certificates are always verified; redirects are
// followed only when a request asks. Relies on libcurl's multi interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "platform/core/inst_guard.h"

namespace platform {

inline constexpr std::size_t kDefaultMaxResponseBytes = 1 << 20;

struct HttpRequest {
    std::string method = "GET";  // GET, POST, or any other verb sent as is
    std::string url{};           // http:// or https:// only
    std::string body{};          // raw bytes, sent for every method but GET and HEAD
    std::vector<std::pair<std::string, std::string>> headers{};
    double connectTimeoutSeconds = 10;  // each time-out is kept within 1 ms .. 1 hour
    double totalTimeoutSeconds = 30;
    // The largest body this request accepts. The transfer is cut as soon as the reply announces
    // or delivers more, and the request fails with "response too large (over N bytes)". There is
    // no unbounded request: 0 stands for kDefaultMaxResponseBytes.
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
    bool followRedirects = false;      // up to 5 hops, http and https only
    std::string caFile{};  // PEM file trusted instead of the system's certificates (test servers)
};

struct HttpResponse {
    bool transportOk = false;  // the exchange completed, whatever the status
    long status = 0;           // HTTP status, 0 without one
    std::string body{};        // raw bytes (text or an image)
    std::string error{};       // transport failure, masked: curl's text or "response too large (...)"
    double seconds = 0;        // duration of the whole transfer
    bool success() const { return transportOk && status >= 200 && status < 300; }
};

using RequestId = std::uint64_t;  // never 0

// One request as the app's `state` shows it: address and body with every registered secret
// masked (the body cut at 2 KiB), then how it ended.
struct HttpRecord {
    RequestId id = 0;
    std::string method, url, body;
    long status = 0;
    std::string outcome = "pending";  // "pending", "ok", "status", "failed: <reason>", "cancelled"
};

class HttpClient {
  public:
    using Callback = std::function<void(const HttpResponse&)>;
    // The app's client, for code that sends requests from anywhere (null when none exists).
    static HttpClient* Inst;

    HttpClient();   // starts the worker thread
    ~HttpClient();  // cancels everything (no callback runs) and joins the worker
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    RequestId send(HttpRequest request, Callback onDone);  // returns at once
    void cancel(RequestId id);     // its callback will never run; unknown ids are ignored
    void poll();                   // runs the callbacks of finished requests; never blocks on I/O
    std::size_t inFlight() const;  // sent, neither delivered nor cancelled
    // The last kHistory requests, oldest first.
    static constexpr std::size_t kHistory = 100;
    const std::deque<HttpRecord>& history() const { return history_; }

  private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
    std::vector<std::pair<RequestId, Callback>> callbacks_;  // main thread only, in send order
    RequestId nextId_ = 1;
    std::deque<HttpRecord> history_;
    void settle(RequestId id, const HttpResponse* response);  // null: cancelled
    // The last member (platform/inst_guard.h).
    platform::InstGuard<HttpClient> inst_{this, platform::InstClaim::IfFree};
};

}  // namespace platform
