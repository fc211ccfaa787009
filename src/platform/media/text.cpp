// Fonts through fontconfig and SDL2_ttf, our own line breaking (so each line can be aligned),
// compositing of the lines into one straight-alpha picture, and an LRU cache of the results.
// Main thread only, like the rest of the drawing code.
#include "platform/media/text.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/utf8.h"
#include "platform/media/sdl_handles.h"

#include "platform/core/log.h"

namespace platform {

namespace {

void warn(std::string_view message) {
    logWarn("text: {}", message);
}

// The cache holds at most this many texts and this many bytes of pictures and texts: one
// picture may take the whole canvas, and many such must not add up. Texts that change (key
// counts, the table's status line, the log) would otherwise fill the entries with pictures of
// texts long gone, twice over in a window whose textures live in memory too. 24 MiB is several
// times what any one screen shows at once, so a screen's texts are not drawn anew every frame.
constexpr size_t kCacheEntries = 512;
constexpr size_t kCacheBytes = 24u << 20;

struct Layout {
    std::vector<std::string> lines;
    std::vector<int> widths;  // render pixels, outline included
    int width = 0, height = 0;
    int lineSkip = 0;
};

struct CacheEntry {
    std::string key;
    std::optional<Vec2> size;
    std::shared_ptr<Image> image;
    bool rendered = false;
    size_t bytes() const {
        return key.size() + (image ? size_t(image->width()) * size_t(image->height()) * 4 : 0);
    }
};

class TextSystem {
  public:
    static TextSystem& get() {
        static TextSystem system;
        return system;
    }

    void setFiles(const std::string& regular, const std::string& bold) {
        reset();
        overrideRegular_ = regular;
        overrideBold_ = bold;
    }

    void shutdown() {
        reset();
        overrideRegular_.clear();
        overrideBold_.clear();
        if (ttfStarted_) TTF_Quit();
        ttfStarted_ = false;
        if (fcStarted_) FcFini();
        fcStarted_ = false;
    }

    CacheEntry& entry(const TextStyle& style, std::string_view text) {
        std::string key = keyOf(style, text);
        if (auto it = index_.find(key); it != index_.end()) {
            lru_.splice(lru_.begin(), lru_, it->second);
            return *it->second;
        }
        lru_.push_front(CacheEntry{key, std::nullopt, nullptr, false});
        index_.emplace(std::move(key), lru_.begin());
        bytes_ += lru_.front().bytes();
        trim();
        return lru_.front();
    }

    TextCacheStats stats() const {
        TextCacheStats st;
        st.entries = lru_.size();
        st.bytes = bytes_;
        for (const CacheEntry& e : lru_) st.pictures += e.image ? 1 : 0;
        return st;
    }

    // After the front entry's picture was made: what it holds now counts against the budget.
    void pictureAdded(const CacheEntry& e) {
        bytes_ += e.bytes() - e.key.size();
        trim();
    }

    TTF_Font* font(bool bold, int px, int outline) {
        const std::string path = fontFile(bold);
        if (path.empty()) return nullptr;
        auto key = std::make_tuple(path, px, outline);
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
        if (!startTtf()) return nullptr;
        FontPtr f(TTF_OpenFont(path.c_str(), px));
        if (!f) {
            if (reported_.insert(path).second)
                warn(path + ": cannot open font (" + TTF_GetError() + "); text is not drawn");
            return nullptr;
        }
        TTF_SetFontHinting(f.get(), TTF_HINTING_LIGHT);
        if (outline > 0) TTF_SetFontOutline(f.get(), outline);
        return fonts_.emplace(key, std::move(f)).first->second.get();
    }

  private:
    TextSystem() = default;

    // Drops the least recently used entries beyond the budget; never the newest one.
    void trim() {
        while (lru_.size() > 1 && (lru_.size() > kCacheEntries || bytes_ > kCacheBytes)) {
            bytes_ -= lru_.back().bytes();
            index_.erase(lru_.back().key);
            lru_.pop_back();
        }
    }
    ~TextSystem() = default;  // shutdownText() releases libraries; static teardown only frees

    void reset() {
        index_.clear();
        lru_.clear();
        bytes_ = 0;
        fonts_.clear();
        fileRegular_.reset();
        fileBold_.reset();
        reported_.clear();
    }

