// Decoding (PNG, JPEG) after a check of the file's whole structure and announced size, on the
// caller's thread or the decode worker; PNG encoding to memory, and resampling. Relies on
// SDL2_image for the codecs (libpng, libjpeg) and zlib for CRCs; pixels are always ABGR8888.
#include "platform/media/image.h"

#include <zlib.h>

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace platform {

namespace {

void warn(std::string_view message) {
    logWarn("image: {}", message);
}

bool fail(std::string* error, const std::string& reason) {
    warn(reason);
    if (error) *error = reason;
    return false;
}

std::atomic<uint64_t> nextImageId{1};

constexpr uint32_t kFormat = SDL_PIXELFORMAT_ABGR8888;

enum class Kind { Png, Jpeg };

struct Header {
    Kind kind;
    int64_t width = 0, height = 0;
};

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const unsigned char* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

const unsigned char kPngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool isPng(const unsigned char* p, size_t n) {
    return n >= 8 && std::memcmp(p, kPngSig, 8) == 0;
}
bool isJpeg(const unsigned char* p, size_t n) {
    return n >= 3 && p[0] == 0xFF && p[1] == 0xD8;
}

std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "FF%02X", v & 0xFFu);
    return b;
}

// The size IHDR announces; the rest of the file is walked by checkPngChunks.
std::string readPngHeader(const unsigned char* p, size_t n, Header& out) {
    if (n < 8 + 8 + 13 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return "truncated PNG (no complete IHDR header)";
    if (be32(p + 8) != 13) return "corrupt PNG (IHDR is not 13 bytes)";
    out = {Kind::Png, be32(p + 16), be32(p + 20)};
    if (out.width > 0x7FFFFFFF || out.height > 0x7FFFFFFF) return "corrupt PNG (size over 2^31)";
    const unsigned depth = p[24], colour = p[25];
    const bool depthOk =
        colour == 0   ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
        : colour == 3 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                      : (colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16);
    if (!depthOk || p[26] != 0 || p[27] != 0 || p[28] > 1)
        return "corrupt PNG (unknown pixel format in IHDR)";
    return {};
}

// Every chunk from IHDR to IEND: its length inside the file, a type of four letters, its CRC,
// and image data before the end. The decoder reads chunk by chunk and trusts each length, so
// anything less lets it read past the end of the data (and, in the version we ship, loop).
std::string checkPngChunks(const unsigned char* p, size_t n) {
    size_t pos = 8;
    bool data = false;
    for (bool first = true;; first = false) {
        if (n - pos < 12) return "truncated PNG (no IEND chunk)";
        const uint32_t len = be32(p + pos);
        const unsigned char* type = p + pos + 4;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        for (int k = 0; k < 4; ++k)
            if (!std::isalpha(type[k]))
                return "corrupt PNG (a chunk type that is not four letters)";
        if (len > 0x7FFFFFFF) return "corrupt PNG (chunk " + name + " longer than 2^31 bytes)";
        if (len > n - pos - 12)  // its data and CRC must fit
            return "truncated PNG (chunk " + name + " announces " + std::to_string(len) +
                   " bytes, " + std::to_string(n - pos - 8) + " remain)";
        const uint32_t crc = uint32_t(crc32(0, type, uInt(len + 4)));
        if (crc != be32(p + pos + 8 + len)) return "corrupt PNG (CRC error in chunk " + name + ")";
        if (!first && name == "IHDR") return "corrupt PNG (a second IHDR chunk)";
        if (name == "IDAT") data = true;
        if (name == "IEND") return data ? std::string() : "corrupt PNG (no image data)";
        pos += 12 + size_t(len);
    }
}

// The JPEG's segments up to its end, read the way libjpeg reads them: bytes between segments
// that are not a marker are skipped, runs of FF are fill, FF 00 is a stuffed zero and not a
// marker. The first frame header (SOF) gives the size the decoder allocates; a second one, a
// scan before it, and markers the decoder refuses are refused here too.
std::string checkJpeg(const unsigned char* p, size_t n, Header& out) {
    size_t i = 2;
    bool sof = false;
    int scans = 0;
    auto nextMarker = [&]() -> int {
        for (;;) {
            while (i < n && p[i] != 0xFF) ++i;
            while (i < n && p[i] == 0xFF) ++i;
            if (i >= n) return -1;
            const unsigned char m = p[i++];
            if (m != 0) return m;
        }
    };
    // The length of the segment starting at i; empty reason when it lies inside the file.
    auto segment = [&](size_t& len) -> std::string {
        if (n - i < 2) return "truncated JPEG (a segment without its length)";
        len = be16(p + i);
        if (len < 2) return "corrupt JPEG (bad segment length)";
        if (len > n - i) return "truncated JPEG (a segment runs past the end)";
        return {};
    };
    for (;;) {
        const int m = nextMarker();
        if (m < 0) break;
        size_t len = 0;
        std::string why;
        switch (m) {
            case 0xD8:
                return "corrupt JPEG (a second start-of-image marker)";
            case 0xC0:
            case 0xC1:
            case 0xC2:
            case 0xC9:
            case 0xCA:
                if (sof) return "corrupt JPEG (two frame headers)";
                if (!(why = segment(len)).empty()) return why;
                if (len < 8 || len != 8 + 3 * size_t(p[i + 7]))
                    return "corrupt JPEG (bad frame header length)";
                out = {Kind::Jpeg, be16(p + i + 5), be16(p + i + 3)};
                if (p[i + 7] == 0) return "picture has no pixels";
                sof = true;
                i += len;
                break;
            case 0xC3:
            case 0xC5:
            case 0xC6:
            case 0xC7:
            case 0xC8:
            case 0xCB:
            case 0xCD:
            case 0xCE:
            case 0xCF:
                return "unsupported JPEG coding (marker " + hex2(unsigned(m)) + ")";
            case 0xDA:
                if (!sof) return "corrupt JPEG (a scan before the frame header)";
                if (++scans > kMaxJpegScans)
                    return "JPEG of more than " + std::to_string(kMaxJpegScans) + " scans";
                if (!(why = segment(len)).empty()) return why;
                i += len;  // the entropy-coded data after it is skipped by nextMarker
                break;
            case 0xD9:
                if (!sof) return "corrupt JPEG (no frame header)";
                if (scans == 0) return "corrupt JPEG (no image data)";
                return {};
            case 0x01:
            case 0xD0:
            case 0xD1:
            case 0xD2:
            case 0xD3:
            case 0xD4:
            case 0xD5:
            case 0xD6:
            case 0xD7:
                break;  // no length
            case 0xC4:
            case 0xCC:
            case 0xDB:
            case 0xDC:
            case 0xDD:
            case 0xFE:
                if (!(why = segment(len)).empty()) return why;
                i += len;
                break;
            default:
                if (m >= 0xE0 && m <= 0xEF) {  // APPn
                    if (!(why = segment(len)).empty()) return why;
                    i += len;
                    break;
                }
                return "corrupt JPEG (unknown marker " + hex2(unsigned(m)) + ")";
        }
    }
    // The decoder finishes a picture whose last scan is cut off (the rest is grey).
    if (scans > 0) return {};
    return sof ? "truncated JPEG (no image data)" : "truncated JPEG (no frame header)";
}

// The announced size (PNG), or the whole check (JPEG, whose size is found on the way).
std::string readHeader(std::string_view bytes, Header& out) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n == 0) return "empty file";
    if (isPng(p, n)) return readPngHeader(p, n, out);
    if (isJpeg(p, n)) return checkJpeg(p, n, out);
    return "not a PNG or JPEG picture";
}

