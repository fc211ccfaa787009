// Easing curves (Penner's forms); overshoot 1.70158 for the back curves.
#include "platform/core/easing.h"

#include <cmath>
#include <numbers>

namespace platform {
namespace {

// Turns a curve id and a time into an eased value with stateless arithmetic. evaluateEase settles
// both ends first, then picks a formula by id, handing the bounce and elastic shapes to the
// helpers above it. easeName stands apart and only maps ids to text.
constexpr float kBack = 1.70158f;

// Four parabolas of equal steepness, with bottoms at 0, 0.75, 0.9375 and 0.984375. Since n equals
// d * d, neighbours meet at 1: at t = 1/d the first gives 1, and the second gives 0.25 + 0.75.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float inElastic(float t) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0.f : 1.f;
    constexpr float c = 2 * std::numbers::pi_v<float> / 3;
    // Just above t = 0 this is about -0.0005, not 0, hence the guard; at t = 1 the sine's angle is
    // -pi/2, giving 1.
    return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
}

float outElastic(float t) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0.f : 1.f;
    constexpr float c = 2 * std::numbers::pi_v<float> / 3;
    return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
}

}  // namespace

float evaluateEase(Ease ease, float t) {
    // Pins the ends exactly: InExpo's formula alone would start at 2^-10, about 0.001.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::InExpo: return std::pow(2.f, 10 * t - 10);
        case Ease::OutExpo: return 1 - std::pow(2.f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
        case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            // u runs from -1 to 0, so the curve passes 1 before settling back.
            float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            constexpr float c = kBack * 1.525f;
            return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c + 1) * 2 * t - c)) / 2
                            : (std::pow(2 * t - 2, 2.f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
        }
        // Mirrors the out curve in both time and value.
        case Ease::InBounce: return 1 - outBounce(1 - t);
        case Ease::OutBounce: return outBounce(t);
        case Ease::InOutBounce:
            // Each half runs a full bounce at half height: t = 0.25 gives (1 - 0.765625) / 2,
            // about 0.117.
            return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
        case Ease::InElastic: return inElastic(t);
        case Ease::OutElastic: return outElastic(t);
        case Ease::InOutElastic: {
            constexpr float c = 2 * std::numbers::pi_v<float> / 4.5f;
            // At t = 0.5 the sine is -1, so both branches give 0.5 and join without a jump.
            return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                            : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
        }
    }
    // Reached only by a value outside the enumerators, which then eases linearly.
    return t;
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view easeName(Ease ease) {
    switch (ease) {
        case Ease::Linear: return "linear";
        case Ease::InQuad: return "inQuad";
        case Ease::OutQuad: return "outQuad";
        case Ease::InOutQuad: return "inOutQuad";
        case Ease::InExpo: return "inExpo";
        case Ease::OutExpo: return "outExpo";
        case Ease::InOutExpo: return "inOutExpo";
        case Ease::InBack: return "inBack";
        case Ease::OutBack: return "outBack";
        case Ease::InOutBack: return "inOutBack";
        case Ease::InBounce: return "inBounce";
        case Ease::OutBounce: return "outBounce";
        case Ease::InOutBounce: return "inOutBounce";
        case Ease::InElastic: return "inElastic";
        case Ease::OutElastic: return "outElastic";
        case Ease::InOutElastic: return "inOutElastic";
    }
    return "?";
}

}  // namespace platform
