// Off-screen drawing: where pictures land for each quad shape, tint and alpha, nine-slices,
// nested clips, the texture cache and screenshots.
#include "platform/media/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {

const Color kClear = Color::rgba8(255, 0, 255);  // magenta: never drawn by any sprite here
const Rgba8 kClear8{255, 0, 255, 255};

bool near(Rgba8 a, Rgba8 b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

::testing::AssertionResult pixelIs(const Image& img, Vec2 p, Rgba8 want, int tol = 3) {
    const Rgba8 got = img.pixel(int(p.x), int(p.y));
    if (near(got, want, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at " << p.x << "," << p.y << " got " << int(got.r) << "," << int(got.g) << ","
           << int(got.b) << "," << int(got.a) << " want " << int(want.r) << "," << int(want.g)
           << "," << int(want.b) << "," << int(want.a);
}

class CanvasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        canvas_ = Canvas::createOffscreen();
        ASSERT_TRUE(canvas_);
        canvas_->beginFrame();
        canvas_->clear(kClear);
    }
    std::shared_ptr<Image> frame() {
        canvas_->present();
        return canvas_->readPixels();
    }
    // Left half red, right half blue: shows which way a quad maps the picture.
    static std::shared_ptr<Sprite> halves() {
        auto img = Image::create(40, 20, Color::rgba8(0, 0, 255));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) img->setPixel(x, y, {255, 0, 0, 255});
        return Sprite::make(img, "halves");
    }
    std::unique_ptr<Canvas> canvas_;
};

TEST_F(CanvasTest, SpriteFillsItsRectangleAndNothingElse) {
    auto red = Sprite::make(Image::create(10, 10, Color::rgba8(255, 0, 0)), "red");
    canvas_->drawImage(*red, Rect{100, 100, 50, 40});
    auto img = frame();
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width(), 1280);
    ASSERT_EQ(img->height(), 720);
    for (Vec2 p : {Vec2{101, 101}, Vec2{125, 120}, Vec2{148, 138}})
        EXPECT_TRUE(pixelIs(*img, p, {255, 0, 0, 255}));
    for (Vec2 p : {Vec2{98, 120}, Vec2{152, 120}, Vec2{125, 98}, Vec2{125, 142}, Vec2{0, 0}})
        EXPECT_TRUE(pixelIs(*img, p, kClear8));
}

// Sample points given in the sprite's own (u, v), mapped through a parallelogram quad.
Vec2 at(const std::array<Vec2, 4>& q, float u, float v) {
    return q[0] + (q[1] - q[0]) * u + (q[3] - q[0]) * v;
}

TEST_F(CanvasTest, QuadsMapThePictureForEveryShape) {
    struct Case {
        const char* name;
        std::array<Vec2, 4> quad;  // TL, TR, BR, BL
    };
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    auto turned = [&](Vec2 centre, float w, float h) {
        auto p = [&](float x, float y) { return centre + Vec2{x * c - y * s, x * s + y * c}; };
        return std::array<Vec2, 4>{p(-w / 2, -h / 2), p(w / 2, -h / 2), p(w / 2, h / 2),
                                   p(-w / 2, h / 2)};
    };
    const Case cases[] = {
        {"axis aligned", {Vec2{100, 100}, {180, 100}, {180, 140}, {100, 140}}},
        {"quarter turn", {Vec2{340, 100}, {340, 180}, {300, 180}, {300, 100}}},
        {"turned", turned({540, 140}, 80, 40)},
        {"sheared", {Vec2{700, 100}, {780, 100}, {800, 140}, {720, 140}}},
        {"mirrored", {Vec2{980, 100}, {900, 100}, {900, 140}, {980, 140}}},
        {"squashed", {Vec2{1100, 100}, {1180, 100}, {1180, 110}, {1100, 110}}},
    };
    auto sprite = halves();
    for (const Case& k : cases) canvas_->drawImage(*sprite, k.quad);
    EXPECT_EQ(canvas_->stats().quads, 6);
    auto img = frame();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(pixelIs(*img, at(k.quad, 0.25f, 0.5f), {255, 0, 0, 255}));
        EXPECT_TRUE(pixelIs(*img, at(k.quad, 0.75f, 0.5f), {0, 0, 255, 255}));
        EXPECT_TRUE(pixelIs(*img, at(k.quad, 0.5f, -0.3f), kClear8));
        EXPECT_TRUE(pixelIs(*img, at(k.quad, 0.5f, 1.3f), kClear8));
    }
}

