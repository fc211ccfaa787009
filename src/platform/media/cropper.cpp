// The oval crop of the centred square.
#include "platform/media/cropper.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace platform {

// Shrinks pictures and cuts their centred square to a disc. The two functions do not call each
// other: a caller wanting a small disc shrinks first and passes the result on. The shrink may
// return the very pointer it was given, so its result can be shared with the caller's picture.
std::shared_ptr<Image> fitLargestSide(const std::shared_ptr<Image>& image, int maxSide) {
    if (!image || maxSide <= 0) return image;
    const int w = image->width(), h = image->height();
    const int largest = std::max(w, h);
    if (largest <= maxSide) return image;
    const double f = double(maxSide) / largest;
    // The floor of 1 keeps very thin pictures alive: 3000x1 with maxSide 1000 would otherwise
    // round to a height of 0.
    return image->scaled(std::max(1, int(std::lround(w * f))),
                         std::max(1, int(std::lround(h * f))));
}

std::shared_ptr<Image> cropToCircle(const Image& image, const CropSettings& settings) {
    if (std::fabs(settings.aspectRatio - 1.f) > 1e-6f) {
        logWarn("cropper: only a square selection is supported (asked {})", settings.aspectRatio);
        return nullptr;
    }
    const int side = std::min(image.width(), image.height());
    if (side <= 0) return nullptr;
    // Integer halves keep the cut on whole pixels; an odd surplus leaves its extra pixel at the
    // right or bottom.
    const int x0 = (image.width() - side) / 2, y0 = (image.height() - side) / 2;
    auto out = image.cropped({float(x0), float(y0), float(side), float(side)});
    if (!out) return nullptr;
    if (!settings.ovalSelection) return out;
    auto to8 = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    const Rgba8 bg{to8(settings.background.r), to8(settings.background.g),
                   to8(settings.background.b), to8(settings.background.a)};
    const double r = side / 2.0;
    for (int y = 0; y < side; ++y) {
        uint8_t* row = out->pixels() + size_t(y) * size_t(out->pitch());
        for (int x = 0; x < side; ++x) {
            // Coverage of this pixel by the circle, from its centre's distance to the edge.
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            // With side 4, r is 2 and the corner pixel's centre lies 2.12 away, so cover is about
            // 0.38.
            const double cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            uint8_t* p = row + size_t(x) * 4;
            if (cover <= 0) {
                p[0] = bg.r;
                p[1] = bg.g;
                p[2] = bg.b;
                p[3] = bg.a;
            } else if (cover < 1) {
                // Only alpha is mixed; the edge pixel keeps the picture's colour.
                p[3] = uint8_t(std::lround(p[3] * cover + bg.a * (1 - cover)));
            }
        }
    }
    out->markModified();
    return out;
}

}  // namespace platform
