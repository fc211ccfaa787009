// Text pictures: size agrees with measurement, wrapping and alignment per line, outline, the
// cache, and what happens without a usable font.
#include "platform/media/text.h"

#include "platform/core/engine.h"
#include "platform/media/canvas.h"
#include "platform/media/render.h"
#include "platform/media/widgets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

// Releases fonts and fontconfig after the last test, as the app does at exit, so leak checks
// see only real leaks.
class TextShutdown : public ::testing::Environment {
  public:
    void TearDown() override { shutdownText(); }
};
const auto* const kTextShutdown = ::testing::AddGlobalTestEnvironment(new TextShutdown);

// Columns [first, last] holding visible pixels in rows [y0, y1), or {-1, -1}.
std::pair<int, int> inkColumns(const Image& img, int y0, int y1) {
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = y0; y < y1; ++y)
            if (img.pixel(x, y).a > 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(TextTest, RenderedPictureMatchesMeasurementAndHasInk) {
    TextStyle style;
    style.color = Color::rgba8(255, 200, 0);
    auto img = renderText(style, "Mirel 1234 äöü");
    ASSERT_TRUE(img);
    const Vec2 size = measureText(style, "Mirel 1234 äöü");
    EXPECT_EQ(img->width(), int(std::lround(size.x * kTextRenderScale)));
    EXPECT_EQ(img->height(), int(std::lround(size.y * kTextRenderScale)));
    EXPECT_GT(size.y, 18);
    EXPECT_LT(size.y, 30);
    int solid = 0;
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) {
            const Rgba8 p = img->pixel(x, y);
            if (p.a == 255) {
                ++solid;
                ASSERT_EQ(p, (Rgba8{255, 200, 0, 255}));
            } else if (p.a > 0) {
                // Antialiased edges keep the text colour instead of fading to black.
                ASSERT_GT(p.r, 250) << x << "," << y;
            }
        }
    EXPECT_GT(solid, 100);
}

TEST(TextTest, MeasureGrowsWithTextSizeAndWeight) {
    TextStyle regular, bold, large;
    bold.bold = true;
    large.size = 36;
    EXPECT_LT(measureText(regular, "W").x, measureText(regular, "WWWW").x);
    EXPECT_LT(measureText(regular, "Take cards").x, measureText(bold, "Take cards").x);
    EXPECT_LT(measureText(regular, "Take").y, measureText(large, "Take").y);
    EXPECT_EQ(measureText(regular, ""), (Vec2{0, 0}));
    EXPECT_FALSE(renderText(regular, ""));
}

TEST(TextTest, WrappingAndLineBreaksMakeLinesThatFit) {
    TextStyle style;
    const float one = measureText(style, "Play").y;
    EXPECT_NEAR(measureText(style, "Play\nPass\nTake").y, one + 2 * lineHeight(style), 1);
    style.wrapWidth = 200;
    const std::string text = "The defender may take the cards or cover each one with a higher card";
    const Vec2 wrapped = measureText(style, text);
    EXPECT_LE(wrapped.x, 200);
    EXPECT_GE(wrapped.y, one + 2 * lineHeight(style) - 1);
    // A single word longer than the line is split rather than overflowing.
    EXPECT_LE(measureText(style, std::string(60, 'W')).x, 200);
    EXPECT_GT(measureText(style, std::string(60, 'W')).y, one * 2);
}

