// Where the pop-ups' and the lobby's rolls take their whole numbers from (the closing advert
// roll, the lobby's arrival roll, the reward tables): the shared generator in the app, numbers of
// a test's choosing in tests. Handed to each object that rolls; relies on platform/random.h.
#pragma once

#include "platform/core/random.h"

class Draws {
public:
    virtual ~Draws() = default;
    virtual int percent() = 0;            // 0..99
    virtual int position(int count) = 0;  // 0..count-1, for count > 0
};

// The shared generator: what every roll of the app draws from.
class RandomDraws final : public Draws {
public:
    int percent() override { return platform::rng().range(0, 100); }
    int position(int count) override { return platform::rng().range(0, count); }
};