TEST_F(CanvasTest, TintMultipliesColourAndAlphaOnEveryPath) {
    auto white = Sprite::make(Image::create(8, 8, Color::white()), "white");
    auto halfWhite = Sprite::make(Image::create(8, 8, {1, 1, 1, 0.5f}), "half");
    canvas_->clear(Color::black());
    const Color tint{1, 0.5f, 0, 0.5f};
    canvas_->drawImage(*white, Rect{100, 100, 40, 40}, tint);
    canvas_->drawImage(*white, {Vec2{200, 100}, {240, 110}, {240, 150}, {200, 140}}, tint);
    canvas_->drawImage(*halfWhite, Rect{300, 100, 40, 40}, {1, 1, 1, 1});
    canvas_->drawImage(*white, Rect{400, 100, 40, 40}, {1, 1, 1, 0});
    auto img = frame();
    EXPECT_TRUE(pixelIs(*img, {120, 120}, {128, 64, 0, 255}, 4));
    EXPECT_TRUE(pixelIs(*img, {220, 125}, {128, 64, 0, 255}, 4));
    EXPECT_TRUE(pixelIs(*img, {320, 120}, {128, 128, 128, 255}, 4));
    EXPECT_TRUE(pixelIs(*img, {420, 120}, {0, 0, 0, 255}));
}

TEST_F(CanvasTest, NineSliceKeepsCornersAndLeavesNoSeams) {
    // 30x30 source: 10 px red corners, green edges, blue centre.
    auto src = Image::create(30, 30, Color::rgba8(0, 0, 255));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool edgeX = x < 10 || x >= 20, edgeY = y < 10 || y >= 20;
            if (edgeX && edgeY)
                src->setPixel(x, y, {255, 0, 0, 255});
            else if (edgeX || edgeY)
                src->setPixel(x, y, {0, 255, 0, 255});
        }
    auto sprite = Sprite::make(src, "panel");
    canvas_->drawImageSliced(*sprite, Rect{100, 100, 300, 120}, 10, 2);
    EXPECT_EQ(canvas_->stats().quads, 9);
    auto img = frame();
    const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // Corners stay 20 px square at every corner; edges stretch; the centre fills the rest.
    for (Vec2 p : {Vec2{102, 102}, {117, 117}, {397, 102}, {382, 117}, {102, 217}, {397, 217}})
        EXPECT_TRUE(pixelIs(*img, p, red));
    for (Vec2 p : {Vec2{250, 105}, {250, 215}, {105, 160}, {395, 160}})
        EXPECT_TRUE(pixelIs(*img, p, green));
    EXPECT_TRUE(pixelIs(*img, {250, 160}, blue));
    for (int x = 100; x < 400; ++x) ASSERT_FALSE(pixelIs(*img, {float(x), 160}, kClear8)) << x;
    for (int y = 100; y < 220; ++y) ASSERT_FALSE(pixelIs(*img, {250, float(y)}, kClear8)) << y;
    EXPECT_TRUE(pixelIs(*img, {250, 222}, kClear8));
}

