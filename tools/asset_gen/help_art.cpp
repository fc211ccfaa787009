// The help pages' pictures: four table scenes drawn with the deck's own cards that show the deal
// and the trump, attacking and beating, taking and throwing in, and refilling and the end, and a
// fifth page of the keys that play the game.
// Relies on deck.h for the cards and shapes.h for the lettering, arrows' heads and keys.
#include <cmath>

#include "asset_gen/pictures.h"
#include "asset_gen/shapes.h"

namespace assetgen {

namespace {

constexpr int kW = 1600, kH = 560;  // drawn at 2x the 800x280 the help page shows
constexpr double kCardH = 200;
const char kTrump = 'S';

// The scene's felt with a gold rim.
void felt(cairo_t* cr) {
    roundedRect(cr, 6, 6, kW - 12, kH - 12, 36);
    PatternPtr g(cairo_pattern_create_radial(kW / 2.0, kH / 2.0, 40, kW / 2.0, kH / 2.0, kW * 0.6));
    const Rgb c = shade(palette::kFeltCentre, 1.1);
    cairo_pattern_add_color_stop_rgb(g.get(), 0, c.r, c.g, c.b);
    cairo_pattern_add_color_stop_rgb(g.get(), 1, palette::kFeltEdge.r, palette::kFeltEdge.g, palette::kFeltEdge.b);
    cairo_set_source(cr, g.get());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 6);
    setColor(cr, palette::kGold, 0.9);
    cairo_stroke(cr);
}

// One card centred on (cx, cy), turned by `angle` degrees, with a soft shadow; `glow` rings it.
void card(cairo_t* cr, const Deck& deck, GridCell cell, double cx, double cy, double angle = 0,
          bool glow = false, double h = kCardH) {
    const Canvas face = deck.renderAtHeight(cell, int(h));
    const double w = face.width();
    Canvas shadow(kW, kH);
    cairo_t* sc = shadow.cr();
    cairo_translate(sc, cx + 4, cy + 6);
    cairo_rotate(sc, angle * M_PI / 180);
    roundedRect(sc, -w / 2, -h / 2, w, h, 10);
    setColor(sc, glow ? palette::kGold : hex(0x000000), glow ? 0.95 : 0.4);
    cairo_fill(sc);
    paintBlurred(cr, shadow, glow ? 16 : 8);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle * M_PI / 180);
    cairo_set_source_surface(cr, face.surface(), -w / 2, -h / 2);
    cairo_paint(cr);
    cairo_restore(cr);
}

GridCell of(char suit, int rank) { return *cellOf(suit, rank); }

// A curved gold arrow from (x0, y0) to (x1, y1), bending by `bend` pixels.
void arrow(cairo_t* cr, double x0, double y0, double x1, double y1, double bend = 40) {
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    const double nx = -dy / len, ny = dx / len;
    const double cx = mx + nx * bend, cy = my + ny * bend;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x0, y0);
    cairo_curve_to(cr, cx, cy, cx, cy, x1, y1);
    cairo_set_line_width(cr, 14);
    setColor(cr, hex(0x000000), 0.35);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 8);
    setColor(cr, palette::kGold);
    cairo_stroke(cr);
    // The head points along the last part of the curve.
    const double ax = x1 - cx, ay = y1 - cy, al = std::hypot(ax, ay);
    const double ux = ax / al, uy = ay / al;
    cairo_move_to(cr, x1 + ux * 14, y1 + uy * 14);
    cairo_line_to(cr, x1 - ux * 22 - uy * 18, y1 - uy * 22 + ux * 18);
    cairo_line_to(cr, x1 - ux * 22 + uy * 18, y1 - uy * 22 - ux * 18);
    cairo_close_path(cr);
    setColor(cr, palette::kGold);
    cairo_fill(cr);
}

// The words that go with the pictures are not drawn into them: the help page lays them over
// the pictures in the player's language (kPictureWords in screens/help_ui.cpp), where these
// coordinates, in the pictures' pixels, are kept.

// A fan of face-down cards (a robot's hand).
void backFan(cairo_t* cr, const Deck& deck, double cx, double cy, int n, double h = 120) {
    for (int i = 0; i < n; ++i) {
        double a = (i - (n - 1) / 2.0) * 9;
        double x = cx + (i - (n - 1) / 2.0) * 22;
        card(cr, deck, kBackCell, x, cy + std::fabs(a) * 0.8, a, false, h);
    }
}

Canvas dealAndTrump(const Deck& deck) {
    Canvas c(kW, kH);
    cairo_t* cr = c.cr();
    felt(cr);
    // The talon with the trump turned across under it.
    card(cr, deck, of(kTrump, 10), 250, 290, 90, true);
    for (int i = 0; i < 4; ++i) card(cr, deck, kBackCell, 210 - i * 3, 290 - i * 3);
    // Two robots' hands and the user's six cards with the lowest trump lifted.
    backFan(cr, deck, 720, 120, 6);
    backFan(cr, deck, 1320, 120, 6);
    const GridCell hand[6] = {of('L', 7), of('L', 12), of('F', 9), of('K', 13), of(kTrump, 6), of(kTrump, 11)};
    for (int i = 0; i < 6; ++i) {
        double x = 760 + i * 110;
        bool low = i == 4;
        card(cr, deck, hand[i], x, low ? 370 : 400, (i - 2.5) * 4, low);
    }
    return c;
}