TEST(TextTest, FitLineEndsWhatIsTooWideInAnEllipsis) {
    TextStyle style;
    const std::string ellipsis = "\u2026";
    EXPECT_EQ(fitLine(style, "Ana Lee", 400), "Ana Lee");  // fits: unchanged
    struct Case {
        std::string text;
        float width;
    };
    for (const Case& c : {Case{std::string(80, 'W'), 380}, Case{"Ärger Überall Öfter Ähnlich", 120},
                          Case{"\u4e2d\u6587\u540d\u5b57\u5f88\u957f\u5f88\u957f", 60}}) {
        const std::string fitted = fitLine(style, c.text, c.width);
        SCOPED_TRACE(c.text);
        EXPECT_LE(measureText(style, fitted).x, c.width);
        ASSERT_GT(fitted.size(), ellipsis.size());
        ASSERT_EQ(fitted.substr(fitted.size() - ellipsis.size()), ellipsis);
        const std::string kept = fitted.substr(0, fitted.size() - ellipsis.size());
        // A start of the text, in whole characters.
        EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0);
        EXPECT_TRUE(kept.size() == c.text.size() ||
                    (static_cast<unsigned char>(c.text[kept.size()]) & 0xc0) != 0x80);
        // One character more would not have fitted.
        size_t next = kept.size() + 1;
        while (next < c.text.size() && (static_cast<unsigned char>(c.text[next]) & 0xc0) == 0x80)
            ++next;
        EXPECT_GT(measureText(style, c.text.substr(0, next) + ellipsis).x, c.width);
    }
    EXPECT_EQ(fitLine(style, "Wide", 1), ellipsis);  // nothing fits beside it

    // Keeping the end: what is being typed stays in view.
    const std::string path = "/home/someone/Pictures/holidays/2026/summer/beach-at-noon.png";
    const std::string tail = fitLine(style, path, 200, true);
    EXPECT_LE(measureText(style, tail).x, 200);
    ASSERT_EQ(tail.substr(0, ellipsis.size()), ellipsis);
    const std::string end = tail.substr(ellipsis.size());
    EXPECT_GT(end.size(), 5u);
    EXPECT_EQ(path.substr(path.size() - end.size()), end);
    EXPECT_GT(measureText(style, ellipsis + path.substr(path.size() - end.size() - 1)).x, 200);
}

// Draws the engine's screen on black and counts the lit pixels inside and outside `o`.
struct Ink {
    int inside = 0, outside = 0;
};
Ink inkAround(Engine& e, const Object& o) {
    Ink ink;
    auto canvas = Canvas::createOffscreen();
    if (!canvas) return ink;
    e.step(0);
    renderEngine(e, *canvas, Color::black());
    canvas->present();
    auto img = canvas->readPixels();
    if (!img) return ink;
    const Rect r = o.screenRect();
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) {
            if (img->pixel(x, y).r <= 128) continue;
            const bool in = x >= int(r.x) && x < int(std::ceil(r.x + r.w)) && y >= int(r.y) &&
                            y < int(std::ceil(r.y + r.h));
            ++(in ? ink.inside : ink.outside);
        }
    return ink;
}

// A label that shrinks to fit and still does not fit at its smallest size draws within its
// rectangle, ending in an ellipsis, whatever its alignment; so does a field's text. A megabyte of
// name too.
TEST(TextTest, AShrinkingLabelNeverDrawsPastItsRectangle) {
    for (const std::string& name : {std::string(80, 'W'), std::string(1u << 20, 'W') + "END"}) {
        for (int align : {int(kAlignLeft), int(kAlignCentre), int(kAlignRight), -1}) {
            const bool field = align < 0;  // a field's text, which keeps its end in view
            Engine e;
            Object& label = e.screenRoot().createChild("Name");
            label.setSize(300, 32);
            TextStyle style;
            style.align = field ? kAlignLeft : align;
            auto& text = label.addComponent<TextView>(name, style);
            text.shrinkToFit = !field;
            text.keepEnd = field;
            const Ink ink = inkAround(e, label);
            SCOPED_TRACE(std::to_string(align) + ", " + std::to_string(name.size()) + " bytes");
            EXPECT_GT(ink.inside, 200);
            EXPECT_EQ(ink.outside, 0);
            EXPECT_EQ(text.text, name);  // the label keeps the whole text
        }
    }
}

