// Renders the game's cards from a deck document; see deck.h.
#include "asset_gen/deck.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace assetgen {

namespace {

// Loads an SVG deck and cuts single cards out of it by drawing the whole document shifted and
// clipped to one cell. Deck::open checks the name, loads the file and accepts it only if its
// proportions suit the grid, so the render methods can divide by its size unchecked. They choose a
// scale, make a canvas and leave the drawing to draw; cellOf supplies the cell.
constexpr int kColumns = 13;
constexpr int kRows = 5;

struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};

// Sorted names for the error message in open. A folder that cannot be opened sets ec instead of
// throwing and leaves the loop empty, hence the "none found" text.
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

}  // namespace

std::optional<GridCell> cellOf(char suit, int rank) {
    // The deck's rows run clubs, diamonds, hearts, spades; our suits K, F, L, S map onto them.
    constexpr std::string_view kRows = "KFLS";
    const size_t row = kRows.find(suit);
    if (suit == '\0' || row == std::string_view::npos) return std::nullopt;
    if (rank < kLowRank || rank > kHighRank) return std::nullopt;
    // The ace wraps to column 0 and the others sit one left of their rank: 'L' with 12 gives row
    // 2, column 11.
    return GridCell{int(row), rank == kHighRank ? 0 : rank - 1};
}

std::string cardName(char suit, int rank) {
    return std::string(1, suit) + "_" + std::to_string(rank);
}

std::optional<Deck> Deck::open(const std::filesystem::path& folder, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name == "." || name == "..") {
        logError("deck '" + name + "': not a deck name (a file stem in " + folder.string() + ")");
        return std::nullopt;
    }
    std::filesystem::path file = folder / (name + ".svgz");
    if (!std::filesystem::exists(file)) file = folder / (name + ".svg");
    if (!std::filesystem::exists(file)) {
        logError("deck '" + name + "': no file " + (folder / (name + ".svgz")).string() +
                 " (available: " + knownDecks(folder) + ")");
        return std::nullopt;
    }
    GError* raw = nullptr;
    SvgPtr svg(rsvg_handle_new_from_file(file.c_str(), &raw));
    // Takes ownership at once, so each return below frees the error; a null pointer is not passed
    // to the deleter.
    std::unique_ptr<GError, ErrorDeleter> error(raw);
    if (!svg) {
        logError(file.string() + ": cannot read the deck: " +
                 (error ? error->message : std::string("unknown error")));
        return std::nullopt;
    }
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(svg.get(), &width, &height)) {
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength w{}, h{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(svg.get(), &hasWidth, &w, &hasHeight, &h, &hasViewBox,
                                             &viewBox);
        // Without a usable pixel size the viewBox supplies one; with neither, both stay 0 and the
        // check below refuses the file.
        if (hasViewBox) {
            width = viewBox.width;
            height = viewBox.height;
        }
    }
    const double cellAspect = (width / kColumns) / (height / kRows);
    // The negated test also refuses NaN. A 1300x700 document has 100x140 cells, aspect 0.71, and
    // passes; a 1000x1000 one gives 0.38 and is refused.
    if (!(width > 0 && height > 0) || cellAspect < 0.45 || cellAspect > 0.9) {
        logError(file.string() + ": not a 13x5 card grid (document size " + std::to_string(width) +
                 "x" + std::to_string(height) + ")");
        return std::nullopt;
    }
    return Deck(name, std::move(svg), width, height);
}

void Deck::draw(cairo_t* cr, GridCell cell, double scale, double x, double y, double w,
                double h) const {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    const double cellW = width_ / kColumns * scale;
    const double cellH = height_ / kRows * scale;
    // Moves the document so that the cell's corner lands on (x, y): with 100x140 cells at scale 1,
    // row 2, column 11 starts it at x - 1100, y - 280. The clip hides the neighbours.
    const RsvgRectangle viewport{x - cell.column * cellW, y - cell.row * cellH, width_ * scale,
                                 height_ * scale};
    GError* raw = nullptr;
    rsvg_handle_render_document(svg_.get(), cr, &viewport, &raw);
    std::unique_ptr<GError, ErrorDeleter> error(raw);
    // A failure is only logged; the caller still gets its canvas.
    if (error) logError("deck '" + name_ + "': rendering failed: " + error->message);
    cairo_restore(cr);
}

Canvas Deck::render(GridCell cell) const {
    const double cellW = width_ / kColumns;
    const double cellH = height_ / kRows;
    // The smaller ratio fits both ways: a 100x140 cell gives min(2.2, 2.29) = 2.2, so 220x308 with
    // 6 pixels above and below.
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
    // Rounded up so the last partial column is kept: a 100x140 cell at height 200 is 142.86 wide,
    // on a 143 pixel canvas.
    const int width = static_cast<int>(std::ceil(cellW * scale));
    Canvas canvas(width, height);
    draw(canvas.cr(), cell, scale, 0, 0, cellW * scale, height);
    return canvas;
}

}  // namespace assetgen