std::string checkSize(const Header& h, const ImageLimits& limits) {
    if (h.width <= 0 || h.height <= 0) return "picture has no pixels";
    if (h.width > limits.maxSide || h.height > limits.maxSide ||
        h.width * h.height > limits.maxPixels)
        return "picture too large (" + std::to_string(h.width) + "x" + std::to_string(h.height) +
               ", limit " + std::to_string(limits.maxSide) + " per side and " +
               std::to_string(limits.maxPixels) + " pixels)";
    return {};
}

// Every check short of decoding, in the order that gives the clearest reason.
std::string checkAll(std::string_view bytes, const ImageLimits& limits, Header& header) {
    if (int64_t(bytes.size()) > limits.maxBytes)
        return "file of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
               std::to_string(limits.maxBytes);
    std::string why = readHeader(bytes, header);
    if (why.empty()) why = checkSize(header, limits);
    if (why.empty() && header.kind == Kind::Png)
        why = checkPngChunks(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return why;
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
            for (float& w : t.weights) w = float(w / sum);
        }
    }
    return taps;
}

}  // namespace

Image::Image(SurfacePtr surface) : surface_(std::move(surface)), id_(nextImageId++) {}

std::shared_ptr<Image> Image::fromSurface(SurfacePtr surface) {
    if (!surface) return nullptr;
    if (surface->format->format != kFormat) {
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), kFormat, 0));
        if (!surface) {
            warn(std::string("cannot convert picture: ") + SDL_GetError());
            return nullptr;
        }
    }
    return std::make_shared<Image>(std::move(surface));
}

