// Image decoding, the checks before it (the size limits, the whole PNG and JPEG structure, hostile
// fixtures), decoding on the worker, PNG round trips and resampling.
#include "platform/media/image.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own under the system's temporary one, so that files such as
// round.png or base.jpg from one test can't be met by another.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mirel_image_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Accepts a directory that is already there, so one left under the same name does not fail
        // the setup.
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is returned. Binary mode keeps the bytes exactly as given.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    // A picture with distinct colour and alpha in every pixel.
    static std::shared_ptr<Image> pattern(int w, int h) {
        // Channels are cut to a byte: at x = 16 red is 272 - 256 = 16. Alpha falls from 255 by x +
        // y, so even the largest pattern used here, 40 x 20, ends at 197 and no pixel becomes
        // fully transparent.
        auto img = Image::create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img->setPixel(
                    x, y, {uint8_t(x * 17), uint8_t(y * 29), uint8_t(x * y), uint8_t(255 - x - y)});
        return img;
    }

    fs::path dir_;
};

TEST_F(ImageTest, PngRoundTripKeepsEveryPixelThroughMemoryAndFile) {
    auto img = pattern(13, 7);
    std::string png = img->encodePng();
    ASSERT_FALSE(png.empty());
    auto fromMemory = Image::decode(png);
    const std::string path = (dir_ / "round.png").string();
    ASSERT_TRUE(img->savePng(path));
    for (const auto& e : fs::directory_iterator(dir_))  // no temporary file left beside it
        EXPECT_EQ(e.path().filename().string().find("round.png.tmp"), std::string::npos);
    auto fromFile = Image::load(path);
    for (const auto& copy : {fromMemory, fromFile}) {
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->width(), 13);
        ASSERT_EQ(copy->height(), 7);
        // PNG is lossless, so every channel must match exactly, alpha included; the JPEG test
        // below needs a tolerance.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(copy->pixel(x, y), img->pixel(x, y)) << x << "," << y;
    }
}

TEST_F(ImageTest, DecodesJpeg) {
    // One flat colour keeps the loss of JPEG coding small enough for the tolerance of 8 below.
    auto img = Image::create(40, 24, Color::rgba8(200, 40, 30));
    const std::string path = (dir_ / "pic.jpg").string();
    if (IMG_SaveJPG(img->surface(), path.c_str(), 90) != 0) GTEST_SKIP() << "no JPEG encoder";
    std::string error;
    auto back = Image::load(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width(), 40);
    EXPECT_EQ(back->height(), 24);
    // JPEG stores no alpha, so a decoded pixel must come back opaque.
    const Rgba8 p = back->pixel(20, 12);
    EXPECT_NEAR(p.r, 200, 8);
    EXPECT_NEAR(p.g, 40, 8);
    EXPECT_NEAR(p.b, 30, 8);
    EXPECT_EQ(p.a, 255);

    // The same size limit applies to JPEG frame headers.
    std::string tooBig;
    // The width of 40 breaks the side limit of 32, while 40 x 24 = 960 pixels stays far below the
    // second limit, so the side alone causes the refusal.
    EXPECT_FALSE(Image::load(path, &tooBig, ImageLimits{32, 1'000'000}));
    EXPECT_NE(tooBig.find("too large"), std::string::npos) << tooBig;
}

// A PNG signature and IHDR announcing w x h, with no image data after it.
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // Appends the most significant byte first, as PNG stores its numbers: 30000 is 0x7530 and
    // becomes 00 00 75 30.
    auto be = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xFF));
    };
    // The length counts only the chunk's data: four bytes of width, four of height and the five
    // format bytes.
    be(13);
    s += "IHDR";
    be(w);
    be(h);
    // The explicit length is needed because the literal holds zero bytes, at which a plain
    // conversion to a string would stop.
    s += std::string("\x08\x06\x00\x00\x00", 5);
    be(0);  // CRC, never reached
    return s;
}

