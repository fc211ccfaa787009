// Build tool: the app icon (assets/icon.png, drawn by the asset generator) shrunk to each size of
// the desktop's hicolor icon theme, one PNG per size under OUT/NxN/. Relies on platform/image.h,
// whose shrinking averages every source pixel, so small sizes stay clean.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/media/image.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: mirel_icon_sizes ICON.png OUT_DIR NAME.png SIZE...\n");
        return 2;
    }
    std::string error;
    auto icon = platform::Image::load(argv[1], &error);
    if (!icon) {
        std::fprintf(stderr, "mirel_icon_sizes: %s\n", error.c_str());
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > icon->width()) {
            std::fprintf(stderr, "mirel_icon_sizes: no %s px icon from a %d px picture\n", argv[i],
                         icon->width());
            return 1;
        }
        const std::filesystem::path dir =
            std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size));
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        auto out = size == icon->width() ? icon : icon->scaled(size, size);
        if (!out || !out->savePng((dir / argv[3]).string(), &error)) {
            std::fprintf(stderr, "mirel_icon_sizes: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
