// A token bucket per client address (per /64 for IPv6): each may spend `burst` requests at once
// and earns them back at `perMinute`. Time comes from the caller's clock, so tests step it. The
// table of addresses is bounded: buckets that have filled up again are forgotten first.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace mirel::server {

class RateLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RateLimiter(double burst, double perMinute, Clock now, std::size_t maxAddresses = 100000);

    // Takes one token for the address: true when it had one. Otherwise *retryAfterSeconds says
    // when the next one is due (rounded up).
    bool take(const std::string& address, int* retryAfterSeconds = nullptr);

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point at;
    };
    double refilled(const Bucket& b, std::chrono::steady_clock::time_point t) const;
    void forgetFull(std::chrono::steady_clock::time_point t);

    double burst_, perSecond_;
    Clock now_;
    std::size_t maxAddresses_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace mirel::server
