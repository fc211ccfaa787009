// Renders the game's cards from a deck document; see deck.h.
#include "asset_gen/deck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

namespace assetgen {

namespace {

// The grid shape every cell size is derived from. Document sizes are doubles, so dividing by these
// keeps fractional cell sizes.
constexpr int kColumns = 13;
constexpr int kRows = 5;

struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};

// Builds the list of choices for the error message, sorted because directory order is unspecified.
// A folder that cannot be opened yields no entries through the error code, so the message says
// none were found.
std::string knownDecks(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".svgz" || entry.path().extension() == ".svg")
            names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    return list.empty() ? "none found in " + folder.string() : list;
}

struct GObjectDeleter {
    void operator()(void* o) const {
        if (o) g_object_unref(o);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

// The document's text, inflated when it is gzipped (.svgz); empty with the reason logged.
std::optional<std::string> readDocument(const std::filesystem::path& file) {
    // Reads through GIO in chunks. An empty optional means a failure that has been logged, whereas
    // an empty file gives an empty string.
    GPtr<GFile> f(g_file_new_for_path(file.c_str()));
    GError* raw = nullptr;
    GPtr<GFileInputStream> in(g_file_read(f.get(), nullptr, &raw));
    std::unique_ptr<GError, ErrorDeleter> error(raw);
    if (!in) {
        logError(file.string() + ": cannot read the deck: " +
                 (error ? error->message : std::string("unknown error")));
        return std::nullopt;
    }
    // Ownership moves to a pointer of the base stream type, so the plain and the inflating stream
    // can share one variable.
    GPtr<GInputStream> stream(G_INPUT_STREAM(in.release()));
    if (file.extension() == ".svgz") {
        GPtr<GZlibDecompressor> gz(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP));
        // The converter stream takes its own references to the file stream and the decompressor,
        // so both outlive the local owners that let go of them here.
        stream.reset(g_converter_input_stream_new(stream.get(), G_CONVERTER(gz.get())));
    }
    std::string text;
    char buf[65536];
    for (;;) {
        // GLib wants the error pointer to be null on entry, so it is cleared before each read.
        raw = nullptr;
        const gssize n = g_input_stream_read(stream.get(), buf, sizeof buf, nullptr, &raw);
        error.reset(raw);
        if (n < 0) {
            logError(file.string() + ": cannot read the deck: " +
                     (error ? error->message : std::string("unknown error")));
            return std::nullopt;
        }
        // Zero marks the end of the stream. Short reads are normal, so only the n bytes received
        // are appended.
        if (n == 0) break;
        text.append(buf, size_t(n));
    }
    return text;
}

// Gives six digits without the hash, since only the digits are overwritten in the document.
// Channels are clamped and rounded: 0.5 becomes 127.5, then 128, written as 80. The buffer needs
// seven characters with the terminator.
std::string hexText(Rgb c) {
    auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char out[8];
    std::snprintf(out, sizeof out, "%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return out;
}

bool isHexDigit(char c) {
    // The cast matters because a negative char is not a valid argument for isxdigit, and the
    // document may hold bytes above 127.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Every colour written as a style declaration ("fill:#rrggbb", "stroke:#rrggbb"): the decks of
// the package give the suit symbols and indices their colour this way, and the court figures'
// artwork its colours as attributes. Calls at(position of the six digits, lower-case digits).
template <typename F>
void forEachStyleColour(const std::string& text, F&& at) {
    // Makes one full pass per key, so calls come in document order only within fill and then
    // within stroke. The callback may change the text as long as its length stays the same,
    // because the search goes on from positions already found.
    for (std::string_view key : {"fill:#", "stroke:#"}) {
        for (size_t i = text.find(key); i != std::string::npos; i = text.find(key, i + 1)) {
            const size_t digits = i + key.size();
            // Later matches lie even closer to the end, so none of them could fit six digits
            // either.
            if (digits + 6 > text.size()) break;
            std::string d = text.substr(digits, 6);
            if (!std::all_of(d.begin(), d.end(), isHexDigit)) continue;
            // A seventh hex digit means a longer form such as fill:#11223344, whose first six
            // digits must not be taken for a whole colour.
            if (digits + 6 < text.size() && isHexDigit(text[digits + 6])) continue;
            for (auto& c : d) c = char(std::tolower(static_cast<unsigned char>(c)));
            at(digits, d);
        }
    }
}

Rgb rgbOf(const std::string& digits) {
    return hex(std::uint32_t(std::stoul(digits, nullptr, 16)));
}

// The squared distance is enough, since results are only compared with one another.
double distance(Rgb a, Rgb b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

}  // namespace

std::optional<GridCell> cellOf(char suit, int rank) {
    // The deck's rows run clubs, diamonds, hearts, spades; our suits K, F, L, S map onto them.
    constexpr std::string_view kRows = "KFLS";
    // Inside this function kRows is the suit string, not the row count above. The position found
    // is the row: L is at index 2.
    const size_t row = kRows.find(suit);
    if (suit == '\0' || row == std::string_view::npos) return std::nullopt;
    if (rank < kLowestRank || rank > kHighRank) return std::nullopt;
    // The ace is the highest rank but sits in the first column; the others shift by one, so 2 goes
    // to column 1 and 13 to column 12.
    return GridCell{int(row), rank == kHighRank ? 0 : rank - 1};
}

std::string cardName(char suit, int rank) {
    return std::string(1, suit) + "_" + std::to_string(rank);
}

std::optional<Deck> Deck::open(const std::filesystem::path& folder, const std::string& name,
                               const SuitInks* inks) {
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name == "." || name == "..") {
        logError("deck '" + name + "': not a deck name (a file stem in " + folder.string() + ")");
        return std::nullopt;
    }
    std::filesystem::path file = folder / (name + ".svgz");
    // The compressed file wins when both exist.
    if (!std::filesystem::exists(file)) file = folder / (name + ".svg");
    if (!std::filesystem::exists(file)) {
        logError("deck '" + name + "': no file " + (folder / (name + ".svgz")).string() +
                 " (available: " + knownDecks(folder) + ")");
        return std::nullopt;
    }
    GError* raw = nullptr;
    SvgPtr svg(rsvg_handle_new_from_file(file.c_str(), &raw));
    std::unique_ptr<GError, ErrorDeleter> error(raw);
    if (!svg) {
        logError(file.string() + ": cannot read the deck: " +
                 (error ? error->message : std::string("unknown error")));
        return std::nullopt;
    }
    double width = 0, height = 0;
    // A document without a size that resolves to pixels falls back to its viewBox. Only
    // proportions matter later, because every render scales from these numbers.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(svg.get(), &width, &height)) {
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength w{}, h{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(svg.get(), &hasWidth, &w, &hasHeight, &h, &hasViewBox,
                                             &viewBox);
        if (hasViewBox) {
            width = viewBox.width;
            height = viewBox.height;
        }
    }
    const double cellAspect = (width / kColumns) / (height / kRows);
    // Written as a negation so that NaN is refused as well as zero. The aspect test catches
    // documents of another layout: 2600x1600 gives cells of 200x320 and 0.625, while a square
    // document gives 0.385 and is refused.
    if (!(width > 0 && height > 0) || cellAspect < 0.45 || cellAspect > 0.9) {
        logError(file.string() + ": not a 13x5 card grid (document size " + std::to_string(width) +
                 "x" + std::to_string(height) + ")");
        return std::nullopt;
    }
    Deck deck(name, std::move(svg), width, height);
    if (!inks) return deck;

    // Each suit's own colour is the style colour nearest to the ink its 6 prints in.
    auto text = readDocument(file);
    if (!text) return std::nullopt;
    // Keyed by the lower-case digits, so each colour is held once however often or in whichever
    // case it is written. The map's keys stay in place, which lets nearest point at one.
    std::map<std::string, Rgb> styleColours;
    forEachStyleColour(*text,
                       [&](size_t, const std::string& d) { styleColours.emplace(d, rgbOf(d)); });
    std::map<std::string, Rgb> replace;
    constexpr char kRowSuits[] = {'K', 'F', 'L', 'S'};  // clubs, diamonds, hearts, spades
    for (size_t row = 0; row < 4; ++row) {
        // Measured on the deck as loaded, before any colour is swapped.
        const auto ink = deck.pipInk(kRowSuits[row]);
        const std::string* nearest = nullptr;
        for (const auto& [digits, rgb] : styleColours) {
            if (ink && (!nearest || distance(rgb, *ink) < distance(styleColours[*nearest], *ink)))
                nearest = &digits;
        }
        // Fails when a suit has no measurable ink or no style colour exists, and also when two
        // suits share a colour: if L and F both print in one red, that red cannot become two
        // different inks.
        if (!nearest || replace.count(*nearest)) {
            logError(file.string() +
                     ": cannot tell the suits' own colours apart, so they cannot be "
                     "replaced");
            return std::nullopt;
        }
        replace.emplace(*nearest, (*inks)[row]);
    }
    // Six digits replace six, so the positions of the running scan stay valid. Each position is
    // visited once, so a new ink that equals another suit's old colour is not replaced again.
    forEachStyleColour(*text, [&](size_t at, const std::string& d) {
        if (auto it = replace.find(d); it != replace.end())
            text->replace(at, 6, hexText(it->second));
    });
    raw = nullptr;
    SvgPtr recoloured(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text->data()),
                                                gsize(text->size()), &raw));
    error.reset(raw);
    if (!recoloured) {
        logError(file.string() + ": cannot read the recoloured deck: " +
                 (error ? error->message : std::string("unknown error")));
        return std::nullopt;
    }
    // The measured size is reused because changing colours leaves the geometry alone.
    return Deck(name, std::move(recoloured), width, height);
}

