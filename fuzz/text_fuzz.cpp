// Fuzz target: text of any bytes laid out and drawn as labels draw it. The first eight bytes are
// the style and the label (size, weight, wrapping width, alignment, outline, the box, whether it
// shrinks to fit or keeps its end in view); the rest is the text: measured, fitted to a line and
// to a height, rendered, and drawn by a label into the off-screen canvas. No picture may be
// larger than the canvas, nor any measurement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/canvas.h"
#include "platform/media/render.h"
#include "platform/media/text.h"
#include "platform/media/widgets.h"

using namespace platform;

namespace {

std::unique_ptr<Canvas> gCanvas;
std::unique_ptr<Engine> gEngine;
TextView* gLabel = nullptr;

void checkPicture(const std::shared_ptr<Image>& img) {
    if (img && (img->width() > int(kCanvasWidth * kTextRenderScale) ||
                img->height() > int(kCanvasHeight * kTextRenderScale)))
        __builtin_trap();
}

void checkSize(Vec2 size) {
    if (size.x > kCanvasWidth || size.y > kCanvasHeight) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogLevel(LogLevel::Error);
    // Fonts, the canvas and the label are made once, before the first input, and released at
    // exit: none of them is a leak of one input.
    (void)measureText(TextStyle{}, "warm up");
    (void)measureText(TextStyle{.bold = true}, "warm up");
    gCanvas = Canvas::createOffscreen();
    gEngine = std::make_unique<Engine>();
    gLabel = &gEngine->screenRoot().createChild("Label").addComponent<TextView>();
    std::atexit([] {
        gLabel = nullptr;
        gEngine.reset();
        gCanvas.reset();
        shutdownText();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    TextStyle style;
    // The sizes labels use: each size is a font of its own, kept open for the run.
    const int sizes[] = {14, 16, 18, 20, 22, 26, 28, 32, 36};
    style.size = sizes[data[0] % std::size(sizes)];
    style.bold = data[1] & 1;
    style.outline = data[1] & 2;
    style.align = (data[1] >> 2) % 3;
    const bool shrink = data[1] & 16, keepEnd = data[1] & 32;
    style.wrapWidth = (data[1] & 64) ? float(data[2]) * 6.f : 0.f;
    const Vec2 box{float(data[3]) * 6.f, float(data[4]) * 3.f};
    const float fitWidth = float(data[5]) * 6.f, fitHeight = float(data[6]) * 3.f;
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);

    checkSize(measureText(style, text));
    checkPicture(renderText(style, text));
    checkSize(measureText(style, fitLine(style, text, fitWidth, keepEnd)));
    if (style.wrapWidth > 0) checkSize(measureText(style, fitTail(style, text, fitHeight)));
    if (showableText(style, text, box, keepEnd).size() > text.size()) __builtin_trap();

    if (gCanvas && gLabel && (data[7] & 1)) {
        gLabel->object().setSize(box.x, box.y);
        gLabel->style = style;
        if (data[7] & 2) gLabel->style.wrapWidth = -1;  // the label's own width
        gLabel->text = std::string(text);
        gLabel->shrinkToFit = shrink;
        gLabel->keepEnd = keepEnd;
        gEngine->step(0);
        renderEngine(*gEngine, *gCanvas);
    }
    return 0;
}
