// The trump reveal's fly-in, and the search for a start that keeps it on the canvas and off the
// controls.
#include "table/trump_card.h"

#include <algorithm>
#include <cmath>

#include "platform/core/easing.h"
#include "platform/core/tween.h"

using namespace platform;

TrumpCard* TrumpCard::Inst = nullptr;

TrumpCard::~TrumpCard() = default;

// Both tweens start together, and the move runs from wherever the object stands to the canvas
// centre, so it must be placed at its start point before this call. FlightBounds repeats these
// curves and durations; change them together, or the clearance search tests a different flight.
void TrumpCard::start() {
    Object& o = object();
    o.setLocalScale(kStartScale);
    tweenMove(o, {0, 0, 0}, kFlightSeconds).setEase(Ease::InOutBounce);
    tweenScale(o, {kEndScale, kEndScale, kEndScale}, kScaleSeconds).setEase(Ease::InOutElastic);
}

// Computes the card's box at `t` seconds without touching the object. Times outside a tween's span
// are clamped, so the box rests at the centre at the end scale once both are done.
Rect TrumpCard::FlightBounds(Vec2 start, Vec2 size, double t) {
    const float move =
        evaluateEase(Ease::InOutBounce, float(std::clamp(t / kFlightSeconds, 0.0, 1.0)));
    const float grow =
        evaluateEase(Ease::InOutElastic, float(std::clamp(t / kScaleSeconds, 0.0, 1.0)));
    // The elastic curve overshoots, so `grow` can exceed 1 and the box can briefly be larger than
    // at rest.
    const float scale = kStartScale + (kEndScale - kStartScale) * grow;
    const Vec2 at{start.x * (1 - move), start.y * (1 - move)};
    const float w = size.x * scale, h = size.y * scale;
    return {at.x - w / 2, at.y - h / 2, w, h};
}

namespace {

// The comparisons are strict: with margin 5, a box spanning x 0 to 10 does not overlap one
// starting at 15, but does overlap one starting at 14.
bool overlaps(const Rect& a, const Rect& b, float margin) {
    return a.x < b.x + b.w + margin && b.x < a.x + a.w + margin && a.y < b.y + b.h + margin &&
           b.y < a.y + a.h + margin;
}

bool clearFlight(Vec2 start, Vec2 size, const std::vector<Rect>& keepClear, float margin) {
    // Every frame of the flight at 60 frames a second, the overshoots of both curves included.
    const int frames = int(std::ceil(TrumpCard::kFlightSeconds * 60));
    for (int f = 0; f <= frames; ++f) {
        const Rect r = TrumpCard::FlightBounds(start, size, f / 60.0);
        // Coordinates have their origin at the canvas centre, hence the half extents.
        if (r.x < -kCanvasWidth / 2 + margin || r.x + r.w > kCanvasWidth / 2 - margin ||
            r.y < -kCanvasHeight / 2 + margin || r.y + r.h > kCanvasHeight / 2 - margin)
            return false;
        for (const Rect& c : keepClear)
            if (overlaps(r, c, margin)) return false;
    }
    return true;
}

}  // namespace

Vec2 TrumpCard::ClearStart(Vec2 wanted, Vec2 size, const std::vector<Rect>& keepClear,
                           float margin) {
    // The same table gives the same answer: kept for the next game at it.
    static Vec2 lastWanted{}, lastSize{}, lastAnswer{};
    static std::vector<Rect> lastClear;
    // Matches no margin of zero or more, so the first such call runs the search.
    static float lastMargin = -1;
    auto same = [](const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    };
    if (lastMargin == margin && lastWanted == wanted && lastSize == size &&
        std::equal(keepClear.begin(), keepClear.end(), lastClear.begin(), lastClear.end(), same))
        return lastAnswer;
    // Points of a 10-unit grid over the canvas, nearest first.
    constexpr float kStep = 10;
    std::vector<Vec2> points;
    for (float x = -kCanvasWidth / 2; x <= kCanvasWidth / 2; x += kStep)
        for (float y = -kCanvasHeight / 2; y <= kCanvasHeight / 2; y += kStep)
            points.push_back({x, y});
    auto distance = [&](Vec2 p) {
        const float dx = p.x - wanted.x, dy = p.y - wanted.y;
        return dx * dx + dy * dy;
    };
    // The stable sort settles equal distances by grid order, lower x and then lower y, keeping the
    // answer repeatable.
    std::stable_sort(points.begin(), points.end(),
                     [&](Vec2 a, Vec2 b) { return distance(a) < distance(b); });
    // The centre is the fallback when neither `wanted` nor a grid point passes.
    Vec2 answer{0, 0};
    // Tested separately because `wanted` need not lie on the grid.
    if (clearFlight(wanted, size, keepClear, margin)) {
        answer = wanted;
    } else {
        for (Vec2 p : points)
            if (clearFlight(p, size, keepClear, margin)) {
                answer = p;
                break;
            }
    }
    lastWanted = wanted;
    lastSize = size;
    lastClear = keepClear;
    lastMargin = margin;
    lastAnswer = answer;
    return answer;
}
