// Text to pictures: DejaVu Sans regular and bold found through fontconfig, drawn with SDL2_ttf.
// Pictures come out at kTextRenderScale times their logical size so they stay crisp when the
// window is larger than the canvas; draw them into the rectangle measureText() gives.
// Whatever the text, its picture is never larger than the canvas, and no more of it is read than
// the canvas could show: a line wider than the canvas is cut at a whole character, lines below
// its bottom are left out. A label cuts its text to what its own box can show first
// (showableText), so a name of a megabyte costs what a name of a line does.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/media/image.h"

namespace platform {

inline constexpr float kTextRenderScale = 2.0f;

enum TextAlign : int { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

struct TextStyle {
    int size = 20;  // logical pixels
    bool bold = false;
    Color color = Color::white();
    float wrapWidth = 0;     // logical pixels; 0 = one line per '\n'
    int align = kAlignLeft;  // TextAlign, applied to every line
    bool outline = false;    // 1 logical px outline, for text on felt
    Color outlineColor = {0, 0, 0, 0.85f};
    bool operator==(const TextStyle&) const = default;
};

// The picture of the text (cached; the same style and text give the same Image), or null when
// the text is empty or no font can be opened (that is reported once).
std::shared_ptr<Image> renderText(const TextStyle& style, std::string_view utf8);
// Size in logical pixels of what renderText draws (line breaks and wrapping included).
Vec2 measureText(const TextStyle& style, std::string_view utf8);
float lineHeight(const TextStyle& style);  // logical pixels from one line to the next
// Whether the font (regular or bold) draws the character itself rather than a box.
bool fontHasGlyph(char32_t c, bool bold);
// The line as it fits `width`: itself when it does, else its longest start (whole characters)
// followed by an ellipsis, or with keepEnd an ellipsis followed by its longest end; just the
// ellipsis when not even one character fits beside it.
std::string fitLine(const TextStyle& style, std::string_view utf8, float width,
                    bool keepEnd = false);
// Wrapped text (style.wrapWidth) as it fits `height`: itself when it does, else an ellipsis
// followed by its longest end that starts a word (a character when no word start fits).
std::string fitTail(const TextStyle& style, std::string_view utf8, float height);

// What the cache of measured and rendered texts holds now.
struct TextCacheStats {
    size_t entries = 0;   // texts
    size_t pictures = 0;  // of them rendered
    size_t bytes = 0;     // of their pictures
};
TextCacheStats textCacheStats();
// As much of utf8 as a box of `box` logical pixels could show in this style, at most: one
// character per render pixel of the box's width on each line (no character that shows is
// narrower), on as many lines as fit its height and two more (for text that runs a little over
// its box). A line ends at '\n', or, with wrapping, once it holds a width's worth of characters;
// without wrapping the rest of a line that is too long is cut, and everything after it. The end
// is kept instead of the start with keepEnd. Reads no further than that, however long utf8 is.
std::string_view showableText(const TextStyle& style, std::string_view utf8, Vec2 box,
                              bool keepEnd = false);
// The first `characters` characters (UTF-8 code points) of utf8, whole; all of it when shorter.
std::string_view firstCharacters(std::string_view utf8, std::size_t characters);

// Use these font files instead of asking fontconfig (empty = ask fontconfig). Clears caches.
void setFontFiles(const std::string& regular, const std::string& bold);
// Closes fonts, empties caches and releases fontconfig; call once at exit.
void shutdownText();

}  // namespace platform
