// Decoding (PNG, JPEG) with a size check on the file's own header first, PNG encoding to memory,
// and resampling. Relies on SDL2_image for the codecs; pixels are always ABGR8888.
#include "platform/image.h"

#include <zlib.h>

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/log.h"

namespace platform {

namespace {

// Turns PNG and JPEG bytes into pictures in one pixel format, and edits, resamples, crops and
// saves them. load() and decode() share decodeQuietly(), which reads the announced size from the
// header and checks it against the limits before SDL_image decodes anything; fromSurface() then
// brings the result to the common format, whose four bytes per pixel the loops below rely on.
// Failed decoding and saving is logged, with the reason also put in *error where the caller passed
// one.
void warn(std::string_view message) {
    logWarn("image: {}", message);
}

bool fail(std::string* error, const std::string& reason) {
    warn(reason);
    if (error) *error = reason;
    return false;
}

// Atomic, so that pictures created on different threads still get distinct ids; the first one is
// 1.
std::atomic<uint64_t> nextImageId{1};

// On a little-endian machine this format lies in memory as R, G, B, A, the order that pixel(),
// setPixel(), fill() and encodePng() assume.
constexpr uint32_t kFormat = SDL_PIXELFORMAT_ABGR8888;

enum class Kind { Png, Jpeg };

struct Header {
    Kind kind;
    int64_t width = 0, height = 0;
};

// Built from single bytes, so alignment and the machine's byte order do not matter: 00 00 01 02
// gives 258.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const unsigned char* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

// Reads the picture's announced size without decoding it. Empty reason means success.
std::string readHeader(std::string_view bytes, Header& out) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n == 0) return "empty file";
    static const unsigned char kPngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n >= 8 && std::memcmp(p, kPngSig, 8) == 0) {
        // Needs 29 bytes: the 8-byte signature, the chunk's length and type (8) and IHDR's 13 data
        // bytes. Width then sits at offset 16 and height at 20.
        if (n < 8 + 8 + 13 || std::memcmp(p + 12, "IHDR", 4) != 0)
            return "truncated PNG (no complete IHDR header)";
        out = {Kind::Png, be32(p + 16), be32(p + 20)};
        return {};
    }
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8) {
        size_t i = 2;
        // Walks the segments up to the frame header. Running out of bytes at any point leaves the
        // loop and is reported as truncated below.
        while (i < n) {
            if (p[i] != 0xFF) return "corrupt JPEG (bad segment marker)";
            while (i < n && p[i] == 0xFF) ++i;  // fill bytes
            if (i >= n) break;
            const unsigned char marker = p[i++];
            // These markers stand alone, with no length field, so there is no segment to skip.
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
            if (marker == 0xD9 || marker == 0xDA) return "corrupt JPEG (no frame header)";
            if (i + 2 > n) break;
            const size_t len = be16(p + i);
            // The length counts its own two bytes, so a value below 2 cannot be valid.
            if (len < 2) return "corrupt JPEG (bad segment length)";
            // C4, C8 and CC lie in the same range but are no frame headers: Huffman tables, a
            // reserved marker and arithmetic coding conditions.
            const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                             marker != 0xCC;
            if (sof) {
                if (i + 7 > n) break;
                // From i on come two bytes of length, one of precision, then height before width,
                // hence offsets 3 and 5.
                out = {Kind::Jpeg, be16(p + i + 5), be16(p + i + 3)};
                return {};
            }
            // i stands on the length field, just past the marker, so adding len lands on the next
            // segment's 0xFF.
            i += len;
        }
        return "truncated JPEG (no frame header)";
    }
    return "not a PNG or JPEG picture";
}

// An SDL_RWops that appends everything written to a std::string.

