// The per-address token bucket (see rate_limiter.h).
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

#include "server/client_address.h"

namespace mirel::server {

// Decides request by request whether an address may go on, by working out what its bucket has
// earned since the last call and then spending one token. No timer runs: a bucket is brought up to
// date when take() uses it or when a sweep weighs it. The mutex guards the table across the whole
// lookup, sweep and spend. A burst below 1 is raised to 1, as a bucket that cannot hold a whole
// token would refuse everything.
RateLimiter::RateLimiter(double burst, double perMinute, Clock now, std::size_t maxAddresses)
    : burst_(std::max(1.0, burst)),
      perSecond_(std::max(0.0, perMinute) / 60.0),
      now_(std::move(now)),
      maxAddresses_(std::max<std::size_t>(1, maxAddresses)) {}

double RateLimiter::refilled(const Bucket& b, std::chrono::steady_clock::time_point t) const {
    const double elapsed = std::chrono::duration<double>(t - b.at).count();
    // take() reads the clock before it locks, so t can lie before b.at; the clamp keeps tokens
    // from shrinking then.
    return std::min(burst_, b.tokens + std::max(0.0, elapsed) * perSecond_);
}

void RateLimiter::forgetFull(std::chrono::steady_clock::time_point t) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        it = refilled(it->second, t) >= burst_ ? buckets_.erase(it) : std::next(it);
    }
    // Every address still owes tokens: half of them go at once, so that a stream of new
    // addresses costs one sweep per many sign-ins, not one per sign-in.
    if (buckets_.size() >= maxAddresses_) {
        std::size_t drop = buckets_.size() / 2 + 1;
        for (auto it = buckets_.begin(); it != buckets_.end() && drop > 0; --drop)
            it = buckets_.erase(it);
    }
}

bool RateLimiter::take(const std::string& address, int* retryAfterSeconds) {
    const auto t = now_();
    const std::string key = addressBucket(address);
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxAddresses_) forgetFull(t);
        it = buckets_.emplace(key, Bucket{burst_, t}).first;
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
