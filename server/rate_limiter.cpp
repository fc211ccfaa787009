// The per-address token bucket (see rate_limiter.h).
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace mirel::server {

RateLimiter::RateLimiter(double burst, double perMinute, Clock now, std::size_t maxAddresses)
    : burst_(std::max(1.0, burst)),
      perSecond_(std::max(0.0, perMinute) / 60.0),
      now_(std::move(now)),
      maxAddresses_(std::max<std::size_t>(1, maxAddresses)) {}

double RateLimiter::refilled(const Bucket& b, std::chrono::steady_clock::time_point t) const {
    const double elapsed = std::chrono::duration<double>(t - b.at).count();
    return std::min(burst_, b.tokens + std::max(0.0, elapsed) * perSecond_);
}

void RateLimiter::forgetFull(std::chrono::steady_clock::time_point t) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        it = refilled(it->second, t) >= burst_ ? buckets_.erase(it) : std::next(it);
    }
    // Every address still owes tokens: the oldest bucket goes, so the table stays bounded.
    while (buckets_.size() >= maxAddresses_) {
        auto oldest = std::min_element(
            buckets_.begin(), buckets_.end(),
            [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
        buckets_.erase(oldest);
    }
}

bool RateLimiter::take(const std::string& address, int* retryAfterSeconds) {
    const auto t = now_();
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(address);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxAddresses_) forgetFull(t);
        it = buckets_.emplace(address, Bucket{burst_, t}).first;
    }
    Bucket& b = it->second;
    b.tokens = refilled(b, t);
    b.at = t;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    if (retryAfterSeconds) {
        *retryAfterSeconds =
            perSecond_ > 0 ? static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond_)) : 3600;
    }
    return false;
}

}  // namespace mirel::server