    bool startTtf() {
        if (ttfStarted_) return true;
        if (TTF_Init() != 0) {
            if (reported_.insert("ttf").second)
                warn(std::string("cannot start the font renderer: ") + TTF_GetError());
            return false;
        }
        ttfStarted_ = true;
        return true;
    }

    std::string fontFile(bool bold) {
        const std::string& chosen = bold ? overrideBold_ : overrideRegular_;
        if (!chosen.empty()) return chosen;
        std::optional<std::string>& cached = bold ? fileBold_ : fileRegular_;
        if (!cached) cached = findWithFontconfig(bold ? "DejaVu Sans:bold" : "DejaVu Sans");
        return *cached;
    }

    std::string findWithFontconfig(const char* name) {
        if (!fcStarted_) {
            if (!FcInit()) {
                warn("cannot start fontconfig; text is not drawn");
                return {};
            }
            fcStarted_ = true;
        }
        std::string file;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
        if (pattern) {
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
                FcChar8* path = nullptr;
                if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                    file = reinterpret_cast<const char*>(path);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        if (file.empty()) warn(std::string("no font found for '") + name + "'; text is not drawn");
        return file;
    }

    static std::string keyOf(const TextStyle& s, std::string_view text) {
        std::string key;
        key.reserve(48 + text.size());
        auto num = [&](long v) {
            key += std::to_string(v);
            key += ',';
        };
        auto colour = [&](Color c) {
            for (float v : {c.r, c.g, c.b, c.a}) num(std::lround(std::clamp(v, 0.f, 1.f) * 255));
        };
        num(s.size);
        num(s.bold);
        colour(s.color);
        num(std::lround(s.wrapWidth * 16));
        num(s.align);
        num(s.outline);
        if (s.outline) colour(s.outlineColor);
        key += '|';
        key.append(text);
        return key;
    }

    std::list<CacheEntry> lru_;
    size_t bytes_ = 0;  // of every entry in lru_
    std::unordered_map<std::string, std::list<CacheEntry>::iterator> index_;
    std::map<std::tuple<std::string, int, int>, FontPtr> fonts_;
    std::optional<std::string> fileRegular_, fileBold_;
    std::string overrideRegular_, overrideBold_;
    std::set<std::string> reported_;  // failures already logged
    bool ttfStarted_ = false;
    bool fcStarted_ = false;
};

// Sizes beyond half the canvas's height are drawn at that size: no label is taller.
int renderPx(const TextStyle& s) {
    return int(std::lround(std::clamp(s.size, 1, int(kCanvasHeight / 2)) * kTextRenderScale));
}
int outlinePx(const TextStyle& s) {
    return s.outline ? int(std::lround(kTextRenderScale)) : 0;
}

int textWidth(TTF_Font* f, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

// The most characters of `word` from byte `from` that still fit on `line` (maxW render pixels,
// at most maxChars characters in all): at least one when the line is empty. The width grows with
// every character taken, so a search finds it in a few measurements of a line's length each.
size_t piecesThatFit(TTF_Font* f, const std::string& line, size_t lineChars,
                     const std::string& word, size_t from, int maxW, size_t maxChars,
                     std::vector<size_t>& ends) {
    ends.clear();
    for (size_t i = from; i < word.size() && lineChars + ends.size() < maxChars;) {
        i = base::nextCharacter(word, i);
        ends.push_back(i);
    }
    size_t lo = 0, hi = ends.size();  // lo fits (or is 0); more than hi never tried
    while (lo < hi) {
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (textWidth(f, line + word.substr(from, ends[mid - 1] - from)) <= maxW)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo == 0 && line.empty() && !ends.empty()) lo = 1;
    return lo == 0 ? from : ends[lo - 1];
}

size_t characterCount(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i = base::nextCharacter(s, i)) ++n;
    return n;
}

// Greedy word wrap; a word wider than the line is broken between characters. No line holds
// more than maxW characters (none that shows is narrower than a pixel), and wrapping stops once
// `out` holds maxLines lines: nothing below them could be seen.
void wrapParagraph(TTF_Font* f, const std::string& para, int maxW, size_t maxLines,
                   std::vector<std::string>& out) {
    if (out.size() >= maxLines) return;
    if (maxW <= 0 || textWidth(f, para) <= maxW) {
        out.push_back(para);
        return;
    }
    const size_t maxChars = size_t(maxW);
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i <= para.size(); ++i)
        if (i == para.size() || para[i] == ' ') {
            words.push_back(para.substr(start, i - start));
            start = i + 1;
        }
    std::string line;
    size_t lineChars = 0;
    std::vector<size_t> ends;
    auto endLine = [&] {  // true once no further line could be seen
        out.push_back(std::move(line));
        line.clear();
        lineChars = 0;
        return out.size() >= maxLines;
    };
    for (const std::string& word : words) {
        const size_t wordChars = characterCount(word);
        const size_t candidateChars = line.empty() ? wordChars : lineChars + 1 + wordChars;
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (candidateChars <= maxChars && textWidth(f, candidate) <= maxW) {
            line = candidate;
            lineChars = candidateChars;
            continue;
        }
        if (!line.empty() && endLine()) return;
        if (wordChars <= maxChars && textWidth(f, word) <= maxW) {
            line = word;
            lineChars = wordChars;
            continue;
        }
        for (size_t i = 0; i < word.size();) {
            const size_t next = piecesThatFit(f, line, lineChars, word, i, maxW, maxChars, ends);
            if (next == i) {  // nothing more fits beside what the line holds
                if (endLine()) return;
                continue;
            }
            for (size_t k = i; k < next; k = base::nextCharacter(word, k)) ++lineChars;
            line.append(word, i, next - i);
            i = next;
        }
    }
    out.push_back(line);
}

// The longest start of `line`, in whole characters, no wider than maxW.
std::string widestStart(TTF_Font* f, const std::string& line, int maxW) {
    std::vector<size_t> ends;
    for (size_t i = 0; i < line.size();) ends.push_back(i = base::nextCharacter(line, i));
    size_t lo = 0, hi = ends.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (textWidth(f, line.substr(0, ends[mid - 1])) <= maxW)
            lo = mid;
        else
            hi = mid - 1;
    }
    return line.substr(0, lo ? ends[lo - 1] : 0);
}

// Lines, their widths and the picture's size; never more than the canvas holds (render pixels):
// lines past its bottom are dropped, a line wider than it is cut.
std::optional<Layout> layout(const TextStyle& style, std::string_view utf8) {
    TTF_Font* f = TextSystem::get().font(style.bold, renderPx(style), 0);
    if (!f) return std::nullopt;
    const int o = outlinePx(style);
    Layout l;
    l.lineSkip = std::max(1, TTF_FontLineSkip(f));
    const int fontHeight = TTF_FontHeight(f) + 2 * o;
    const int maxWidth = int(kCanvasWidth * kTextRenderScale) - 2 * o;
    const int maxHeight = int(kCanvasHeight * kTextRenderScale);
    const size_t maxLines = 1 + size_t(std::max(0, maxHeight - fontHeight) / l.lineSkip);
    const float wrap = std::isfinite(style.wrapWidth) ? std::min(style.wrapWidth, kCanvasWidth) : 0;
    const int maxW = wrap > 0 ? int(wrap * kTextRenderScale) - 2 * o : 0;
    size_t start = 0;
    const std::string text(utf8);
    for (size_t i = 0; i <= text.size() && l.lines.size() < maxLines; ++i)
        if (i == text.size() || text[i] == '\n') {
            wrapParagraph(f, text.substr(start, i - start), std::max(maxW, maxW > 0 ? 1 : 0),
                          maxLines, l.lines);
            start = i + 1;
        }
    for (std::string& line : l.lines) {
        int w = textWidth(f, line);
        if (w > maxWidth) {
            line = widestStart(f, line, maxWidth);
            w = textWidth(f, line);
        }
        l.widths.push_back(w + 2 * o);
        l.width = std::max(l.width, l.widths.back());
    }
    l.height = int(l.lines.size() - 1) * l.lineSkip + fontHeight;
    return l;
}

// Straight-alpha "over" of a coverage mask (the alpha of a rendered line) in one colour.
void compositeLine(Image& dst, const SDL_Surface& line, int ox, int oy, Color color) {
    SurfacePtr converted(
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(&line), SDL_PIXELFORMAT_ABGR8888, 0));
    if (!converted) return;
    const float cr = std::clamp(color.r, 0.f, 1.f), cg = std::clamp(color.g, 0.f, 1.f),
                cb = std::clamp(color.b, 0.f, 1.f), ca = std::clamp(color.a, 0.f, 1.f);
    for (int y = 0; y < converted->h; ++y) {
        const int dy = oy + y;
        if (dy < 0 || dy >= dst.height()) continue;
        const uint8_t* src =
            static_cast<const uint8_t*>(converted->pixels) + std::ptrdiff_t(y) * converted->pitch;
        uint8_t* row = dst.row(dy);
        for (int x = 0; x < converted->w; ++x) {
            const int dx = ox + x;
            if (dx < 0 || dx >= dst.width()) continue;
            const float sa = src[x * 4 + 3] / 255.f * ca;
            if (sa <= 0) continue;
            uint8_t* d = row + dx * 4;
            const float da = d[3] / 255.f;
            const float oa = sa + da * (1 - sa);
            const float keep = da * (1 - sa);
            const float rgb[3] = {cr, cg, cb};
            for (int k = 0; k < 3; ++k)
                d[k] = uint8_t(std::lround((rgb[k] * sa + d[k] / 255.f * keep) / oa * 255));
            d[3] = uint8_t(std::lround(oa * 255));
        }
    }
}

