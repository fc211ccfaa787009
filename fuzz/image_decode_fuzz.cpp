// Fuzz target: a downloaded picture, checked and decoded as the more-games icons are, then
// resampled. Limits are smaller than the icons' so that each run stays quick; whatever passes
// the check must decode to the size its header announced, or be refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/media/image.h"
#include "quiet_log.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ImageLimits limits{.maxSide = 1024, .maxPixels = 1 << 18, .maxBytes = 1 << 20};
    auto image =
        Image::decode(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, limits);
    if (!image) return 0;
    if (image->width() > limits.maxSide ||
        int64_t(image->width()) * image->height() > limits.maxPixels)
        __builtin_trap();
    (void)image->scaled(17, 9);
    return 0;
}