TEST_F(ImageTest, RefusesBadFilesWithAReason) {
    const std::string png = pattern(16, 16)->encodePng();
    struct Case {
        const char* name;
        std::string bytes;  // written to a file unless the case is the missing path
        const char* reason;
    };
    // stub.png ends after 20 bytes: signature 8, chunk length 4, type 4, width 4, so the height is
    // already missing. wide.png has only 9000 x 10 = 90,000 pixels, so it is refused for its side
    // and not for its area.
    const Case cases[] = {
        {"empty.png", "", "empty"},
        {"truncated.png", png.substr(0, png.size() / 2), "truncated PNG"},
        {"stub.png", png.substr(0, 20), "truncated"},
        {"notes.png", "just some words, not a picture\n", "not a PNG or JPEG"},
        {"huge.png", pngHeader(30000, 30000), "too large"},
        {"wide.png", pngHeader(9000, 10), "too large"},
        {"nopixels.png", pngHeader(0, 10), "no pixels"},
        {"missing.png", "", "no such file"},
    };
    for (const Case& c : cases) {
        // The missing case must not go through write(), which would create the file. The name
        // becomes a std::string because comparing two char pointers would compare addresses.
        const std::string path = std::string(c.name) == "missing.png" ? (dir_ / c.name).string()
                                                                      : write(c.name, c.bytes);
        std::string error;
        EXPECT_FALSE(Image::load(path, &error)) << c.name;
        // The message has to name the file as well as the reason, so both are searched for.
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// A fixture that can't be opened yields an empty string, so the test using it fails on the
// expected reason, not here.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(MIREL_TEST_FIXTURES) + "/hostile/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites four bytes in place, most significant first, and never lengthens the string: at + 4
// must not exceed its size.
void putBe32(std::string& s, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char((v >> (24 - 8 * k)) & 0xFF);
}

// The chunks of a PNG as [offset, total length] pairs, signature excluded.
std::vector<std::pair<size_t, size_t>> pngChunks(const std::string& png) {
    std::vector<std::pair<size_t, size_t>> out;
    // Starts behind the 8-byte signature. A chunk is length, type, data and CRC, so its total is
    // the announced length plus 12: an IHDR with 13 data bytes takes 25, and the next chunk starts
    // at 33. The announced length is taken as it stands, so this is for well-formed input.
    for (size_t at = 8; at + 12 <= png.size();) {
        auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        size_t len = (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
        out.push_back({at, len + 12});
        at += len + 12;
    }
    return out;
}

// A JPEG cut into its start marker, the segments before the first scan, and the scan to the end.
struct JpegParts {
    // Each one keeps its marker and length bytes, so join() only has to string them together.
    std::vector<std::string> segments;
    std::string scan;
    std::string join() const {
        std::string s = "\xFF\xD8";
        for (auto& g : segments) s += g;
        return s + scan;
    }
};
JpegParts jpegParts(const std::string& jpg) {
    JpegParts parts;
    // Offset 2 skips the start marker; the bound guarantees that marker and length can both be
    // read.
    for (size_t at = 2; at + 4 <= jpg.size();) {
        // FF DA starts a scan. The coded data after its header has no length field, so the rest of
        // the file is taken whole.
        if (static_cast<unsigned char>(jpg[at + 1]) == 0xDA) {
            parts.scan = jpg.substr(at);
            break;
        }
        // The length counts its own two bytes but not the marker's two: 00 10 means 16, and 18
        // bytes are taken. The casts keep bytes from 0x80 up from turning negative.
        size_t len = (size_t(static_cast<unsigned char>(jpg[at + 2])) << 8) |
                     static_cast<unsigned char>(jpg[at + 3]);
        parts.segments.push_back(jpg.substr(at, 2 + len));
        at += 2 + len;
    }
    return parts;
}

TEST_F(ImageTest, StructuresTheDecoderWouldMisreadAreRefusedBeforeDecoding) {
    const std::string png = pattern(16, 16)->encodePng();
    const auto chunks = pngChunks(png);  // IHDR, IDAT, IEND
    ASSERT_EQ(chunks.size(), 3u);
    std::string badCrc = png;
    // Flips one bit in the last byte of IDAT, which belongs to the CRC, so the picture data itself
    // stays intact.
    badCrc[chunks[1].first + chunks[1].second - 1] ^= 0x40;
    std::string badType = png;
    // The type starts four bytes into the chunk, so this turns IDAT into I@AT.
    badType[chunks[1].first + 5] = '@';
    std::string badDepth = png;
    // The bit depth follows the signature (8), the chunk's length and type (8) and the width and
    // height (8), at offset 24. PNG has no depth of 3.
    badDepth[8 + 8 + 8] = 3;
    // The CRC covers type and data, 4 + 13 = 17 bytes from offset 12. Without a fresh one the file
    // would be refused for its CRC and the depth never tested.
    putBe32(badDepth, 8 + 8 + 13,
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(badDepth.data() + 12), 17)));
    const std::string noData = png.substr(0, chunks[1].first) + png.substr(chunks[2].first);

    const std::string jpg = [this] {
        const std::string path = (dir_ / "base.jpg").string();
        IMG_SaveJPG(pattern(24, 16)->surface(), path.c_str(), 80);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    // The save's result is not looked at above; without an encoder the file is missing or short,
    // and that is noticed here.
    if (jpg.size() < 100) GTEST_SKIP() << "no JPEG encoder";
    const JpegParts parts = jpegParts(jpg);
    // Edits a copy of the parts, so each variant differs from the good picture in one respect
    // only.
    auto withSegments = [&](auto edit) {
        JpegParts p = parts;
        edit(p.segments);
        return p.join();
    };
    auto isSof = [](const std::string& g) { return static_cast<unsigned char>(g[1]) == 0xC0; };
    const std::string twoFrames = withSegments([&](auto& g) {
        // Loops over a copy, because push_back on the vector being walked would invalidate the
        // loop's iterators. The second header lands just before the scan.
        for (auto& x : std::vector<std::string>(g))
            if (isSof(x)) g.push_back(x);
    });
    const std::string lossless = withSegments([&](auto& g) {
        for (auto& x : g)
            if (isSof(x)) x[1] = char(0xC3);
    });
    const std::string unknown =
        withSegments([](auto& g) { g.insert(g.begin(), std::string("\xFF\xF0\x00\x04zz", 6)); });
    std::string manyScans = parts.join();
    // The end marker takes two bytes; left in, it would end the picture before the added scans.
    manyScans.resize(manyScans.size() - 2);  // without its end marker
    const std::string sos =
        parts.scan.substr(0, 2 + ((size_t(static_cast<unsigned char>(parts.scan[2])) << 8) |
                                  static_cast<unsigned char>(parts.scan[3])));
    // With the scan already there, this makes one more than the limit. Each copy is a scan header
    // with two bytes standing in as its data.
    for (int i = 0; i < kMaxJpegScans; ++i) manyScans += sos + "\x12\x34";
    const std::string scanFirst = "\xFF\xD8" + parts.scan;

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The segment past the end is cut three bytes short, so its announced length reaches beyond
    // the file.
    const Case cases[] = {
        // The decoder looped for ever on this one, on the main thread.
        {"a chunk past the end", fixture("png_chunk_past_end.png"),
         "truncated PNG (chunk bKGD announces 65536 bytes, 6 remain)"},
        {"a CRC error", badCrc, "CRC error in chunk IDAT"},
        {"a chunk type that is no name", badType, "four letters"},
        {"an impossible pixel format", badDepth, "unknown pixel format"},
        {"no IEND", png.substr(0, chunks[2].first), "no IEND"},
        {"no IDAT", noData, "no image data"},
        // A reader that took FF 00 for a segment saw 1 x 1 here; the decoder sees 12000 x 12000.
        {"a frame header behind FF 00", fixture("jpeg_ff00_hidden_frame.jpg"),
         "picture too large (12000x12000"},
        {"two frame headers", twoFrames, "two frame headers"},
        {"lossless coding", lossless, "unsupported JPEG coding (marker FFC3)"},
        {"an unknown marker", unknown, "unknown marker FFF0"},
        {"a scan before the frame header", scanFirst, "scan before the frame header"},
        {"a segment past the end", parts.join().substr(0, 2 + parts.segments[0].size() - 3),
         "runs past the end"},
        {"too many scans", manyScans, "more than 500 scans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reason is asked for twice: from the check alone, then through decode(), which must
        // refuse with the same one.
        EXPECT_NE(checkPicture(c.bytes).find(c.reason), std::string::npos) << checkPicture(c.bytes);
        std::string error;
        EXPECT_FALSE(Image::decode(c.bytes, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }

    // What the decoder reads past, the check reads past too: bytes between segments, fill
    // bytes, stuffed zeros; and anything after a PNG's IEND.
    JpegParts padded = parts;
    // The 13 bytes are FF 00, nine loose bytes and two FF as fill before the next marker. The
    // length is explicit because of the zero byte.
    padded.segments.insert(padded.segments.begin(),
                           std::string("\xFF\x00\x12\x34garbage\xFF\xFF", 13));
    for (const std::string& ok : {padded.join(), png + "trailing bytes"}) {
        std::string error;
        auto image = Image::decode(ok, &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width(), ok == png + "trailing bytes" ? 16 : 24);
    }
}

TEST_F(ImageTest, DecodeJobsRunOffTheCallersThreadAndReportLikeDecode) {
    const std::string png = pattern(40, 20)->encodePng();
    // Runs on the decoded picture as part of the job, so result() below hands out 20 x 10 instead
    // of 40 x 20.
    auto halve = [](std::shared_ptr<Image> img, std::string&) {
        return img->scaled(img->width() / 2, img->height() / 2);
    };
    ImageDecodeJob job = ImageDecodeJob::start(png, {}, halve);
    ImageDecodeJob refused = ImageDecodeJob::start(fixture("png_chunk_past_end.png"));
    ImageDecodeJob::start(png);  // dropped at once: abandoned, never reported
    ImageDecodeJob none;
    // A job that was never started is not done, and waiting for it reports failure.
    EXPECT_FALSE(none.done());
    EXPECT_FALSE(none.waitFor(0.01));
    ASSERT_TRUE(job.waitFor(10));
    ASSERT_TRUE(refused.waitFor(10));
    std::string error;
    auto image = job.result(&error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width(), 20);
    EXPECT_EQ(image->height(), 10);
    EXPECT_FALSE(refused.result(&error));
    EXPECT_NE(error.find("truncated PNG"), std::string::npos) << error;
    // A step that fails without a reason still gives one.
    ImageDecodeJob failing = ImageDecodeJob::start(
        png, {}, [](std::shared_ptr<Image>, std::string&) { return nullptr; });
    ASSERT_TRUE(failing.waitFor(10));
    EXPECT_FALSE(failing.result(&error));
    EXPECT_EQ(error, "the picture could not be prepared");
}

TEST_F(ImageTest, LimitsAreParameters) {
    const std::string png = pattern(16, 16)->encodePng();
    // Both limits are inclusive: 16 x 16 has sides of exactly 16 and exactly 256 pixels. The next
    // two lines each lower one limit by one, with the other left generous.
    EXPECT_TRUE(Image::decode(png, nullptr, ImageLimits{16, 256}));
    EXPECT_FALSE(Image::decode(png, nullptr, ImageLimits{15, 1'000'000}));
    EXPECT_FALSE(Image::decode(png, nullptr, ImageLimits{8192, 255}));
}

TEST_F(ImageTest, IdsAreUniqueAndVersionsFollowChanges) {
    auto a = Image::create(2, 2), b = Image::create(2, 2);
    EXPECT_NE(a->id(), b->id());
    const auto v0 = a->version();
    a->setPixel(0, 0, {1, 2, 3, 4});
    // Only growth is required, not a step of one, so a change may raise the version by more.
    EXPECT_GT(a->version(), v0);
    const auto v1 = a->version();
    a->fill(Color::black());
    EXPECT_GT(a->version(), v1);
    EXPECT_EQ(a->pixel(5, 5), Rgba8{});  // out of range reads as transparent
}

TEST_F(ImageTest, ScaledKeepsColourOfTranslucentEdges) {
    // Opaque red core in a fully transparent black frame: a filter that ignores alpha would
    // pull the edge pixels towards black.
    auto img = Image::create(8, 8, {0, 0, 0, 0});
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) img->setPixel(x, y, {255, 0, 0, 255});
    // Halving, an uneven shrink and an enlargement, so that both directions and unequal factors
    // are covered.
    for (auto [w, h] : {std::pair{4, 4}, std::pair{3, 5}, std::pair{20, 12}}) {
        auto s = img->scaled(w, h);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->width(), w);
        EXPECT_EQ(s->height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba8 p = s->pixel(x, y);
                // Almost transparent pixels are left out, since so little alpha leaves their
                // colour imprecise.
                if (p.a > 8) {
                    EXPECT_GT(p.r, 245) << w << "x" << h << " at " << x << "," << y;
                }
            }
        // The middle lies within the red core at all three sizes: at 4 x 4, pixel (2, 2) covers
        // source pixels 4 and 5, and the core spans 2 to 5.
        EXPECT_EQ(s->pixel(w / 2, h / 2).a, 255);
    }
    auto solid = Image::create(10, 10, Color::rgba8(10, 100, 200));
    EXPECT_EQ(solid->scaled(3, 3)->pixel(1, 1), (Rgba8{10, 100, 200, 255}));
    // An empty target size gives no picture instead of one without pixels.
    EXPECT_FALSE(solid->scaled(0, 3));
}

TEST_F(ImageTest, CroppedTakesTheRegionClippedToThePicture) {
    auto img = pattern(10, 8);
    auto c = img->cropped({3, 2, 4, 5});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->width(), 4);
    EXPECT_EQ(c->height(), 5);
    EXPECT_EQ(c->pixel(0, 0), img->pixel(3, 2));
    // The last pixel of the region: 3 + 3 = 6 across and 2 + 4 = 6 down.
    EXPECT_EQ(c->pixel(3, 4), img->pixel(6, 6));
    // Reaches past the right and bottom edges, so 10 - 7 = 3 columns and 8 - 6 = 2 rows remain. A
    // region wholly outside, as below, gives no picture.
    auto edge = img->cropped({7, 6, 10, 10});
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->width(), 3);
    EXPECT_EQ(edge->height(), 2);
    EXPECT_FALSE(img->cropped({20, 20, 5, 5}));
}

TEST(SpriteTest, RegionDefaultsToTheWholeImage) {
    auto img = Image::create(30, 20);
    auto whole = Sprite::make(img, "whole");
    EXPECT_EQ(whole->width(), 30);
    EXPECT_EQ(whole->height(), 20);
    auto piece = Sprite::make(img, "piece", {5, 5, 10, 4});
    EXPECT_EQ(piece->width(), 10);
    EXPECT_EQ(piece->height(), 4);
    // A sprite without an image must still answer, with a width of 0.
    EXPECT_EQ(Sprite{}.width(), 0);
}

}  // namespace
}  // namespace platform