std::shared_ptr<Image> draw(const TextStyle& style, const Layout& l) {
    TTF_Font* f = TextSystem::get().font(style.bold, renderPx(style), 0);
    const int o = outlinePx(style);
    TTF_Font* of = o > 0 ? TextSystem::get().font(style.bold, renderPx(style), o) : nullptr;
    if (!f || l.width <= 0) return nullptr;
    auto image = Image::create(l.width, l.height);
    if (!image) return nullptr;
    const SDL_Color white{255, 255, 255, 255};
    for (size_t i = 0; i < l.lines.size(); ++i) {
        if (l.lines[i].empty()) continue;
        int x = 0;
        if (style.align == kAlignCentre) x = (l.width - l.widths[i]) / 2;
        if (style.align == kAlignRight) x = l.width - l.widths[i];
        const int y = int(i) * l.lineSkip;
        if (of) {
            SurfacePtr edge(TTF_RenderUTF8_Blended(of, l.lines[i].c_str(), white));
            if (edge) compositeLine(*image, *edge, x, y, style.outlineColor);
        }
        SurfacePtr glyphs(TTF_RenderUTF8_Blended(f, l.lines[i].c_str(), white));
        if (!glyphs) {
            warn(std::string("cannot draw text: ") + TTF_GetError());
            continue;
        }
        compositeLine(*image, *glyphs, x + o, y + o, style.color);
    }
    image->markModified();
    return image;
}

}  // namespace