Canvas attackAndBeat(const Deck& deck) {
    Canvas c(kW, kH);
    cairo_t* cr = c.cr();
    felt(cr);
    // Two attacks, each beaten: a higher card of the suit, and a trump over a plain suit.
    card(cr, deck, of('L', 9), 300, 260, -4);
    card(cr, deck, of('L', 12), 345, 300, 14);
    card(cr, deck, of('K', 14), 800, 260, -4);
    card(cr, deck, of(kTrump, 7), 845, 300, 14, true);
    // The attacker adds a card of a rank already on the table.
    card(cr, deck, of('F', 9), 1300, 260, -4);
    arrow(cr, 1130, 150, 1230, 200, -30);
    arrow(cr, 260, 90, 300, 140, 20);
    arrow(cr, 440, 90, 360, 180, -20);
    return c;
}

Canvas takeAndThrowIn(const Deck& deck) {
    Canvas c(kW, kH);
    cairo_t* cr = c.cr();
    felt(cr);
    // Unbeaten cards on the table, a card thrown in, and all of them going to the defender.
    card(cr, deck, of('F', 8), 300, 230, -4);
    card(cr, deck, of('F', 11), 340, 270, 14);
    card(cr, deck, of('K', 11), 560, 230, -4);
    card(cr, deck, of('L', 11), 780, 230, -4, true);
    backFan(cr, deck, 220, 470, 4, 100);
    arrow(cr, 240, 400, 700, 260, 60);
    backFan(cr, deck, 1320, 300, 7);
    arrow(cr, 900, 230, 1200, 280, -50);
    return c;
}

Canvas refillAndEnd(const Deck& deck) {
    Canvas c(kW, kH);
    cairo_t* cr = c.cr();
    felt(cr);
    // The talon refills the hands to six; the first player out wins keys, the last one loses.
    card(cr, deck, of(kTrump, 10), 230, 280, 90);
    for (int i = 0; i < 3; ++i) card(cr, deck, kBackCell, 190 - i * 3, 280 - i * 3);
    arrow(cr, 320, 200, 520, 140, -40);
    arrow(cr, 320, 360, 520, 420, 40);
    backFan(cr, deck, 640, 130, 6, 110);
    backFan(cr, deck, 640, 410, 6, 110);
    // The winner's keys and the loser's last cards.
    for (int i = 0; i < 2; ++i) {
        keyPath(cr, 1020 + i * 10, 170 + i * 70, 34, 120);
        setColor(cr, palette::kGold);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 4);
        setColor(cr, hex(0x7a5a14));
        cairo_stroke(cr);
    }
    card(cr, deck, of('L', 6), 1420, 200, -8);
    card(cr, deck, of('K', 7), 1460, 215, 8);
    return c;
}

// A key of the keyboard: a light cap with a darker edge below, its legend in bold charcoal,
// centred on (cx, cy), `w` wide.
void keycap(cairo_t* cr, const char* legend, double cx, double cy, double w, double legendSize = 34) {
    const double h = 78, x = cx - w / 2, y = cy - h / 2;
    roundedRect(cr, x + 2, y + 8, w, h, 14);
    setColor(cr, hex(0x000000), 0.35);
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, 14);
    setColor(cr, shade(palette::kPanel, 0.78));
    cairo_fill(cr);
    roundedRect(cr, x + 5, y + 3, w - 10, h - 14, 10);
    PatternPtr g = verticalGradient(y, y + h, palette::kWhite, palette::kPanel);
    cairo_set_source(cr, g.get());
    cairo_fill(cr);
    boldTextPath(cr, legend, cx, cy - 4, legendSize);
    setColor(cr, palette::kCharcoal);
    cairo_fill(cr);
}

Canvas keys(const Deck& deck) {
    Canvas c(kW, kH);
    cairo_t* cr = c.cr();
    felt(cr);
    // The hand with the focused card lifted in its gold ring, and the keys that pick and play.
    const GridCell hand[5] = {of('L', 7), of('F', 9), of('K', 12), of(kTrump, 6), of('L', 13)};
    for (int i = 0; i < 5; ++i) {
        const bool focused = i == 2;
        card(cr, deck, hand[i], 150 + i * 70, focused ? 170 : 200, (i - 2) * 5, focused, 170);
    }
    // The focus ring as the game draws it: gold, a little clear of the card.
    roundedRect(cr, 290 - 70, 170 - 97, 140, 194, 14);
    cairo_set_line_width(cr, 8);
    setColor(cr, palette::kGold);
    cairo_stroke(cr);
    keycap(cr, "\u2190", 130, 360, 86);
    keycap(cr, "\u2192", 226, 360, 86);
    keycap(cr, "1-9", 340, 360, 110, 30);
    keycap(cr, "ENTER", 240, 460, 170, 30);
    // Take and pass at the table.
    keycap(cr, "T", 700, 150, 86);
    keycap(cr, "P", 700, 260, 86);
    // Buttons and pop-ups, the back key, the full screen.
    keycap(cr, "TAB", 1100, 150, 130, 30);
    keycap(cr, "ESC", 1100, 260, 130, 30);
    keycap(cr, "F11", 1100, 370, 130, 30);
    return c;
}

}  // namespace

std::vector<Picture> helpPictures() {
    return {{"Help/page_0.png", dealAndTrump},
            {"Help/page_1.png", attackAndBeat},
            {"Help/page_2.png", takeAndThrowIn},
            {"Help/page_3.png", refillAndEnd},
            {"Help/page_4.png", keys}};
}

}  // namespace assetgen