// Per-axis resampling weights: box filter when shrinking, linear when enlarging.
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Tap> axisTaps(int src, int dst) {
    std::vector<Tap> taps(dst);
    const double scale = double(src) / dst;
    const double support = std::max(1.0, scale);  // filter half-width in source pixels * 2
    for (int i = 0; i < dst; ++i) {
        const double centre = (i + 0.5) * scale;
        // The range is taken a little too wide and clamped to the picture; pixels outside the
        // footprint get weight 0 below.
        const int lo = std::max(0, int(std::floor(centre - support / 2 - 0.5)));
        const int hi = std::min(src - 1, int(std::ceil(centre + support / 2 + 0.5)));
        Tap& t = taps[i];
        t.first = lo;
        double sum = 0;
        for (int s = lo; s <= hi; ++s) {
            double w;
            if (scale > 1) {  // overlap of source pixel [s, s+1) with the footprint
                const double a = std::max<double>(s, centre - scale / 2);
                const double b = std::min<double>(s + 1, centre + scale / 2);
                w = std::max(0.0, b - a);
            } else {
                w = std::max(0.0, 1 - std::fabs(s + 0.5 - centre));
            }
            t.weights.push_back(float(w));
            sum += w;
        }
        if (sum <= 0) {
            t.weights.assign(1, 1.f);
            t.first = std::clamp(int(centre), 0, src - 1);
        } else {
            // Normalising keeps the borders at full strength: enlarging 2 to 4, output 0 finds
            // only pixel 0, at 0.75, which becomes 1.
            for (float& w : t.weights) w = float(w / sum);
        }
    }
    return taps;
}

}  // namespace

Image::Image(SurfacePtr surface) : surface_(std::move(surface)), id_(nextImageId++) {}

std::shared_ptr<Image> Image::fromSurface(SurfacePtr surface) {
    if (!surface) return nullptr;
    // A surface already in the common format is kept as it is, without a copy.
    if (surface->format->format != kFormat) {
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), kFormat, 0));
        if (!surface) {
            warn(std::string("cannot convert picture: ") + SDL_GetError());
            return nullptr;
        }
    }
    return std::make_shared<Image>(std::move(surface));
}

std::shared_ptr<Image> Image::create(int w, int h, Color fill) {
    if (w <= 0 || h <= 0) {
        warn("cannot create a picture of " + std::to_string(w) + "x" + std::to_string(h));
        return nullptr;
    }
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kFormat));
    if (!s) {
        warn(std::string("cannot create picture: ") + SDL_GetError());
        return nullptr;
    }
    auto image = std::make_shared<Image>(std::move(s));
    image->fill(fill);
    return image;
}

namespace {

// Decodes without logging; an empty reason means success.
std::shared_ptr<Image> decodeQuietly(std::string_view bytes, ImageLimits limits,
                                     std::string& reason) {
    Header header{};
    reason = readHeader(bytes, header);
    if (!reason.empty()) return nullptr;
    if (header.width <= 0 || header.height <= 0) {
        reason = "picture has no pixels";
        return nullptr;
    }
    // The sides are tested first, so the product is formed only when both are within maxSide.
    if (header.width > limits.maxSide || header.height > limits.maxSide ||
        header.width * header.height > limits.maxPixels) {
        reason = "picture too large (" + std::to_string(header.width) + "x" +
                 std::to_string(header.height) + ", limit " + std::to_string(limits.maxSide) +
                 " per side and " + std::to_string(limits.maxPixels) + " pixels)";
        return nullptr;
    }
    // The stream reads straight from bytes without copying them. The 0 passed below tells
    // SDL_image not to close it, so RWopsPtr stays its owner.
    RWopsPtr rw(SDL_RWFromConstMem(bytes.data(), int(bytes.size())));
    SurfacePtr surface(IMG_LoadTyped_RW(rw.get(), 0, header.kind == Kind::Png ? "PNG" : "JPG"));
    if (!surface) {
        reason = std::string("cannot decode picture: ") + IMG_GetError();
        return nullptr;
    }
    auto image = Image::fromSurface(std::move(surface));
    if (!image) reason = "cannot convert decoded picture";
    return image;
}

}  // namespace

