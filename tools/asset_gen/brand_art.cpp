// Pictures built from the deck's own cards: the logo, the discard pile and the app icon.
// Relies on deck.h for the card pictures and shapes.h for the lettering.
#include "asset_gen/pictures.h"

#include <cmath>

#include "asset_gen/shapes.h"

namespace assetgen {

namespace {

struct FanCard {
    GridCell cell;
    double angle;  // degrees
};

// Three cards fanned about a pivot below them, with a soft shadow, drawn in the given order
// (left to right lets every card's corner index show).
void drawFan(cairo_t* cr, const Deck& deck, int width, int height, double pivotX, double pivotY,
             double cardHeight, double lift, const FanCard (&cards)[3]) {
    Canvas shadow(width, height);
    std::vector<Canvas> faces;
    for (const auto& card : cards) {
        faces.push_back(deck.renderAtHeight(card.cell, static_cast<int>(cardHeight)));
        const Canvas& face = faces.back();
        cairo_t* sc = shadow.cr();
        cairo_save(sc);
        cairo_translate(sc, pivotX + 4, pivotY + 6);
        cairo_rotate(sc, card.angle * M_PI / 180);
        cairo_rectangle(sc, -face.width() / 2.0, -lift - cardHeight, face.width(), cardHeight);
        cairo_restore(sc);
        setColor(sc, hex(0x000000), 0.35);
        cairo_fill(sc);
    }
    paintBlurred(cr, shadow, 12);
    for (std::size_t i = 0; i < 3; ++i) {
        const Canvas& face = faces[i];
        cairo_save(cr);
        cairo_translate(cr, pivotX, pivotY);
        cairo_rotate(cr, cards[i].angle * M_PI / 180);
        cairo_set_source_surface(cr, face.surface(), -face.width() / 2.0, -lift - cardHeight);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

Canvas logo(const Deck& deck) {
    Canvas c(800, 400);
    cairo_t* cr = c.cr();
    const FanCard cards[3] = {
        {*cellOf('F', 14), -20}, {*cellOf('S', 14), 0}, {*cellOf('L', 14), 20}};
    drawFan(cr, deck, 800, 400, 400, 400, 250, 70, cards);
    // The name: gold letters with a dark outline and a shadow, over the foot of the fan.
    const char* name = "Mirel";
    Canvas shadow(800, 400);
    boldTextPath(shadow.cr(), name, 400, 300, 158);
    cairo_set_line_width(shadow.cr(), 16);
    cairo_set_line_join(shadow.cr(), CAIRO_LINE_JOIN_ROUND);
    setColor(shadow.cr(), hex(0x000000), 0.6);
    cairo_stroke_preserve(shadow.cr());
    cairo_fill(shadow.cr());
    paintBlurred(cr, shadow, 14, 0, 8);
    boldTextPath(cr, name, 400, 300, 158);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 12);
    setColor(cr, hex(0x0b2e1c));
    cairo_stroke_preserve(cr);
    PatternPtr gold(cairo_pattern_create_linear(0, 240, 0, 360));
    const Rgb light = shade(palette::kGold, 1.45), dark = shade(palette::kGold, 0.75);
    cairo_pattern_add_color_stop_rgb(gold.get(), 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(gold.get(), 0.5, palette::kGold.r, palette::kGold.g,
                                     palette::kGold.b);
    cairo_pattern_add_color_stop_rgb(gold.get(), 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, gold.get());
    cairo_fill(cr);
    return c;
}

Canvas discardStack(const Deck& deck) {
    // Table slots draw cards at 80x116; this is 2x.
    const Canvas back = deck.renderAtHeight(kBackCell, 232);
    const int w = back.width() + 40, h = 232 + 40;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    Canvas shadow(w, h);
    roundedRect(shadow.cr(), 20, 26, back.width(), 232, 10);
    setColor(shadow.cr(), hex(0x000000), 0.45);
    cairo_fill(shadow.cr());
    paintBlurred(cr, shadow, 8, 2, 2);
    const double jitter[] = {-1.2, 0.8, -0.5, 1.0, -0.8, 0.3};
    for (int i = 0; i < 6; ++i) {
        cairo_save(cr);
        cairo_translate(cr, w / 2.0 - 6 + i * 1.6, h / 2.0 + 6 - i * 2.2);
        cairo_rotate(cr, jitter[i] * M_PI / 180);
        cairo_set_source_surface(cr, back.surface(), -back.width() / 2.0, -116);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    return c;
}

Canvas appIcon(const Deck& deck) {
    Canvas c(256, 256);
    cairo_t* cr = c.cr();
    roundedRect(cr, 4, 4, 248, 248, 52);
    PatternPtr felt(cairo_pattern_create_radial(128, 110, 10, 128, 128, 180));
    const Rgb centre = shade(palette::kFeltCentre, 1.15);
    cairo_pattern_add_color_stop_rgb(felt.get(), 0, centre.r, centre.g, centre.b);
    cairo_pattern_add_color_stop_rgb(felt.get(), 1, palette::kFeltEdge.r, palette::kFeltEdge.g,
                                     palette::kFeltEdge.b);
    cairo_set_source(cr, felt.get());
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    // At icon size the middle card's big pip reads best, so it lies on top.
    const FanCard cards[3] = {
        {*cellOf('F', 14), -22}, {*cellOf('L', 14), 22}, {*cellOf('S', 14), 0}};
    drawFan(cr, deck, 256, 256, 128, 236, 150, 30, cards);
    cairo_restore(cr);
    cairo_set_line_width(cr, 8);
    setColor(cr, palette::kGold);
    cairo_stroke(cr);
    return c;
}

}  // namespace

std::vector<Picture> brandPictures() {
    return {{"UI/logo.png", logo}, {"UI/discard_stack.png", discardStack}, {"icon.png", appIcon}};
}

}  // namespace assetgen
