// Runs a test's HTTP server (cpp-httplib) on a free loopback port on a thread of its own, from
// construction until destruction. Declare it after the server it runs, so it stops first.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace mirel::testing {

class ServerThread {
public:
    explicit ServerThread(httplib::Server& server) : server_(server) {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~ServerThread() {
        server_.stop();
        thread_.join();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = {}) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server& server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace mirel::testing
