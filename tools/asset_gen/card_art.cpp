// Card faces, the back and the suit badges. The badges take each suit's colour from the deck's
// own pips, so a four-colour deck gets matching badges. Relies on deck.h and shapes.h.
#include "asset_gen/pictures.h"

#include <algorithm>
#include <cmath>

#include "asset_gen/shapes.h"

namespace assetgen {

namespace {

// Lists one picture per suit and rank, low and high both included: 6 to 14 gives 9 ranks in 4
// suits, so 36 pictures. Nothing is drawn here; each entry holds a function that renders once it
// is given a deck. The unchecked dereference of cellOf needs ranks within 2 to 14, which the
// callers below keep to.
std::vector<Picture> faces(const std::string& folder, bool fourColour, int low, int high) {
    std::vector<Picture> out;
    for (char suit : kSuits) {
        for (int rank = low; rank <= high; ++rank) {
            const GridCell cell = *cellOf(suit, rank);
            // The cell is captured by value because the function runs after this loop pass has
            // ended.
            out.push_back({folder + "/" + cardName(suit, rank) + ".png",
                           [cell](const Deck& deck) { return deck.render(cell); }, fourColour});
        }
    }
    return out;
}

std::vector<Picture> suitBadges(const std::string& folder, bool fourColour) {
    std::vector<Picture> out;
    for (char suit : kSuits) {
        out.push_back({folder + "/suit_" + suit + ".png",
                       [suit](const Deck& deck) {
                           Canvas c(96, 96);
                           cairo_t* cr = c.cr();
                           // A soft white disc so the symbol reads on the felt.
                           {
                               // The halo gets its own canvas so that the blur does not touch the
                               // badge. Its centre is 2 pixels lower than the disc's, so the dark
                               // edge shows mostly below.
                               Canvas halo(96, 96);
                               circle(halo.cr(), 48, 50, 40);
                               setColor(halo.cr(), hex(0x000000), 0.45);
                               cairo_fill(halo.cr());
                               paintBlurred(cr, halo, 8);
                           }
                           circle(cr, 48, 48, 42);
                           PatternPtr disc(cairo_pattern_create_radial(40, 36, 4, 48, 48, 44));
                           cairo_pattern_add_color_stop_rgba(disc.get(), 0, 1, 1, 1, 0.98);
                           cairo_pattern_add_color_stop_rgba(disc.get(), 1, 0.93, 0.91, 0.86, 0.95);
                           cairo_set_source(cr, disc.get());
                           // Preserving the path lets the gold line follow the same circle; the
                           // stroke then clears it, so the suit symbol starts from an empty path.
                           cairo_fill_preserve(cr);
                           setColor(cr, palette::kGold, 0.9);
                           cairo_set_line_width(cr, 2.5);
                           cairo_stroke(cr);
                           suitPath(cr, suit, 48, suit == 'F' ? 48 : 49, suit == 'F' ? 58 : 52);
                           setColor(cr, suitColour(deck, suit));
                           cairo_fill(cr);
                           return c;
                       },
                       fourColour});
    }
    // The no-card value has no suit: an empty picture keeps the index of every suit picture.
    out.push_back({folder + "/suit_N.png", [](const Deck&) { return Canvas(96, 96); }, fourColour});
    return out;
}

}  // namespace

std::vector<Picture> cardPictures() {
    // The second range stops at kLowRank - 1, so the 36 faces here and the 16 of ranks 2 to 5 do
    // not overlap.
    std::vector<Picture> out = faces("Cards", false, kLowRank, kHighRank);
    for (auto& p : faces(kLowCards, false, kLowestRank, kLowRank - 1)) out.push_back(std::move(p));
    out.push_back({"UI/card_back.png", [](const Deck& deck) { return deck.render(kBackCell); }});
    return out;
}

std::vector<Picture> fourColourPictures() {
    std::vector<Picture> out = faces(kFourColourCards, true, kLowRank, kHighRank);
    for (auto& p : faces(kFourColourLowCards, true, kLowestRank, kLowRank - 1))
        out.push_back(std::move(p));
    for (auto& p : suitBadges(kFourColourSuits, true)) out.push_back(std::move(p));
    return out;
}

// Prefers the ink measured from the deck's 6 of the suit, and falls back to the palette when no
// pixel there counts as ink. Each call renders that card again.
Rgb suitColour(const Deck& deck, char suit) {
    if (auto ink = deck.pipInk(suit)) return *ink;
    return (suit == 'L' || suit == 'F') ? palette::kRed : palette::kCharcoal;
}

std::vector<Picture> suitPictures() {
    return suitBadges("Suits", false);
}

}  // namespace assetgen