// A message box being typed in shows the lines that end in the caret, within the box.
TEST(TextTest, AFieldOfWrappedLinesShowsItsLastLinesWithinItsBox) {
    TextStyle style;
    style.wrapWidth = 400;
    std::string message;
    for (int i = 0; i < 40; ++i) message += "word" + std::to_string(i) + " ";
    message += "last|";
    const float box = 3.5f * lineHeight(style);
    const std::string tail = fitTail(style, message, box);
    EXPECT_LE(measureText(style, tail).y, box);
    EXPECT_GT(measureText(style, tail).y, 2 * lineHeight(style));  // no more cut than needed
    ASSERT_EQ(tail.rfind("\u2026word", 0), 0u) << tail;            // from the start of a word
    EXPECT_EQ(message.substr(message.size() - (tail.size() - 3)), tail.substr(3));
    EXPECT_EQ(fitTail(style, "short", box), "short");

    Engine e;
    Object& field = e.screenRoot().createChild("Message");
    field.setSize(420, box);
    auto& text = field.addComponent<TextView>(message, style);
    text.keepEnd = true;
    text.verticalAlign = 0;
    const Ink ink = inkAround(e, field);
    EXPECT_GT(ink.inside, 200);
    EXPECT_EQ(ink.outside, 0);
}

TEST(TextTest, AlignmentAppliesToEachLine) {
    TextStyle style;
    style.size = 24;
    const char* text = "ab\nabcdefghij";
    struct Case {
        int align;
        const char* name;
    };
    for (Case c :
         {Case{kAlignLeft, "left"}, Case{kAlignCentre, "centre"}, Case{kAlignRight, "right"}}) {
        SCOPED_TRACE(c.name);
        style.align = c.align;
        auto img = renderText(style, text);
        ASSERT_TRUE(img);
        const int firstLine = int(lineHeight(style) * kTextRenderScale);
        auto [lo, hi] = inkColumns(*img, 0, firstLine);
        ASSERT_GE(lo, 0);
        const int w = img->width();
        if (c.align == kAlignLeft) {
            EXPECT_LT(lo, w / 10);
        }
        if (c.align == kAlignRight) {
            EXPECT_GT(hi, w - w / 10);
        }
        if (c.align == kAlignCentre) {
            EXPECT_NEAR((lo + hi) / 2.0, w / 2.0, w / 10.0);
        }
    }
}

TEST(TextTest, OutlineAddsADarkRimAndIsCachedSeparately) {
    TextStyle plain;
    TextStyle outlined = plain;
    outlined.outline = true;
    auto a = renderText(plain, "Keys");
    auto b = renderText(outlined, "Keys");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->width(), a->width() + 2 * int(kTextRenderScale));
    int dark = 0;
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x) {
            const Rgba8 p = b->pixel(x, y);
            if (p.a > 128 && p.r < 60) ++dark;
        }
    EXPECT_GT(dark, 50);
    EXPECT_EQ(renderText(plain, "Keys"), a);  // unchanged labels cost nothing per frame
    TextStyle red = plain;
    red.color = Color::rgba8(255, 0, 0);
    EXPECT_NE(renderText(red, "Keys"), a);
}

