// Rotate: a decoration that turns its object steadily: each frame it adds speed × 100 × the
// frame's game time in degrees to every axis whose flag is set, starting from the angles the
// object had when first shown, and applies them (an angle about y or x squashes the object, so a
// y turn reads as a coin spinning). It affects nothing in the game.
// With `restAfter` set it is a flourish: that many seconds after it was enabled it finishes the
// turn it is in, rests at its first angles and stops, so a still screen is still again.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"

class Rotate : public platform::Component {
public:
    bool isXAxis = false;
    bool isYAxis = true;
    bool isZAxis = false;
    float speed = 1;
    float restAfter = 0;  // seconds; 0 turns for as long as it is enabled

    void start() override;
    void onEnable() override { elapsed_ = 0; }
    void update() override;
    std::string_view typeName() const override { return "Rotate"; }

private:
    platform::Vec3 start_{};   // the angles when first shown: where a flourish comes to rest
    platform::Vec3 angles_{};  // the angles it keeps adding to, from the first showing on
    float turned_ = 0;         // degrees turned since it was started
    float elapsed_ = 0;        // seconds since it was enabled
};
