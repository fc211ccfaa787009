// Fuzz target: the picture check that runs before any decode (PNG chunk walk, JPEG segment walk,
// size limits). Fast, so it explores the structure more deeply than the decoding target.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/media/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)platform::checkPicture(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