std::shared_ptr<Image> Image::load(const std::string& path, std::string* error,
                                   ImageLimits limits) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        fail(error, path + ": no such file");
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        fail(error, path + ": cannot be read");
        return nullptr;
    }
    std::string reason;
    auto image = decodeQuietly(bytes, limits, reason);
    if (!image) fail(error, path + ": " + reason);
    return image;
}

std::shared_ptr<Image> Image::decode(std::string_view bytes, std::string* error,
                                     ImageLimits limits) {
    std::string reason;
    auto image = decodeQuietly(bytes, limits, reason);
    if (!image) fail(error, reason);
    return image;
}

Rgba8 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
    // Rows start pitch() bytes apart, which can be more than width * 4, so the row offset must not
    // be worked out from the width.
    const uint8_t* p = pixels() + y * pitch() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    uint8_t* p = pixels() + y * pitch() + x * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    ++version_;
}

void Image::fill(Color c) {
    // Clamps, then rounds to nearest: 0.5 becomes 127.5 and is stored as 128.
    auto to8 = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    const uint8_t px[4] = {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    for (int y = 0; y < height(); ++y) {
        uint8_t* row = pixels() + y * pitch();
        for (int x = 0; x < width(); ++x) std::memcpy(row + x * 4, px, 4);
    }
    ++version_;
}

namespace {

void putBe32(std::string& out, uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

// The CRC covers the type and the data but not the length, which is why start is taken after the
// length is written. Empty data, as for IEND, still makes a 12-byte chunk.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putBe32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.append(type, 4);
    out += data;
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(out.size() - start)));
    putBe32(out, crc);
}

}  // namespace

// Our own encoder: one IDAT compressed at zlib's fastest level with the "up" filter. Screenshots
// of noisy felt took hundreds of milliseconds at the default level for a few percent of size.
std::string Image::encodePng(std::string* error) const {
    const int w = width(), h = height();
    const size_t rowBytes = size_t(w) * 4;
    std::string raw;
    // Each row carries one extra byte in front for its filter type: a 2x2 picture needs 2 * 9 = 18
    // bytes.
    raw.resize((rowBytes + 1) * size_t(h));
    for (int y = 0; y < h; ++y) {
        char* dst = raw.data() + size_t(y) * (rowBytes + 1);
        const uint8_t* row = pixels() + size_t(y) * size_t(pitch());
        if (y == 0) {
            dst[0] = 0;  // none
            std::memcpy(dst + 1, row, rowBytes);
            continue;
        }
        const uint8_t* prev = pixels() + size_t(y - 1) * size_t(pitch());
        dst[0] = 2;  // up
        // Stores the difference from the unfiltered row above, modulo 256: 3 under 5 becomes 254,
        // and a decoder gets 3 back from 254 + 5.
        for (size_t i = 0; i < rowBytes; ++i) dst[1 + i] = char(uint8_t(row[i] - prev[i]));
    }
    // This is the worst case, so one call is enough; compress2 then overwrites packedSize with the
    // real length.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 1) != Z_OK) {
        fail(error, "cannot encode PNG: compression failed");
        return {};
    }
    packed.resize(packedSize);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    putBe32(ihdr, uint32_t(w));
    putBe32(ihdr, uint32_t(h));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, deflate, adaptive, no interlace
    putChunk(out, "IHDR", ihdr);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

bool Image::savePng(const std::string& path, std::string* error) const {
    std::string reason;
    const std::string bytes = encodePng(&reason);
    if (bytes.empty()) return fail(error, path + ": " + reason);
    // Writing beside the target and renaming at the end means that a failed write leaves an
    // existing picture as it was.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        // Tested after close(), so a failure to flush the last buffered bytes counts as well.
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return fail(error, path + ": cannot write");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail(error, path + ": cannot replace (" + ec.message() + ")");
    }
    return true;
}