TEST_F(CanvasTest, ClipsNestByIntersection) {
    const Rgba8 red{255, 0, 0, 255};
    canvas_->pushClip({0, 0, 100, 100});
    canvas_->pushClip({50, 50, 100, 100});
    canvas_->fillRect({0, 0, 1280, 720}, Color::rgba8(255, 0, 0));
    canvas_->popClip();
    canvas_->fillRect({0, 200, 1280, 10}, Color::rgba8(255, 0, 0));  // outside the outer clip
    canvas_->pushClip({500, 500, 10, 10});  // disjoint from the outer clip: nothing shows
    canvas_->fillRect({0, 0, 1280, 720}, Color::rgba8(255, 0, 0));
    canvas_->popClip();
    canvas_->popClip();
    canvas_->fillRect({600, 600, 10, 10}, Color::rgba8(255, 0, 0));
    auto img = frame();
    EXPECT_TRUE(pixelIs(*img, {75, 75}, red));
    for (Vec2 p : {Vec2{25, 25}, {75, 25}, {125, 125}, {300, 205}, {505, 505}})
        EXPECT_TRUE(pixelIs(*img, p, kClear8));
    EXPECT_TRUE(pixelIs(*img, {605, 605}, red));
}

TEST_F(CanvasTest, FillsCoverTheirShape) {
    const Rgba8 green{0, 255, 0, 255};
    canvas_->fillQuad({Vec2{100, 100}, {200, 120}, {180, 200}, {90, 180}}, Color::rgba8(0, 255, 0));
    canvas_->fillRoundedRect({300, 100, 100, 60}, 20, Color::rgba8(0, 255, 0));
    auto img = frame();
    EXPECT_TRUE(pixelIs(*img, {145, 150}, green));
    EXPECT_TRUE(pixelIs(*img, {95, 105}, kClear8));
    for (Vec2 p : {Vec2{350, 130}, {302, 130}, {350, 102}, {397, 130}, {350, 157}})
        EXPECT_TRUE(pixelIs(*img, p, green));
    for (Vec2 p : {Vec2{301, 101}, {398, 101}, {301, 158}, {398, 158}})
        EXPECT_TRUE(pixelIs(*img, p, kClear8));
}

TEST_F(CanvasTest, TextureCacheFollowsImageChangesAndLifetime) {
    auto img = Image::create(4, 4, Color::rgba8(255, 0, 0));
    auto sprite = Sprite::make(img, "changing");
    canvas_->drawImage(*sprite, Rect{0, 0, 20, 20});
    canvas_->drawImage(*sprite, Rect{20, 0, 20, 20});
    EXPECT_EQ(canvas_->stats().textureUploads, 1);
    img->fill(Color::rgba8(0, 255, 0));
    canvas_->drawImage(*sprite, Rect{40, 0, 20, 20});
    EXPECT_EQ(canvas_->stats().textureUploads, 2);
    auto shot = frame();
    EXPECT_TRUE(pixelIs(*shot, {10, 10}, {255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(*shot, {50, 10}, {0, 255, 0, 255}));
    EXPECT_EQ(canvas_->cachedTextures(), 1u);
    sprite.reset();
    img.reset();
    canvas_->present();
    EXPECT_EQ(canvas_->cachedTextures(), 0u);
}

TEST_F(CanvasTest, ScreenshotIsADecodablePngOfTheCanvas) {
    canvas_->fillRect({10, 10, 20, 20}, Color::rgba8(0, 0, 255));
    canvas_->present();
    const auto path = std::filesystem::temp_directory_path() / "mirel_canvas_shot.png";
    std::string error;
    ASSERT_TRUE(canvas_->saveScreenshot(path.string(), &error)) << error;
    auto back = Image::load(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 1280);
    EXPECT_EQ(back->height(), 720);
    EXPECT_TRUE(pixelIs(*back, {20, 20}, {0, 0, 255, 255}));
    EXPECT_TRUE(pixelIs(*back, {640, 360}, kClear8));
    EXPECT_FALSE(canvas_->saveScreenshot("/nonexistent-dir/shot.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos);
}

TEST(CanvasWindowTest, RefusesToOpenWithoutADisplay) {
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
        unsetenv(names[i]);
    }
    std::string error;
    EXPECT_FALSE(Canvas::createWindow("t", 640, 360, &error));
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    for (int i = 0; i < 3; ++i)
        if (had[i]) setenv(names[i], saved[i].c_str(), 1);
}

}  // namespace
}  // namespace platform
