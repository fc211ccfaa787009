// Shared random generator: mt19937_64 (its output is fixed by the standard) with unbiased
// integer ranges by rejection and 24-bit float mantissas.
#include "platform/core/random.h"

#include <algorithm>

namespace platform {
namespace {

std::uint64_t deviceSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

Random::Random() : Random(deviceSeed()) {}

Random::Random(std::uint64_t seed) {
    this->seed(seed);
}

void Random::seed(std::uint64_t seed) {
    seed_ = seed;
    engine_.seed(seed);
}

std::uint64_t Random::next() {
    return engine_();
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Reject the top partial block so every value is equally likely.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span + 1) % span;
    std::uint64_t bits;
    do {
        bits = next();
    } while (bits > limit);
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                            static_cast<std::int64_t>(bits % span));
}

float Random::range(float min, float max) {
    constexpr float kTop = static_cast<float>((1u << 24) - 1);
    const float t = static_cast<float>(next() >> 40) / kTop;  // [0, 1], both ends reachable
    const float v = min + (max - min) * t;
    return std::clamp(v, std::min(min, max), std::max(min, max));
}

float Random::value() {
    constexpr float kScale = 1.0f / static_cast<float>(1u << 24);
    return static_cast<float>(next() >> 40) * kScale;
}

Random& rng() {
    static Random shared;
    return shared;
}

}  // namespace platform