// Texts that keep changing (counts, status lines, a log) come and go: the cache keeps what the
// screen shows now and lets the rest go, by count and by the bytes of their pictures. A text
// the screen does not show (scrolled out of its window) is not even drawn.
TEST(TextTest, TheCacheKeepsToItsBoundsAndHiddenTextIsNotDrawn) {
    const TextStyle big{.size = 40, .bold = true};
    std::string line;  // a few lines of a long page: a picture of a megabyte or more
    for (int l = 0; l < 5; ++l) line += std::string(40, 'W') + "\n";
    size_t largest = 0;
    std::string last;
    int past = 0;  // renders since the bytes bound was reached
    for (int i = 0; i < 80 && past < 20; ++i) {
        auto img = renderText(big, line + std::to_string(i));
        ASSERT_TRUE(img);
        const TextCacheStats st = textCacheStats();
        EXPECT_LE(st.entries, 512u);
        EXPECT_LE(st.bytes, size_t(24) << 20);
        largest = std::max(largest, st.bytes);
        if (largest > (size_t(20) << 20)) ++past;
        last = line + std::to_string(i);
    }
    EXPECT_GT(largest, size_t(20) << 20);  // the bytes bound, not the count, held them
    // The newest picture is the same one asked for again: kept.
    EXPECT_EQ(renderText(big, last), renderText(big, last));

    Engine e;
    auto canvas = Canvas::createOffscreen(1280, 720);
    Object& window = e.screenRoot().createChild("Window");
    window.setSize(400, 100);
    window.addComponent<Mask>();
    auto& shown = window.createChild("Shown").addComponent<TextView>("shown line", TextStyle{});
    shown.object().setSize(380, 30);
    auto& away = window.createChild("Away").addComponent<TextView>("scrolled away", TextStyle{});
    away.object().setSize(380, 30);
    away.object().setLocalPosition(0, -300);
    const size_t before = textCacheStats().pictures;
    renderEngine(e, *canvas);
    EXPECT_EQ(textCacheStats().pictures, std::min<size_t>(before + 1, 512));
}

// A megabyte of text, of each kind that once cost the most: no picture is larger than the
// canvas, and what a box lays out is no more than it could show: the start, or the end for a
// field.
TEST(TextTest, AMegabyteOfTextDrawsNoMoreThanItsLabelCanShow) {
    struct Case {
        const char* what;
        std::string text;
        float wrap;
    };
    std::string zeroWidth;
    while (zeroWidth.size() < (1u << 20)) zeroWidth += "\u200b";
    std::string words;
    while (words.size() < (1u << 20)) words += "word ";
    const Case cases[] = {
        {"one wide line", std::string(1u << 20, 'W'), 0},
        {"wrapped words", words, 400},
        {"one wrapped word", std::string(1u << 20, 'W'), 400},
        {"characters of no width", zeroWidth, 400},
        {"line breaks", std::string(1u << 20, '\n') + "end", 0},
    };
    const int maxW = int(kCanvasWidth * kTextRenderScale),
              maxH = int(kCanvasHeight * kTextRenderScale);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextStyle style;
        style.wrapWidth = c.wrap;
        if (auto img = renderText(style, c.text)) {
            EXPECT_LE(img->width(), maxW);
            EXPECT_LE(img->height(), maxH);
        }
        const Vec2 size = measureText(style, c.text);
        EXPECT_LE(size.x, kCanvasWidth);
        EXPECT_LE(size.y, kCanvasHeight);
        // A box of a few lines takes a few lines' worth of the text.
        const std::string_view shown = showableText(style, c.text, {400, 100});
        EXPECT_LE(shown.size(), 8 * 801u * 3) << "at most 3 bytes a character, 801 a line";
        EXPECT_EQ(c.text.compare(0, shown.size(), shown), 0);  // a start of it
        const std::string_view end = showableText(style, c.text, {400, 100}, true);
        EXPECT_EQ(c.text.substr(c.text.size() - end.size()), end);
        EXPECT_LE(end.size(), 8 * 801u * 3);
    }
    EXPECT_EQ(firstCharacters("Ärger", 2), "Är");
    EXPECT_EQ(firstCharacters("ab", 5), "ab");
}

TEST(TextTest, MissingFontDrawsNothingAndRecovers) {
    setFontFiles("/nonexistent/font.ttf", "/nonexistent/font-bold.ttf");
    TextStyle style;
    EXPECT_FALSE(renderText(style, "Hello"));
    EXPECT_FALSE(renderText(style, "Hello"));
    EXPECT_EQ(measureText(style, "Hello"), (Vec2{0, 0}));
    setFontFiles("", "");
    EXPECT_TRUE(renderText(style, "Hello"));
    shutdownText();
    EXPECT_TRUE(renderText(style, "Hello"));  // starts again after a shutdown
}

}  // namespace
}  // namespace platform