namespace {

constexpr Vec2 kCanvasBox{kCanvasWidth, kCanvasHeight};

}  // namespace

std::string_view firstCharacters(std::string_view utf8, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if (base::isCharacterStart(utf8[i]) && seen++ == characters) return utf8.substr(0, i);
    return utf8;
}

std::string_view showableText(const TextStyle& style, std::string_view utf8, Vec2 box,
                              bool keepEnd) {
    auto sane = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1e6f) : 0.f; };
    const bool wraps = style.wrapWidth > 0;
    const float width = std::max(sane(box.x), wraps ? sane(style.wrapWidth) : 0.f);
    const size_t perLine = size_t(width * kTextRenderScale) + 1;
    size_t linesLeft = size_t(sane(box.y) / std::max(1.f, lineHeight(style))) + 3;
    size_t inLine = 0;
    // A character (at byte i) that starts a new line, whether or not the text may go on.
    auto anotherLine = [&] { return --linesLeft > 0; };
    if (!keepEnd) {
        for (size_t i = 0; i < utf8.size(); ++i) {
            if (utf8[i] == '\n') {
                if (!anotherLine()) return utf8.substr(0, i);
                inLine = 0;
            } else if (base::isCharacterStart(utf8[i]) && ++inLine > perLine) {
                if (!wraps || !anotherLine()) return utf8.substr(0, i);
                inLine = 1;
            }
        }
        return utf8;
    }
    size_t kept = utf8.size();  // where the last character seen (reading backwards) starts
    for (size_t i = utf8.size(); i-- > 0;) {
        if (utf8[i] == '\n') {
            if (!anotherLine()) return utf8.substr(i + 1);
            inLine = 0;
        } else if (base::isCharacterStart(utf8[i])) {
            if (++inLine > perLine) {
                if (!wraps || !anotherLine()) return utf8.substr(kept);
                inLine = 1;
            }
            kept = i;
        }
    }
    return utf8;
}

