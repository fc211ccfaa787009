// The profile photo's crop: fitted to 640 px, the centred square, transparent outside the circle.
#include "platform/media/cropper.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cropper, FitLargestSideShrinksOnlyWhatIsTooLarge) {
    auto wide = Image::create(1280, 960);
    auto fitted = fitLargestSide(wide, 640);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->width(), 640);
    EXPECT_EQ(fitted->height(), 480);
    auto tall = fitLargestSide(Image::create(300, 2000), 640);
    EXPECT_EQ(tall->width(), 96);
    EXPECT_EQ(tall->height(), 640);
    auto small = Image::create(300, 200);
    EXPECT_EQ(fitLargestSide(small, 640), small);  // left as it is, not blown up
}

TEST(Cropper, CutsTheCentredSquareAndClearsOutsideTheCircle) {
    // Three bands across: blue | red | green. The centred square is the red band.
    auto img = Image::create(300, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
            img->setPixel(x, y,
                          x < 100   ? Rgba8{0, 0, 255, 255}
                          : x < 200 ? Rgba8{255, 0, 0, 255}
                                    : Rgba8{0, 255, 0, 255});
    auto out = cropToCircle(*img);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 100);
    ASSERT_EQ(out->height(), 100);
    int opaque = 0, clear = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            Rgba8 p = out->pixel(x, y);
            if (p.a == 255) {
                ++opaque;
                EXPECT_EQ(p, (Rgba8{255, 0, 0, 255})) << x << "," << y;
            } else if (p.a == 0) {
                ++clear;
                EXPECT_EQ(p, (Rgba8{0, 0, 0, 0})) << x << "," << y;  // transparent black
            }
        }
    EXPECT_EQ(out->pixel(0, 0), (Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(out->pixel(99, 99), (Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(out->pixel(50, 50).a, 255);
    EXPECT_GE(out->pixel(50, 0).a, 250);  // the circle touches the square's edges
    // The circle covers pi/4 of the square; only its one-pixel rim is partly transparent.
    EXPECT_NEAR(opaque / 10000.0, 0.785, 0.02);
    EXPECT_NEAR((10000 - opaque - clear) / 10000.0, 0.0, 0.04);
}

TEST(Cropper, RefusesASelectionThatIsNotSquare) {
    auto img = Image::create(40, 40, {1, 1, 1, 1});
    CropSettings s;
    s.aspectRatio = 1.5f;
    EXPECT_FALSE(cropToCircle(*img, s));
}

}  // namespace
}  // namespace platform
