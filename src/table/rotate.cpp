// The steady turn of a decoration.
#include "table/rotate.h"

#include "platform/engine.h"

using namespace platform;

void Rotate::start() {
    angles_ = object().localEulerAngles();
}

void Rotate::update() {
    Engine* e = object().engine();
    if (!e) return;
    // Scaled by frame time so the turn does not depend on frame rate: speed 1 and a 0.02 s frame
    // add 2 degrees.
    const float step = speed * 100.f * float(e->clock().deltaTime());
    if (isXAxis) angles_.x += step;
    if (isYAxis) angles_.y += step;
    if (isZAxis) angles_.z += step;
    object().setLocalEulerAngles(angles_);
}
