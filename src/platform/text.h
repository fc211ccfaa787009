// Text to pictures: DejaVu Sans regular and bold found through fontconfig, drawn with SDL2_ttf.
// Pictures come out at kTextRenderScale times their logical size so they stay crisp when the
// window is larger than the canvas; draw them into the rectangle measureText() gives.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/image.h"
#include "platform/math.h"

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

// Use these font files instead of asking fontconfig (empty = ask fontconfig). Clears caches.
void setFontFiles(const std::string& regular, const std::string& bold);
// Closes fonts, empties caches and releases fontconfig; call once at exit.
void shutdownText();

}  // namespace platform