namespace {

// A size create() makes: some pixels, and no more than the default limits allow.
bool creatable(int w, int h) {
    const ImageLimits limits;
    return w > 0 && h > 0 && w <= limits.maxSide && h <= limits.maxSide &&
           int64_t(w) * h <= limits.maxPixels;
}

}  // namespace

std::shared_ptr<Image> Image::create(int w, int h, Color fill) {
    if (!creatable(w, h)) {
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

void initCodecs() {
    // Once, before any decode on any thread: the codec loaders set up shared state on first use.
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// Decodes without logging; an empty reason means success. Safe on any thread.
std::shared_ptr<Image> decodeQuietly(std::string_view bytes, ImageLimits limits,
                                     std::string& reason) {
    Header header{};
    reason = checkAll(bytes, limits, header);
    if (!reason.empty()) return nullptr;
    initCodecs();
    RWopsPtr rw(SDL_RWFromConstMem(bytes.data(), int(bytes.size())));
    // The codec itself, not SDL_image's guess from the bytes: the checks above are for this one.
    SurfacePtr surface(header.kind == Kind::Png ? IMG_LoadPNG_RW(rw.get())
                                                : IMG_LoadJPG_RW(rw.get()));
    if (!surface) {
        reason = std::string("cannot decode picture: ") + IMG_GetError();
        return nullptr;
    }
    if (surface->w != header.width || surface->h != header.height) {
        reason = "decoded picture of " + std::to_string(surface->w) + "x" +
                 std::to_string(surface->h) + " differs from its header";
        return nullptr;
    }
    auto image = Image::fromSurface(std::move(surface));
    if (!image) reason = "cannot convert decoded picture";
    return image;
}

}  // namespace

std::string checkPicture(std::string_view bytes, const ImageLimits& limits) {
    Header header{};
    return checkAll(bytes, limits, header);
}

// ---------------- decoding on the worker thread ----------------

struct ImageDecodeJob::State {
    std::string bytes;
    ImageLimits limits;
    Then then;
    mutable std::mutex mutex;
    mutable std::condition_variable finishedCv;
    bool finished = false;  // guarded by mutex, with the two results
    std::shared_ptr<Image> image;
    std::string reason;
};

namespace {

// One thread for every decode, started on first use and joined at exit (a decode in progress
// is bounded by the checks and limits above).
class DecodeWorker {
public:
    static DecodeWorker& get() {
        static DecodeWorker worker;
        return worker;
    }
    void push(const std::shared_ptr<ImageDecodeJob::State>& job) {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
            queue_.push_back(job);
        }
        wake_.notify_one();
    }
    ~DecodeWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        for (;;) {
            std::shared_ptr<ImageDecodeJob::State> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                job = queue_.front().lock();  // null: abandoned before it started
                queue_.pop_front();
            }
            if (!job) continue;
            std::string reason;
            auto image = decodeQuietly(job->bytes, job->limits, reason);
            if (image && job->then) {
                image = job->then(std::move(image), reason);
                if (!image && reason.empty()) reason = "the picture could not be prepared";
            }
            {
                std::lock_guard lock(job->mutex);
                job->image = std::move(image);
                job->reason = std::move(reason);
                job->bytes.clear();
                job->bytes.shrink_to_fit();
                job->finished = true;
            }
            job->finishedCv.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<ImageDecodeJob::State>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

namespace {
std::atomic<double> gDecodeWait{0.004};
}  // namespace

void setDecodeWaitPerFrame(double seconds) {
    gDecodeWait = std::clamp(seconds, 0.0, 10.0);
}
double decodeWaitPerFrame() {
    return gDecodeWait;
}

ImageDecodeJob ImageDecodeJob::start(std::string bytes, ImageLimits limits, Then then) {
    initCodecs();
    ImageDecodeJob job;
    job.state_ = std::make_shared<State>();
    job.state_->bytes = std::move(bytes);
    job.state_->limits = limits;
    job.state_->then = std::move(then);
    DecodeWorker::get().push(job.state_);
    return job;
}

bool ImageDecodeJob::done() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

bool ImageDecodeJob::waitFor(double seconds) const {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    return state_->finishedCv.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                                       [this] { return state_->finished; });
}

std::shared_ptr<Image> ImageDecodeJob::result(std::string* error) const {
    if (!state_) {
        if (error) *error = "no picture was asked for";
        return nullptr;
    }
    std::lock_guard lock(state_->mutex);
    if (!state_->finished) {
        if (error) *error = "the picture is still being decoded";
        return nullptr;
    }
    if (!state_->image && error) *error = state_->reason;
    return state_->image;
}

std::shared_ptr<Image> Image::load(const std::string& path, std::string* error,
                                   ImageLimits limits) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        fail(error, path + ": no such file");
        return nullptr;
    }
    // Read no more than the limit and one byte: a larger file is refused without being loaded.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    bytes.resize(size_t(std::min<uintmax_t>(ec ? 0 : size,
                                            uintmax_t(std::max<int64_t>(0, limits.maxBytes)))) +
                 1);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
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
    const uint8_t* p = row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    uint8_t* p = row(y) + x * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    ++version_;
}