std::shared_ptr<Image> renderText(const TextStyle& style, std::string_view utf8) {
    utf8 = showableText(style, utf8, kCanvasBox);
    if (utf8.empty()) return nullptr;
    CacheEntry& e = TextSystem::get().entry(style, utf8);
    if (e.rendered) return e.image;
    auto l = layout(style, utf8);
    if (!l) return nullptr;  // no font: try again next time, the failure is logged once
    e.size = Vec2{l->width / kTextRenderScale, l->height / kTextRenderScale};
    e.image = draw(style, *l);
    e.rendered = true;
    std::shared_ptr<Image> image = e.image;  // e may be dropped to keep the cache's budget
    TextSystem::get().pictureAdded(e);
    return image;
}

TextCacheStats textCacheStats() {
    return TextSystem::get().stats();
}

Vec2 measureText(const TextStyle& style, std::string_view utf8) {
    utf8 = showableText(style, utf8, kCanvasBox);
    if (utf8.empty()) return {0, 0};
    CacheEntry& e = TextSystem::get().entry(style, utf8);
    if (!e.size) {
        auto l = layout(style, utf8);
        if (!l) return {0, 0};
        e.size = Vec2{l->width / kTextRenderScale, l->height / kTextRenderScale};
    }
    return *e.size;
}

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// The most pieces, 0 to n, that fit, for a test that holds up to some count and fails beyond.
template <class Fits>
size_t mostThatFit(size_t n, Fits fits) {
    size_t lo = 0, hi = n + 1;  // fits(lo) holds or lo == 0; fits(hi) fails or hi == n + 1
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

std::string fitLine(const TextStyle& style, std::string_view utf8, float width, bool keepEnd) {
    utf8 = showableText(style, utf8, kCanvasBox, keepEnd);
    if (measureText(style, utf8).x <= width) return std::string(utf8);
    // Where each character starts; the answer keeps as many whole characters as fit.
    std::vector<size_t> starts;
    for (size_t i = 0; i < utf8.size(); ++i)
        if (base::isCharacterStart(utf8[i])) starts.push_back(i);
    const size_t n = starts.size();
    auto keeping = [&](size_t chars) {
        if (keepEnd)
            return std::string(kEllipsis) += utf8.substr(chars ? starts[n - chars] : utf8.size());
        return std::string(utf8.substr(0, chars < n ? starts[chars] : utf8.size())) += kEllipsis;
    };
    return keeping(
        mostThatFit(n, [&](size_t k) { return measureText(style, keeping(k)).x <= width; }));
}

std::string fitTail(const TextStyle& style, std::string_view utf8, float height) {
    utf8 = showableText(style, utf8, kCanvasBox, true);
    if (measureText(style, utf8).y <= height) return std::string(utf8);
    // Where the end may start: after a blank, so the lines shown break as they would in full;
    // at any character when the text has no blank to start from.
    std::vector<size_t> starts;
    for (size_t i = 1; i < utf8.size(); ++i)
        if ((utf8[i - 1] == ' ' || utf8[i - 1] == '\n') && utf8[i] != ' ') starts.push_back(i);
    if (starts.empty())
        for (size_t i = 1; i < utf8.size(); ++i)
            if (base::isCharacterStart(utf8[i])) starts.push_back(i);
    const size_t n = starts.size();
    auto keeping = [&](size_t pieces) {  // the last pieces, each from one start to the next
        return std::string(kEllipsis) += utf8.substr(pieces ? starts[n - pieces] : utf8.size());
    };
    return keeping(
        mostThatFit(n, [&](size_t k) { return measureText(style, keeping(k)).y <= height; }));
}

bool fontHasGlyph(char32_t c, bool bold) {
    TTF_Font* f = TextSystem::get().font(bold, 20, 0);
    return f && TTF_GlyphIsProvided32(f, Uint32(c)) != 0;
}

float lineHeight(const TextStyle& style) {
    TTF_Font* f = TextSystem::get().font(style.bold, renderPx(style), 0);
    return f ? TTF_FontLineSkip(f) / kTextRenderScale : float(style.size);
}

void setFontFiles(const std::string& regular, const std::string& bold) {
    TextSystem::get().setFiles(regular, bold);
}

void shutdownText() {
    TextSystem::get().shutdown();
}

}  // namespace platform
