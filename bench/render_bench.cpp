// Cost of one table frame: 60 rotated, tinted 110x160 card quads and 10 text labels, drawn in
// the off-screen software renderer and, when a display exists, in an accelerated window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media/canvas.h"
#include "platform/media/image.h"
#include "platform/media/text.h"

namespace {

using namespace platform;

// A card-like picture: off-white with a coloured band and transparent rounded corners.
std::shared_ptr<Sprite> makeCard(int seed) {
    // The image starts fully off-white, so the loops touch only the pixels that differ: the clear
    // corners and the band.
    auto img = Image::create(110, 160, Color::rgba8(247, 243, 234));
    const float r = 8;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 110; ++x) {
            // The pixel centre is clamped to the card shrunk by r on each side, and the distance
            // to that point decides the corner. Pixel (0, 0) has centre 0.5, clamped to 8 on both
            // axes, so d is about 10.6 and it turns transparent; (0, 80) is only 7.5 away and
            // stays.
            const float cx = std::clamp(float(x) + 0.5f, r, 110 - r);
            const float cy = std::clamp(float(y) + 0.5f, r, 160 - r);
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            if (d > r)
                img->setPixel(x, y, {0, 0, 0, 0});
            else if (y > 20 && y < 40)
                img->setPixel(x, y, {uint8_t(40 * seed), 60, 160, 255});
        }
    return Sprite::make(img, "card" + std::to_string(seed));
}

struct Scene {
    std::vector<std::shared_ptr<Sprite>> cards;
    std::vector<std::shared_ptr<Sprite>> labels;
    std::vector<Vec2> labelAt;

    Scene() {
        // The seeds 0 to 5 keep the red of the band, 40 * seed, within 0 to 200, so it fits a
        // byte.
        for (int i = 0; i < 6; ++i) cards.push_back(makeCard(i));
        TextStyle style;
        style.outline = true;
        for (int i = 0; i < 10; ++i) {
            style.bold = i % 2 == 0;
            style.size = 16 + 2 * i;
            auto img = renderText(style, "Robot " + std::to_string(i) + ": 1,250 keys");
            if (img) labels.push_back(Sprite::make(img, "label"));
            // Two rows of five: label 7 goes to x = 40 + 120 * 2 = 280 and y = 600 + 50 = 650.
            labelAt.push_back({40.f + 120 * (i % 5), 600.f + 50 * (i / 5)});
        }
    }

    void draw(Canvas& canvas) const {
        canvas.beginFrame();
        canvas.clear(Color::rgba8(31, 107, 67));
        for (int i = 0; i < 60; ++i) {
            // Thirteen cards to a row, 85 apart and 110 wide, so neighbours overlap and blending
            // has work to do. Card 59 is in row 4, column 7, at (715, 550).
            const Vec2 c{120.f + 85 * (i % 13), 110.f + 110 * (i / 13)};
            // Whole degrees from -15 to 15, fixed by the index so that each frame draws the same
            // picture: card 5 gives 35 % 31 - 15 = -11.
            const float a = float((i * 7) % 31 - 15) * 3.14159265f / 180;
            const float ca = std::cos(a), sa = std::sin(a);
            auto p = [&](float x, float y) { return c + Vec2{x * ca - y * sa, x * sa + y * ca}; };
            const Color tint = i % 3 == 0 ? Color{0.6f, 0.6f, 0.6f, 1} : Color{1, 1, 1, 0.95f};
            // Neighbouring quads use different sprites, because the index cycles through the six
            // cards.
            canvas.drawImage(*cards[i % cards.size()],
                             {p(-55, -80), p(55, -80), p(55, 80), p(-55, 80)}, tint);
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            const Sprite& s = *labels[i];
            canvas.drawImage(s, Rect{labelAt[i].x, labelAt[i].y, s.width() / kTextRenderScale,
                                     s.height() / kTextRenderScale});
        }
        canvas.present();
    }
};

void reportFrame(benchmark::State& state, const Canvas& canvas) {
    state.counters["quads"] = canvas.stats().quads;
    state.counters["draw_calls"] = canvas.stats().drawCalls;
}

void BM_OffscreenFrame(benchmark::State& state) {
    auto canvas = Canvas::createOffscreen();
    Scene scene;
    for (auto _ : state) scene.draw(*canvas);
    reportFrame(state, *canvas);
}
BENCHMARK(BM_OffscreenFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_WindowFrame(benchmark::State& state) {
    std::string error;
    WindowOptions options;
    // With vsync on, a frame would wait for the display, and the figure would show its refresh
    // rate.
    options.vsync = false;
    auto canvas = Canvas::createWindow("render bench", 1280, 720, &error, options);
    if (!canvas) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene scene;
    for (auto _ : state) {
        SDL_PumpEvents();
        scene.draw(*canvas);
    }
    // Wait for the last frame so queued GPU work is not left out of the figure.
    uint8_t px[4];
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(canvas->renderer(), &one, SDL_PIXELFORMAT_ABGR8888, px, 4);
    reportFrame(state, *canvas);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(canvas->renderer(), &info) == 0) state.SetLabel(info.name);
}

// Registered only with a display, so runs without one skip it instead of reporting an error.
const bool windowRegistered = [] {
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display) {
        std::fprintf(stderr, "BM_WindowFrame skipped: no display\n");
        return false;
    }
    // Registered by call because the choice is made at run time; this initialiser runs before
    // main().
    benchmark::RegisterBenchmark("BM_WindowFrame", BM_WindowFrame)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    return true;
}();

}  // namespace
