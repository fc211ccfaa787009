// The picture cropper behind the profile photo: shrinks a picture so its largest side fits, cuts
// the centred square and clears everything outside the circle inscribed in it. Our own code on
// Image; the settings mirror what a phone's cropper is asked for, and only the oval, square
// result this app needs is supported.
#pragma once

#include <memory>

#include "platform/media/image.h"

namespace platform {

struct CropSettings {
    bool ovalSelection = true;     // clear everything outside the inscribed ellipse
    float aspectRatio = 1;         // of the selection; only 1 (a square, so a circle) is supported
    bool autoZoom = true;          // the selection fills the picture's shorter side
    Color background{0, 0, 0, 0};  // what lies outside the selection
    bool keepReadable = true;      // pixels stay in memory (always true here)
    bool resizeResult = false;     // the cut square keeps its pixel size
};

// The picture itself when both sides fit in maxSide, else a copy scaled down to fit (aspect kept).
std::shared_ptr<Image> fitLargestSide(const std::shared_ptr<Image>& image, int maxSide);

// The centred square of `image`, everything outside the inscribed circle set to the background;
// the circle's edge is anti-aliased over one pixel. Null (logged) for an empty picture or
// settings this cropper cannot honour.
std::shared_ptr<Image> cropToCircle(const Image& image, const CropSettings& settings = {});

}  // namespace platform