// Averages the pixels of the rendered 6, each weighted by how far it is from white, so solid ink
// counts more than pale edges.
std::optional<Rgb> Deck::pipInk(char suit) const {
    const auto cell = cellOf(suit, 6);
    if (!cell) return std::nullopt;
    const Canvas six = renderAtHeight(*cell, 160);
    // Cairo requires a flush before its pixels are read directly.
    cairo_surface_flush(six.surface());
    const unsigned char* data = cairo_image_surface_get_data(six.surface());
    const int stride = cairo_image_surface_get_stride(six.surface());
    // Only the pip area: away from the border and the corner indices.
    double r = 0, g = 0, b = 0, weight = 0;
    // At a height of 160 this covers rows 32 to 127, and across it covers the middle half of the
    // card.
    for (int y = six.height() / 5; y < six.height() * 4 / 5; ++y) {
        for (int x = six.width() / 4; x < six.width() * 3 / 4; ++x) {
            // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels.
            const auto* p = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
            const double a = (*p >> 24) / 255.0;
            // Channels are premultiplied by alpha, so only practically opaque pixels can be read
            // as plain colours.
            if (a < 0.99) continue;
            const double pr = ((*p >> 16) & 0xff) / 255.0, pg = ((*p >> 8) & 0xff) / 255.0,
                         pb = (*p & 0xff) / 255.0;
            const double ink = 1.0 - std::min({pr, pg, pb});  // distance from white paper
            if (ink < 0.35) continue;
            r += pr * ink;
            g += pg * ink;
            b += pb * ink;
            weight += ink;
        }
    }
    if (weight <= 0) return std::nullopt;
    return Rgb{r / weight, g / weight, b / weight};
}

