// Image decoding, the header size check, PNG round trips and resampling.
#include "platform/image.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own, named after the test, so tests running side by side do
// not meet in the same files.
class ImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mirel_image_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps the bytes exact where newlines would otherwise be translated. The stream
    // is a temporary, so the file is closed before the path is returned.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    // A picture with distinct colour and alpha in every pixel.
    static std::shared_ptr<Image> pattern(int w, int h) {
        // For example, pixel (3, 2) is {51, 58, 6, 250}. Alpha falls by one per step right or down
        // and is still 225 in the far corner of a 16 x 16 picture, so colours stay well defined.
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
    // A successful save leaves nothing behind under the temporary name.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    auto fromFile = Image::load(path);
    for (const auto& copy : {fromMemory, fromFile}) {
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->width(), 13);
        ASSERT_EQ(copy->height(), 7);
        // Exact equality is right because PNG is lossless. It also shows that colour is not
        // altered by the partial alpha.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(copy->pixel(x, y), img->pixel(x, y)) << x << "," << y;
    }
}

TEST_F(ImageTest, DecodesJpeg) {
    auto img = Image::create(40, 24, Color::rgba8(200, 40, 30));
    const std::string path = (dir_ / "pic.jpg").string();
    // SDL_image may be built without a JPEG encoder; the test is then skipped, since the decoder
    // would have no input.
    if (IMG_SaveJPG(img->surface(), path.c_str(), 90) != 0) GTEST_SKIP() << "no JPEG encoder";
    std::string error;
    auto back = Image::load(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width(), 40);
    EXPECT_EQ(back->height(), 24);
    // JPEG is lossy, so a single flat colour is used and each channel may be off by 8. The format
    // has no alpha, hence the exact 255.
    const Rgba8 p = back->pixel(20, 12);
    EXPECT_NEAR(p.r, 200, 8);
    EXPECT_NEAR(p.g, 40, 8);
    EXPECT_NEAR(p.b, 30, 8);
    EXPECT_EQ(p.a, 255);

    // The same size limit applies to JPEG frame headers.
    std::string tooBig;
    // 40 x 24 is 960 pixels, far below the million allowed, so it is the side of 40 against a
    // limit of 32 that refuses the picture.
    EXPECT_FALSE(Image::load(path, &tooBig, ImageLimits{32, 1'000'000}));
    EXPECT_NE(tooBig.find("too large"), std::string::npos) << tooBig;
}

// A PNG signature and IHDR announcing w x h, with no image data after it.
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // Appends a number with its highest byte first, as PNG stores them: 30000 is 0x7530 and
    // becomes 00 00 75 30.
    auto be = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xFF));
    };
    // The length of the chunk's data: two sizes of four bytes and the five bytes after them.
    be(13);
    s += "IHDR";
    be(w);
    be(h);
    // The length is spelled out because the bytes include zeros, and a plain C string would end at
    // the first one.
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
    // Each case aims at one check. The stub of 20 bytes ends after the width, before the height,
    // and 9000 x 10 is just 90,000 pixels, so it is refused for its side and not its area.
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
        // The missing case gets a path without a file being written, so its empty bytes are not
        // used.
        const std::string path = std::string(c.name) == "missing.png" ? (dir_ / c.name).string()
                                                                      : write(c.name, c.bytes);
        std::string error;
        EXPECT_FALSE(Image::load(path, &error)) << c.name;
        // The message must name the file as well as the reason. The string is new for each case,
        // so an earlier message cannot satisfy the check.
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(ImageTest, LimitsAreParameters) {
    const std::string png = pattern(16, 16)->encodePng();
    // Both limits are inclusive: a side of 16 and 16 x 16 = 256 pixels just pass. One less on
    // either, with the other left generous, refuses the picture. The error pointer may be null.
    EXPECT_TRUE(Image::decode(png, nullptr, ImageLimits{16, 256}));
    EXPECT_FALSE(Image::decode(png, nullptr, ImageLimits{15, 1'000'000}));
    EXPECT_FALSE(Image::decode(png, nullptr, ImageLimits{8192, 255}));
}

TEST_F(ImageTest, IdsAreUniqueAndVersionsFollowChanges) {
    auto a = Image::create(2, 2), b = Image::create(2, 2);
    EXPECT_NE(a->id(), b->id());
    // Each change is compared with the number read just before it, so both setPixel and fill have
    // to raise it.
    const auto v0 = a->version();
    a->setPixel(0, 0, {1, 2, 3, 4});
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
    // Halving, an uneven reduction and an enlargement.
    for (auto [w, h] : {std::pair{4, 4}, std::pair{3, 5}, std::pair{20, 12}}) {
        auto s = img->scaled(w, h);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->width(), w);
        EXPECT_EQ(s->height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba8 p = s->pixel(x, y);
                // At very low alpha, rounding leaves the colour too uncertain to judge, so such
                // pixels are skipped.
                if (p.a > 8) {
                    EXPECT_GT(p.r, 245) << w << "x" << h << " at " << x << "," << y;
                }
            }
        // The middle falls inside the red core at each of these sizes, so it must stay fully
        // opaque.
        EXPECT_EQ(s->pixel(w / 2, h / 2).a, 255);
    }
    auto solid = Image::create(10, 10, Color::rgba8(10, 100, 200));
    EXPECT_EQ(solid->scaled(3, 3)->pixel(1, 1), (Rgba8{10, 100, 200, 255}));
    EXPECT_FALSE(solid->scaled(0, 3));
}

TEST_F(ImageTest, CroppedTakesTheRegionClippedToThePicture) {
    auto img = pattern(10, 8);
    auto c = img->cropped({3, 2, 4, 5});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->width(), 4);
    EXPECT_EQ(c->height(), 5);
    EXPECT_EQ(c->pixel(0, 0), img->pixel(3, 2));
    // Crop positions count from the region's corner: (3, 4) is (3 + 3, 2 + 4) = (6, 6) in the
    // source.
    EXPECT_EQ(c->pixel(3, 4), img->pixel(6, 6));
    // From (7, 6) a 10 x 8 picture has 3 columns and 2 rows left, so the requested 10 x 10 shrinks
    // to that. A region wholly outside gives no image.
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
    // A sprite without an image reports zero width, so it can be measured before one is set.
    EXPECT_EQ(Sprite{}.width(), 0);
}

}  // namespace
}  // namespace platform
