// The steady turn of a decoration.
#include "table/rotate.h"

#include <cmath>

#include "platform/core/engine.h"

using namespace platform;

void Rotate::start() {
    start_ = angles_ = object().localEulerAngles();
    turned_ = 0;
}

void Rotate::update() {
    Engine* e = object().engine();
    if (!e) return;
    const float dt = float(e->clock().deltaTime());
    float step = speed * 100.f * dt;
    elapsed_ += dt;
    bool rest = false;
    if (restAfter > 0 && elapsed_ >= restAfter) {
        // Finish the turn in progress: stop on the next whole turn from the first angles.
        const float toWhole = 360.f - std::fmod(std::fabs(turned_), 360.f);
        if (std::fabs(step) >= toWhole || toWhole >= 360.f) {
            step = std::copysign(toWhole >= 360.f ? 0.f : toWhole, step);
            rest = true;
        }
    }
    turned_ += step;
    if (isXAxis) angles_.x += step;
    if (isYAxis) angles_.y += step;
    if (isZAxis) angles_.z += step;
    if (rest) {
        angles_ = start_;
        turned_ = 0;
        setEnabled(false);
    }
    object().setLocalEulerAngles(angles_);
}