// Places the whole document so that the wanted cell lands at x, y, and clips away the rest. For
// the back, row 4 and column 2, the document's origin lies two cells left of x and four above y.
void Deck::draw(cairo_t* cr, GridCell cell, double scale, double x, double y, double w,
                double h) const {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    const double cellW = width_ / kColumns * scale;
    const double cellH = height_ / kRows * scale;
    const RsvgRectangle viewport{x - cell.column * cellW, y - cell.row * cellH, width_ * scale,
                                 height_ * scale};
    GError* raw = nullptr;
    rsvg_handle_render_document(svg_.get(), cr, &viewport, &raw);
    std::unique_ptr<GError, ErrorDeleter> error(raw);
    if (error) logError("deck '" + name_ + "': rendering failed: " + error->message);
    cairo_restore(cr);
}

Canvas Deck::render(GridCell cell) const {
    const double cellW = width_ / kColumns;
    const double cellH = height_ / kRows;
    // The smaller ratio lets the whole cell fit. A 200x320 cell has ratios 1.1 and 1, so it stays
    // 200 wide and gets a margin of 10 on each side.
    const double scale = std::min(kCardWidth / cellW, kCardHeight / cellH);
    const double w = cellW * scale;
    const double h = cellH * scale;
    // A whole-pixel origin keeps the card's left and top edges crisp.
    const double x = std::round((kCardWidth - w) / 2);
    const double y = std::round((kCardHeight - h) / 2);
    Canvas canvas(kCardWidth, kCardHeight);
    draw(canvas.cr(), cell, scale, x, y, w, h);
    return canvas;
}

Canvas Deck::renderAtHeight(GridCell cell, int height) const {
    const double cellW = width_ / kColumns;
    const double cellH = height_ / kRows;
    const double scale = height / cellH;
    // Rounded up so that a fractional last column is not cut off: a 225x320 cell at height 232 is
    // 163.125 wide and gets 164 pixels.
    const int width = static_cast<int>(std::ceil(cellW * scale));
    Canvas canvas(width, height);
    draw(canvas.cr(), cell, scale, 0, 0, cellW * scale, height);
    return canvas;
}

}  // namespace assetgen