// Resamples horizontally into mid, which is newW wide but still h tall, then vertically into the
// result. Two one-dimensional passes need far fewer reads than one pass over the whole footprint
// when shrinking a lot.
std::shared_ptr<Image> Image::scaled(int newW, int newH) const {
    if (newW <= 0 || newH <= 0) {
        warn("cannot scale to " + std::to_string(newW) + "x" + std::to_string(newH));
        return nullptr;
    }
    const int w = width(), h = height();
    // Work on premultiplied floats so transparent pixels do not darken the edges.
    std::vector<float> src(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = pixels() + y * pitch();
        for (int x = 0; x < w; ++x) {
            float* d = &src[(size_t(y) * w + x) * 4];
            const float a = row[x * 4 + 3] / 255.f;
            for (int k = 0; k < 3; ++k) d[k] = row[x * 4 + k] / 255.f * a;
            d[3] = a;
        }
    }
    const auto xt = axisTaps(w, newW), yt = axisTaps(h, newH);
    std::vector<float> mid(size_t(newW) * h * 4, 0.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < newW; ++x) {
            float* d = &mid[(size_t(y) * newW + x) * 4];
            const Tap& t = xt[x];
            for (size_t i = 0; i < t.weights.size(); ++i) {
                const float* s = &src[(size_t(y) * w + t.first + i) * 4];
                for (int k = 0; k < 4; ++k) d[k] += s[k] * t.weights[i];
            }
        }
    auto out = create(newW, newH);
    if (!out) return nullptr;
    for (int y = 0; y < newH; ++y) {
        uint8_t* row = out->pixels() + y * out->pitch();
        const Tap& t = yt[y];
        for (int x = 0; x < newW; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < t.weights.size(); ++i) {
                const float* s = &mid[(size_t(t.first + i) * newW + x) * 4];
                for (int k = 0; k < 4; ++k) acc[k] += s[k] * t.weights[i];
            }
            const float a = std::clamp(acc[3], 0.f, 1.f);
            for (int k = 0; k < 3; ++k) {
                // Undoes the premultiplication. Opaque red averaged with a transparent pixel gives
                // red 0.5 and alpha 0.5, so red returns to 255 with alpha 128. A zero alpha is
                // written as black, which avoids dividing by zero.
                const float v = a > 0 ? acc[k] / a : 0.f;
                row[x * 4 + k] = uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255));
            }
            row[x * 4 + 3] = uint8_t(std::lround(a * 255));
        }
    }
    // The rows were written through pixels(), past setPixel() and fill(), which count their own
    // changes.
    out->markModified();
    return out;
}

std::shared_ptr<Image> Image::cropped(Rect r) const {
    // Rounds outwards so that partly covered pixels are kept, then clamps: x 1.5 with width 2
    // spans 1.5 to 3.5 and copies columns 1 to 3. A rectangle clamped to nothing gives null.
    const int x0 = std::clamp(int(std::floor(r.x)), 0, width());
    const int y0 = std::clamp(int(std::floor(r.y)), 0, height());
    const int x1 = std::clamp(int(std::ceil(r.x + r.w)), 0, width());
    const int y1 = std::clamp(int(std::ceil(r.y + r.h)), 0, height());
    if (x1 <= x0 || y1 <= y0) {
        warn("crop rectangle lies outside the picture");
        return nullptr;
    }
    auto out = create(x1 - x0, y1 - y0);
    if (!out) return nullptr;
    for (int y = y0; y < y1; ++y)
        std::memcpy(out->pixels() + (y - y0) * out->pitch(), pixels() + y * pitch() + x0 * 4,
                    size_t(x1 - x0) * 4);
    out->markModified();
    return out;
}

Rect Sprite::sourceRect() const {
    if (!image) return {};
    // A region without area stands for the whole picture.
    if (region.w <= 0 || region.h <= 0)
        return {0, 0, float(image->width()), float(image->height())};
    return region;
}

std::shared_ptr<Sprite> Sprite::make(std::shared_ptr<Image> image, std::string name, Rect region) {
    auto sprite = std::make_shared<Sprite>();
    sprite->image = std::move(image);
    sprite->name = std::move(name);
    sprite->region = region;
    return sprite;
}

}  // namespace platform
