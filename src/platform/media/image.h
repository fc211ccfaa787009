// Pictures in memory (one fixed RGBA format) and sprites, the named regions of a picture that
// widgets draw. Decoding relies on SDL2_image (libpng, libjpeg). Before a byte is decoded the
// whole structure of the file is checked (every PNG chunk with its length and CRC; every JPEG
// segment, read the way the decoder reads it), so the decoder never runs past the data or sizes
// a picture other than the one checked. Decodes can run on a worker thread (ImageDecodeJob).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/media/sdl_handles.h"

namespace platform {

// Refuse pictures whose header announces more than this, before any pixel is allocated; the
// decoded picture is checked against its header again.
struct ImageLimits {
    int maxSide = 8192;              // neither width nor height may exceed this
    int64_t maxPixels = 40'000'000;  // nor width * height this
    int64_t maxBytes = 64 << 20;     // nor the file's size this
};

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

// An RGBA picture. Pixels are SDL_PIXELFORMAT_ABGR8888: bytes R, G, B, A in memory, straight
// (not premultiplied) alpha. Every Image has a process-unique id(); version() changes whenever
// the pixels are changed through this class (or markModified()), so caches can re-upload.
class Image {
public:
    // Null (logged) for a size of no pixels or over ImageLimits' sides and pixel count: no
    // picture of the app is larger than the largest one it would decode.
    static std::shared_ptr<Image> create(int w, int h, Color fill = {0, 0, 0, 0});
    // PNG or JPEG from a file or from bytes; null and a reason ("file: why") on failure.
    static std::shared_ptr<Image> load(const std::string& path, std::string* error = nullptr,
                                       ImageLimits limits = {});
    static std::shared_ptr<Image> decode(std::string_view bytes, std::string* error = nullptr,
                                         ImageLimits limits = {});
    // Takes any SDL surface, converting it to the fixed format; null if that fails.
    static std::shared_ptr<Image> fromSurface(SurfacePtr surface);

    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }

    Rgba8 pixel(int x, int y) const;       // out of range: all zero
    void setPixel(int x, int y, Rgba8 c);  // out of range: ignored
    void fill(Color c);
    // Direct access for bulk work: rows of pitch() bytes. Call markModified() after writing.
    uint8_t* pixels() { return static_cast<uint8_t*>(surface_->pixels); }
    const uint8_t* pixels() const { return static_cast<const uint8_t*>(surface_->pixels); }
    int pitch() const { return surface_->pitch; }
    uint8_t* row(int y) { return pixels() + std::ptrdiff_t(y) * pitch(); }  // y in range
    const uint8_t* row(int y) const { return pixels() + std::ptrdiff_t(y) * pitch(); }
    void markModified() { ++version_; }
    SDL_Surface* surface() const { return surface_.get(); }  // still owned by the Image

    bool savePng(const std::string& path, std::string* error = nullptr) const;  // writeFileAtomic
    std::string encodePng(std::string* error = nullptr) const;                  // empty on failure

    std::shared_ptr<Image> scaled(int newW,
                                  int newH) const;  // bilinear, box-filtered when shrinking
    std::shared_ptr<Image> cropped(Rect r) const;   // r clipped to the picture

    explicit Image(SurfacePtr surface);  // surface must already be ABGR8888; prefer fromSurface

private:
    SurfacePtr surface_;
    uint64_t id_;
    uint64_t version_ = 1;
};

// Why `bytes` would be refused before decoding (empty when it passes): not a PNG or JPEG, a
// structure the decoder could misread (chunk or segment lengths past the end, CRC errors, no
// image data, a JPEG with more than kMaxJpegScans scans), or a size over `limits`.
inline constexpr int kMaxJpegScans = 500;
std::string checkPicture(std::string_view bytes, const ImageLimits& limits = {});

// A decode on the picture worker thread, so that a large or slow picture never holds up a
// frame. `then` (optional) runs on the worker too, on the decoded picture (a resize, a crop);
// it must touch nothing but its argument. Dropping the job abandons it: a job not yet started is
// skipped. Poll done() or waitFor() from the thread that started it.
class ImageDecodeJob {
public:
    using Then = std::function<std::shared_ptr<Image>(std::shared_ptr<Image>, std::string& reason)>;
    ImageDecodeJob() = default;  // no job: never done
    static ImageDecodeJob start(std::string bytes, ImageLimits limits = {}, Then then = {});

    bool done() const;
    bool waitFor(double seconds) const;  // blocks at most `seconds`; true once done
    // After done(): the picture, or null and the reason (as Image::decode gives it).
    std::shared_ptr<Image> result(std::string* error = nullptr) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// How long one frame may wait for a decode before going on with the picture still pending:
// a few milliseconds in a window, where frames must keep coming; headless runs, whose frames
// have no deadline, wait longer so that a run goes the same way every time.
void setDecodeWaitPerFrame(double seconds);
double decodeWaitPerFrame();  // default 0.004

// A region of a picture with a pivot; widgets hold sprites as std::shared_ptr<Sprite>.
struct Sprite {
    std::shared_ptr<Image> image;
    std::string name;
    Rect region;             // pixels inside image; w or h of 0 means the whole image
    Vec2 pivot{0.5f, 0.5f};  // fraction of the region, from its top-left

    Rect sourceRect() const;  // region resolved against the image (whole image by default)
    float width() const { return sourceRect().w; }
    float height() const { return sourceRect().h; }

    static std::shared_ptr<Sprite> make(std::shared_ptr<Image> image, std::string name = {},
                                        Rect region = {});
};

}  // namespace platform
