// Rotate: a decoration that turns its object steadily: each frame it adds speed × 100 × the
// frame's game time in degrees to every axis whose flag is set, starting from the angles the
// object had when first shown, and applies them (an angle about y or x squashes the object, so a
// y turn reads as a coin spinning). It affects nothing in the game.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

class Rotate : public platform::Component {
public:
    bool isXAxis = false;
    bool isYAxis = true;
    bool isZAxis = false;
    float speed = 1;

    void start() override;
    void update() override;
    std::string_view typeName() const override { return "Rotate"; }

private:
    platform::Vec3 angles_{};  // the angles it keeps adding to, from the first showing on
};
