// The one shared random generator of the game. A given seed gives the same sequence on every
// build and machine: the mapping to ranges is our own, not the implementation-defined
// std:: distributions. The app seeds it only from --seed; otherwise it seeds itself once from
// std::random_device on first use.
#pragma once

#include <cstdint>
#include <random>

namespace platform {

class Random {
  public:
    Random();  // seeded from std::random_device
    explicit Random(std::uint64_t seed);

    void seed(std::uint64_t seed);
    std::uint64_t seedValue() const { return seed_; }  // last seed, for reports and replays

    std::uint64_t next();                           // 64 uniform bits
    int range(int minInclusive, int maxExclusive);  // min when max <= min
    float range(float min, float max);              // inclusive of both ends
    float value();                                  // in [0, 1)

  private:
    std::mt19937_64 engine_;
    std::uint64_t seed_ = 0;
};

Random& rng();  // the shared instance

}  // namespace platform
