// TrumpCard: the decoration of the trump reveal. When first shown it blows its object up to
// 8 times the normal scale, then flies it to the world origin in 2 s (bouncing ease-in-out)
// while it settles to 3 times the normal scale in 1.6 s (elastic ease-in-out). It affects
// nothing in the game. Where the flight may start is worked out here too (ClearStart): the
// whole flight, overshoots included, must stay on the canvas and clear of the table's controls.
// Relies on the platform's tweens and easing curves.
#pragma once

#include <vector>

#include "platform/core/inst_guard.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class TrumpCard : public platform::Component {
public:
    static TrumpCard* Inst;  // the last one created, while it lives
    ~TrumpCard() override;

    static constexpr float kStartScale = 8, kEndScale = 3;
    static constexpr double kFlightSeconds = 2, kScaleSeconds = 1.6;

    // Canvas-space bounds (lower-left corner, y up) of an object of `size` at `t` seconds of a
    // flight from `start`.
    static platform::Rect FlightBounds(platform::Vec2 start, platform::Vec2 size, double t);
    // The start nearest `wanted` from which the flight stays `margin` inside the canvas and that
    // far from every rectangle of `keepClear` (canvas space, as FlightBounds) all the way; the
    // world origin when there is none.
    static platform::Vec2 ClearStart(platform::Vec2 wanted, platform::Vec2 size,
                                     const std::vector<platform::Rect>& keepClear,
                                     float margin = 6);

    void awake() override { inst_.claim(); }
    void start() override;
    std::string_view typeName() const override { return "TrumpCard"; }

private:
    // The last member (platform/inst_guard.h).
    platform::InstGuard<TrumpCard> inst_{this, platform::InstClaim::Later};
};