void Image::fill(Color c) {
    auto to8 = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    const uint8_t px[4] = {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    for (int y = 0; y < height(); ++y) {
        uint8_t* line = row(y);
        for (int x = 0; x < width(); ++x) std::memcpy(line + size_t(x) * 4, px, 4);
    }
    ++version_;
}

namespace {

void putBe32(std::string& out, uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBe32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.append(type, 4);
    out += data;
    uint32_t crc = uint32_t(
        crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(out.size() - start)));
    putBe32(out, crc);
}

}  // namespace

// Our own encoder: one IDAT compressed at zlib's fastest level with the "up" filter. Screenshots
// of noisy felt took hundreds of milliseconds at the default level for a few percent of size.
std::string Image::encodePng(std::string* error) const {
    const int w = width(), h = height();
    const size_t rowBytes = size_t(w) * 4;
    std::string raw;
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
        for (size_t i = 0; i < rowBytes; ++i) dst[1 + i] = char(uint8_t(row[i] - prev[i]));
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 1) != Z_OK) {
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
    if (!writeFileAtomic(path, bytes, &reason)) return fail(error, reason);
    return true;
}

std::shared_ptr<Image> Image::scaled(int newW, int newH) const {
    if (!creatable(newW, newH)) {  // before the working rows are sized for it
        warn("cannot scale to " + std::to_string(newW) + "x" + std::to_string(newH));
        return nullptr;
    }
    const int w = width(), h = height();
    // Work on premultiplied floats so transparent pixels do not darken the edges. One source
    // row at a time: a float copy of a whole large picture would take four times its memory.
    const auto xt = axisTaps(w, newW), yt = axisTaps(h, newH);
    std::vector<float> src(size_t(w) * 4);
    std::vector<float> mid(size_t(newW) * h * 4, 0.f);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = this->row(y);
        for (int x = 0; x < w; ++x) {
            float* d = &src[size_t(x) * 4];
            const float a = row[x * 4 + 3] / 255.f;
            for (int k = 0; k < 3; ++k) d[k] = row[x * 4 + k] / 255.f * a;
            d[3] = a;
        }
        for (int x = 0; x < newW; ++x) {
            float* d = &mid[(size_t(y) * newW + x) * 4];
            const Tap& t = xt[x];
            for (size_t i = 0; i < t.weights.size(); ++i) {
                const float* s = &src[(size_t(t.first) + i) * 4];
                for (int k = 0; k < 4; ++k) d[k] += s[k] * t.weights[i];
            }
        }
    }
    auto out = create(newW, newH);
    if (!out) return nullptr;
    for (int y = 0; y < newH; ++y) {
        uint8_t* row = out->row(y);
        const Tap& t = yt[y];
        for (int x = 0; x < newW; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < t.weights.size(); ++i) {
                const float* s = &mid[(size_t(t.first + i) * newW + x) * 4];
                for (int k = 0; k < 4; ++k) acc[k] += s[k] * t.weights[i];
            }
            const float a = std::clamp(acc[3], 0.f, 1.f);
            for (int k = 0; k < 3; ++k) {
                const float v = a > 0 ? acc[k] / a : 0.f;
                row[x * 4 + k] = uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255));
            }
            row[x * 4 + 3] = uint8_t(std::lround(a * 255));
        }
    }
    out->markModified();
    return out;
}

std::shared_ptr<Image> Image::cropped(Rect r) const {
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
        std::memcpy(out->row(y - y0), row(y) + size_t(x0) * 4, size_t(x1 - x0) * 4);
    out->markModified();
    return out;
}

Rect Sprite::sourceRect() const {
    if (!image) return {};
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
