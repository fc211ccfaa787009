// Suit symbols and other shared glyph shapes; see shapes.h.
#include "asset_gen/shapes.h"

#include <cmath>

#include "asset_gen/canvas.h"

namespace assetgen {

namespace {

// Paths are written in a unit box [-1, 1] around the centre, y pointing down.
struct Unit {
    // The context is borrowed from the caller. With s = 32 and a centre of (32, 32), the unit
    // point (-1, 0.5) lands on pixel (0, 48).
    cairo_t* cr;
    double cx, cy, s;
    void move(double x, double y) const { cairo_move_to(cr, cx + x * s, cy + y * s); }
    void line(double x, double y) const { cairo_line_to(cr, cx + x * s, cy + y * s); }
    void curve(double x1, double y1, double x2, double y2, double x3, double y3) const {
        cairo_curve_to(cr, cx + x1 * s, cy + y1 * s, cx + x2 * s, cy + y2 * s, cx + x3 * s,
                       cy + y3 * s);
    }
    void disc(double x, double y, double r) const { circle(cr, cx + x * s, cy + y * s, r * s); }
};

// Runs from the bottom tip up the left lobe to the notch at (0, -0.58) and down the right. The
// right half repeats the left's points in reverse with x negated, so a change on one side needs
// its mirror on the other.
void heart(const Unit& u) {
    u.move(0, 0.92);
    u.curve(-0.30, 0.58, -1.0, 0.18, -1.0, -0.36);
    u.curve(-1.0, -0.78, -0.70, -0.98, -0.48, -0.98);
    u.curve(-0.22, -0.98, -0.05, -0.80, 0, -0.58);
    u.curve(0.05, -0.80, 0.22, -0.98, 0.48, -0.98);
    u.curve(0.70, -0.98, 1.0, -0.78, 1.0, -0.36);
    u.curve(1.0, 0.18, 0.30, 0.58, 0, 0.92);
    cairo_close_path(u.cr);
}

void spade(const Unit& u) {
    u.move(0, -0.98);
    u.curve(0.28, -0.62, 0.98, -0.28, 0.98, 0.18);
    u.curve(0.98, 0.52, 0.72, 0.66, 0.50, 0.66);
    u.curve(0.30, 0.66, 0.14, 0.56, 0.07, 0.44);
    // The stem: it leaves the blade at (0.07, 0.44), flares to a foot 0.84 wide, and returns on
    // the left at (-0.07, 0.44).
    u.curve(0.10, 0.70, 0.22, 0.86, 0.42, 0.96);
    u.line(-0.42, 0.96);
    u.curve(-0.22, 0.86, -0.10, 0.70, -0.07, 0.44);
    u.curve(-0.14, 0.56, -0.30, 0.66, -0.50, 0.66);
    u.curve(-0.72, 0.66, -0.98, 0.52, -0.98, 0.18);
    u.curve(-0.98, -0.28, -0.28, -0.62, 0, -0.98);
    cairo_close_path(u.cr);
}

// The control points lie slightly inside the straight lines between the tips, which gives gently
// hollow sides. The width is 0.76 of the height.
void diamond(const Unit& u) {
    u.move(0, -1.0);
    u.curve(0.22, -0.62, 0.48, -0.30, 0.76, 0);
    u.curve(0.48, 0.30, 0.22, 0.62, 0, 1.0);
    u.curve(-0.22, 0.62, -0.48, 0.30, -0.76, 0);
    u.curve(-0.48, -0.30, -0.22, -0.62, 0, -1.0);
    cairo_close_path(u.cr);
}

void club(const Unit& u) {
    // The lower leaves have centres 1.0 apart and radii of 0.42, so 0.16 stays open between them.
    // The top leaf barely overlaps each, with 0.83 between centres against 0.84 for the two radii.
    u.disc(0, -0.50, 0.42);
    u.disc(-0.50, 0.16, 0.42);
    u.disc(0.50, 0.16, 0.42);
    u.disc(0, 0.02, 0.22);  // fills the gap between the three leaves
    u.move(-0.07, 0.05);
    u.curve(-0.08, 0.55, -0.20, 0.82, -0.42, 0.97);
    u.line(0.42, 0.97);
    u.curve(0.20, 0.82, 0.08, 0.55, 0.07, 0.05);
    cairo_close_path(u.cr);
}

}  // namespace

// The unit box is two units tall, hence half of `size` as the scale. An unknown letter adds
// nothing to the path, so a following fill paints only what was already there.
void suitPath(cairo_t* cr, char suit, double cx, double cy, double size) {
    const Unit u{cr, cx, cy, size / 2};
    switch (suit) {
        case 'L':
            heart(u);
            break;
        case 'S':
            spade(u);
            break;
        case 'F':
            diamond(u);
            break;
        case 'K':
            club(u);
            break;
        default:
            break;
    }
}

void starPath(cairo_t* cr, double cx, double cy, double r, double innerRatio) {
    // Starts afresh, so the first cairo_line_to below acts as a move and no line is drawn from an
    // earlier shape.
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, beginning straight up because y points down. Even ones lie
        // on the outer radius, odd ones on the inner.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = (i % 2 == 0) ? r : r * innerRatio;
        cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

void keyPath(cairo_t* cr, double cx, double cy, double r, double length) {
    // Ring with a hole (even-odd is set by the caller's fill rule or by the reversed hole).
    circle(cr, cx, cy, r);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, r * 0.45, 2 * M_PI, 0);
    cairo_close_path(cr);
    const double t = r * 0.42;  // shaft thickness
    // The shaft starts inside the ring's band, which spans 0.45 r to r, so no gap shows where they
    // meet.
    const double x0 = cx + r * 0.85;
    // `length` counts from the ring's outer edge. The teeth reach back 2.5 t = 1.05 r from the
    // tip, so a length under 0.9 r would push the inner tooth behind the start of the shaft.
    const double x1 = cx + r + length;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x0, cy - t / 2);
    cairo_line_to(cr, x1, cy - t / 2);
    cairo_line_to(cr, x1, cy + t * 1.6);
    cairo_line_to(cr, x1 - t * 0.9, cy + t * 1.6);
    cairo_line_to(cr, x1 - t * 0.9, cy + t / 2);
    cairo_line_to(cr, x1 - t * 1.6, cy + t / 2);
    cairo_line_to(cr, x1 - t * 1.6, cy + t * 1.3);
    cairo_line_to(cr, x1 - t * 2.5, cy + t * 1.3);
    cairo_line_to(cr, x1 - t * 2.5, cy + t / 2);
    cairo_line_to(cr, x0, cy + t / 2);
    cairo_close_path(cr);
}

void boldTextPath(cairo_t* cr, const char* text, double cx, double cy, double size) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // Takes the bearings off so that the ink, not the pen origin, is centred. With cx = 32, a
    // width of 20 and an x bearing of 2, the pen starts at 20 and the ink covers 22 to 42.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_text_path(cr, text);
}

}  // namespace assetgen
