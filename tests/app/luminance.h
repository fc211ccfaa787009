// Relative luminance and contrast ratio of rendered pixels, as the contrast guidelines for text
// and icons define them; shared by the tests that measure pictures the game draws.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/media/image.h"

namespace mirel::testing {

inline double channel(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double luminance(platform::Rgba8 p) {
    return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
}

// (lighter + 0.05) / (darker + 0.05), from 1 to 21.
inline double contrastRatio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace mirel::testing
