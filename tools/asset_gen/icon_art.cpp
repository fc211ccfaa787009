// The 96x96 icons: white glyphs on transparent (the key is gold), drawn with thick round strokes
// so they stay legible at 48 px on screen. Relies on canvas.h and shapes.h.
#include "asset_gen/pictures.h"

#include <cmath>

#include "asset_gen/shapes.h"

namespace assetgen {

namespace {

// Default pen width on the 96-pixel canvas, so 4 px once shown at 48. Glyph sets it at the start,
// and a drawing that wants another weight sets its own width before stroking.
constexpr double kStroke = 8;

// A context prepared for white glyph drawing.
struct Glyph {
    // Must stay declared before cr: members initialise in declaration order, and cr is taken from
    // this canvas.
    Canvas canvas{96, 96};
    cairo_t* cr = canvas.cr();
    Glyph() {
        setColor(cr, palette::kWhite);
        cairo_set_line_width(cr, kStroke);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
    // Only adds a segment to the current path, so several can share one stroke. Nothing shows
    // until the caller strokes, and the pen width that counts is the one set at that moment.
    void line(double x0, double y0, double x1, double y1) const {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
    }
    // Cuts the current path out of what is drawn.
    void cut() const {
        // The save and restore bring back the normal operator, without which later fills would
        // erase too. The path is not part of the saved state: the fill uses it up, so the next
        // shape starts from an empty path.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cr);
        cairo_restore(cr);
    }
};

// The gear is one closed outline of 8 * 4 = 32 points, 11.25 degrees apart, filled first and then
// pierced at the hub.
Canvas settings() {
    Glyph g;
    const int teeth = 8;
    cairo_new_sub_path(g.cr);
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth: rise, top, fall, valley.
        const double a = (i - 0.5) * 2 * M_PI / (teeth * 4);
        // Points 1 and 2 of each group of four lie on the outer radius, 0 and 3 on the inner. The
        // first tooth rises from -5.6 degrees at radius 30 to 5.6 degrees at radius 40, stays out
        // until 16.9, then falls, which gives sloping flanks.
        const double r = (i % 4 == 1 || i % 4 == 2) ? 40 : 30;
        cairo_line_to(g.cr, 48 + r * std::cos(a), 48 + r * std::sin(a));
    }
    cairo_close_path(g.cr);
    cairo_fill(g.cr);
    circle(g.cr, 48, 48, 12);
    g.cut();
    // The explicit move is needed because a member of a local object is not moved implicitly on
    // return; a plain return would ask for a copy.
    return std::move(g.canvas);
}

Canvas back() {
    Glyph g;
    cairo_set_line_width(g.cr, 10);
    g.line(76, 48, 22, 48);
    cairo_move_to(g.cr, 44, 24);
    cairo_line_to(g.cr, 20, 48);
    cairo_line_to(g.cr, 44, 72);
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

Canvas close() {
    Glyph g;
    cairo_set_line_width(g.cr, 11);
    g.line(26, 26, 70, 70);
    g.line(70, 26, 26, 70);
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

// Built on a bare canvas instead of a Glyph, since it takes a gradient and a dark outline. Turning
// by -45 degrees around the centre makes the x axis point to the upper right, so the key can be
// laid out as if horizontal.
Canvas key() {
    Canvas c(96, 96);
    cairo_t* cr = c.cr();
    cairo_translate(cr, 48, 48);
    cairo_rotate(cr, -M_PI / 4);
    keyPath(cr, -24, 0, 18, 46);
    auto grad = verticalGradient(-20, 24, shade(palette::kGold, 1.3), shade(palette::kGold, 0.8));
    // Cairo fixes a pattern to the user space in force when it becomes the source, so the shading
    // runs across the tilted key and not straight down the icon.
    cairo_set_source(cr, grad.get());
    cairo_fill_preserve(cr);
    setColor(cr, shade(palette::kGold, 0.5));
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    return c;
}

// Every offset is multiplied by s and measured from cx and top. With top 12 and s 1 the head spans
// y 13 to 45 and the shoulders y 50 to 84, x 16 to 80, leaving a 5-pixel gap at the neck.
void person(cairo_t* cr, double cx, double top, double s) {
    circle(cr, cx, top + 17 * s, 16 * s);
    cairo_fill(cr);
    cairo_move_to(cr, cx - 32 * s, top + 72 * s);
    cairo_curve_to(cr, cx - 32 * s, top + 44 * s, cx - 14 * s, top + 38 * s, cx, top + 38 * s);
    cairo_curve_to(cr, cx + 14 * s, top + 38 * s, cx + 32 * s, top + 44 * s, cx + 32 * s,
                   top + 72 * s);
    cairo_close_path(cr);
    cairo_fill(cr);
}

Canvas profile() {
    Glyph g;
    person(g.cr, 48, 12, 1.0);
    return std::move(g.canvas);
}

Canvas share() {
    Glyph g;
    cairo_set_line_width(g.cr, 6);
    g.line(68, 24, 28, 48);
    g.line(28, 48, 68, 72);
    cairo_stroke(g.cr);
    // The discs go on after the links, whose ends lie at the disc centres and so disappear under
    // them.
    circle(g.cr, 68, 24, 12);
    circle(g.cr, 28, 48, 12);
    circle(g.cr, 68, 72, 12);
    cairo_fill(g.cr);
    return std::move(g.canvas);
}

Canvas help() {
    Glyph g;
    cairo_set_line_width(g.cr, 6);
    circle(g.cr, 48, 48, 38);
    cairo_stroke(g.cr);
    boldTextPath(g.cr, "?", 48, 49, 50);
    cairo_fill(g.cr);
    return std::move(g.canvas);
}

Canvas leaderboard() {
    Glyph g;
    // The three bars share a baseline at y 82 (50 + 32, 36 + 46, 58 + 24); a change of height
    // needs the matching change of top.
    roundedRect(g.cr, 12, 50, 22, 32, 3);
    roundedRect(g.cr, 37, 36, 22, 46, 3);
    roundedRect(g.cr, 62, 58, 22, 24, 3);
    cairo_fill(g.cr);
    starPath(g.cr, 48, 20, 12, 0.45);
    cairo_fill(g.cr);
    return std::move(g.canvas);
}

Canvas moreGames() {
    Glyph g;
    roundedRect(g.cr, 14, 14, 30, 30, 8);
    roundedRect(g.cr, 52, 14, 30, 30, 8);
    roundedRect(g.cr, 14, 52, 30, 30, 8);
    cairo_fill(g.cr);
    // The plus stands in the empty fourth cell and keeps the default width of 8: its round caps
    // add 4 at each end, so 56 to 78 becomes 52 to 82, exactly the size of a square.
    g.line(67, 56, 67, 78);
    g.line(56, 67, 78, 67);
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

Canvas feedback() {
    Glyph g;
    roundedRect(g.cr, 12, 16, 72, 52, 14);
    cairo_move_to(g.cr, 26, 64);
    cairo_line_to(g.cr, 20, 84);
    cairo_line_to(g.cr, 44, 66);
    cairo_close_path(g.cr);
    cairo_fill(g.cr);
    for (int i = 0; i < 3; ++i) circle(g.cr, 32 + i * 16, 42, 5.5);
    g.cut();
    return std::move(g.canvas);
}

// Adds the outline without painting it. The halves mirror each other around x 48, so a control
// point moved on one side needs its partner moved too, such as 58 with 38 or 70 with 26.
void shieldPath(cairo_t* cr) {
    cairo_move_to(cr, 48, 10);
    cairo_curve_to(cr, 58, 17, 70, 20, 80, 20);
    cairo_curve_to(cr, 80, 52, 72, 72, 48, 86);
    cairo_curve_to(cr, 24, 72, 16, 52, 16, 20);
    cairo_curve_to(cr, 26, 20, 38, 17, 48, 10);
    cairo_close_path(cr);
}

Canvas privacy() {
    Glyph g;
    shieldPath(g.cr);
    cairo_fill(g.cr);
    circle(g.cr, 48, 40, 9);
    cairo_move_to(g.cr, 43, 44);
    cairo_line_to(g.cr, 40, 64);
    cairo_line_to(g.cr, 56, 64);
    cairo_line_to(g.cr, 53, 44);
    cairo_close_path(g.cr);
    g.cut();
    return std::move(g.canvas);
}

// A globe: the outline, the equator and two parallels, and the meridians as ellipses.
Canvas language() {
    Glyph g;
    cairo_set_line_width(g.cr, 5);
    circle(g.cr, 48, 48, 34);
    cairo_stroke(g.cr);
    g.line(14, 48, 82, 48);
    // At 17 above the centre a circle of radius 34 is about 29.4 wide on each side. The parallels
    // reach 28, and their round caps carry them into the outline.
    g.line(20, 31, 76, 31);
    g.line(20, 65, 76, 65);
    g.line(48, 14, 48, 82);
    cairo_stroke(g.cr);
    cairo_save(g.cr);
    cairo_translate(g.cr, 48, 48);
    // The squeeze applies only while the arc is added, giving an ellipse 15.3 wide on each side.
    // Restoring before the stroke keeps the pen round; stroked under the scale, the line would
    // thin to 2.25 at the sides.
    cairo_scale(g.cr, 0.45, 1);
    cairo_arc(g.cr, 0, 0, 34, 0, 6.2832);
    cairo_restore(g.cr);
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

Canvas rules() {
    Glyph g;
    cairo_set_line_width(g.cr, 6);
    // An open book.
    cairo_move_to(g.cr, 48, 28);
    cairo_curve_to(g.cr, 38, 20, 24, 20, 12, 24);
    cairo_line_to(g.cr, 12, 74);
    cairo_curve_to(g.cr, 24, 70, 38, 70, 48, 78);
    cairo_curve_to(g.cr, 58, 70, 72, 70, 84, 74);
    cairo_line_to(g.cr, 84, 24);
    cairo_curve_to(g.cr, 72, 20, 58, 20, 48, 28);
    cairo_close_path(g.cr);
    g.line(48, 28, 48, 76);
    cairo_stroke(g.cr);
    cairo_set_line_width(g.cr, 4);
    // Lines of text at y 37, 48 and 59, mirrored around the spine at x 48 and thinner than the
    // cover.
    for (int i = 0; i < 3; ++i) {
        g.line(21, 37 + i * 11, 39, 37 + i * 11);
        g.line(57, 37 + i * 11, 75, 37 + i * 11);
    }
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

Canvas sound() {
    Glyph g;
    cairo_move_to(g.cr, 12, 36);
    cairo_line_to(g.cr, 28, 36);
    cairo_line_to(g.cr, 48, 18);
    cairo_line_to(g.cr, 48, 78);
    cairo_line_to(g.cr, 28, 60);
    cairo_line_to(g.cr, 12, 60);
    cairo_close_path(g.cr);
    cairo_fill(g.cr);
    cairo_set_line_width(g.cr, 6);
    // Angle 0 points right, so each wave is symmetric around the horizontal: 45 degrees either way
    // here, 56.25 for the outer one. Each is stroked alone because cairo_arc would otherwise draw
    // a line joining it to the previous arc.
    cairo_arc(g.cr, 50, 48, 16, -M_PI / 4, M_PI / 4);
    cairo_stroke(g.cr);
    cairo_arc(g.cr, 50, 48, 30, -M_PI / 3.2, M_PI / 3.2);
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

Canvas music() {
    Glyph g;
    // Makes a tilted 24 by 18 oval from a unit circle; the transform is undone before the next
    // head is placed.
    auto head = [&](double x, double y) {
        cairo_save(g.cr);
        cairo_translate(g.cr, x, y);
        cairo_rotate(g.cr, -0.35);
        cairo_scale(g.cr, 12, 9);
        circle(g.cr, 0, 0, 1);
        cairo_restore(g.cr);
        cairo_fill(g.cr);
    };
    head(28, 72);
    head(68, 64);
    // The stems start at the height of the head centres, 72 and 64, and line up with the right
    // edges of the heads. Their tops end inside the slanted beam drawn below.
    cairo_rectangle(g.cr, 34, 26, 6, 46);
    cairo_rectangle(g.cr, 74, 18, 6, 46);
    cairo_fill(g.cr);
    cairo_move_to(g.cr, 34, 24);
    cairo_line_to(g.cr, 80, 14);
    cairo_line_to(g.cr, 80, 28);
    cairo_line_to(g.cr, 34, 38);
    cairo_close_path(g.cr);
    cairo_fill(g.cr);
    return std::move(g.canvas);
}

Canvas vibrate() {
    Glyph g;
    cairo_set_line_width(g.cr, 6);
    roundedRect(g.cr, 33, 14, 30, 68, 7);
    cairo_stroke(g.cr);
    g.line(42, 72, 54, 72);
    cairo_stroke(g.cr);
    for (int side = 0; side < 2; ++side) {
        // One zigzag serves both sides: s flips the direction, so the left one swings from 20 out
        // to 14 and the right one from 76 out to 82.
        const double x = side == 0 ? 20 : 76, s = side == 0 ? -1 : 1;
        cairo_move_to(g.cr, x, 30);
        cairo_line_to(g.cr, x + s * 6, 38);
        cairo_line_to(g.cr, x, 48);
        cairo_line_to(g.cr, x + s * 6, 58);
        cairo_line_to(g.cr, x, 66);
        cairo_stroke(g.cr);
    }
    return std::move(g.canvas);
}

Canvas haptic() {
    Glyph g;
    circle(g.cr, 48, 62, 11);
    cairo_fill(g.cr);
    cairo_set_line_width(g.cr, 6);
    // With y pointing down, angles grow clockwise and 1.5 pi is straight up. Both ripples are
    // centred on that direction, so they open above the dot.
    cairo_arc(g.cr, 48, 62, 23, M_PI * 1.12, M_PI * 1.88);
    cairo_stroke(g.cr);
    cairo_arc(g.cr, 48, 62, 36, M_PI * 1.15, M_PI * 1.85);
    cairo_stroke(g.cr);
    // The fingertip pressing down.
    roundedRect(g.cr, 40, 70, 16, 22, 8);
    cairo_fill(g.cr);
    return std::move(g.canvas);
}

Canvas freeKeys() {
    Glyph g;
    // A gift box: keys for free.
    roundedRect(g.cr, 18, 46, 60, 38, 4);
    roundedRect(g.cr, 12, 32, 72, 16, 4);
    cairo_fill(g.cr);
    // The ribbon and the gap under the lid are cut before the bow is drawn, so the cut cannot
    // touch the bow.
    cairo_rectangle(g.cr, 44, 32, 8, 52);
    cairo_rectangle(g.cr, 12, 47, 72, 3);
    g.cut();
    cairo_set_line_width(g.cr, 6);
    cairo_move_to(g.cr, 46, 28);
    cairo_curve_to(g.cr, 30, 10, 18, 22, 30, 28);
    cairo_move_to(g.cr, 50, 28);
    cairo_curve_to(g.cr, 66, 10, 78, 22, 66, 28);
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

Canvas camera() {
    Glyph g;
    roundedRect(g.cr, 10, 30, 76, 50, 10);
    roundedRect(g.cr, 32, 20, 32, 16, 5);
    cairo_fill(g.cr);
    // The lens is layered: a hole of radius 17, then a disc of radius 10 put back, leaving a clear
    // ring 7 wide. The order matters, since a later cut would remove the disc.
    circle(g.cr, 48, 55, 17);
    g.cut();
    circle(g.cr, 48, 55, 10);
    circle(g.cr, 74, 40, 3.5);
    cairo_fill(g.cr);
    circle(g.cr, 74, 40, 3.5);
    g.cut();
    return std::move(g.canvas);
}

Canvas gallery() {
    Glyph g;
    cairo_set_line_width(g.cr, 6);
    roundedRect(g.cr, 12, 18, 72, 60, 8);
    cairo_stroke(g.cr);
    // The hills stop at y 72 and x 18 to 78, leaving 3 pixels of clear space inside the frame,
    // whose stroke reaches 3 inwards.
    cairo_move_to(g.cr, 18, 72);
    cairo_line_to(g.cr, 38, 44);
    cairo_line_to(g.cr, 52, 62);
    cairo_line_to(g.cr, 62, 52);
    cairo_line_to(g.cr, 78, 72);
    cairo_close_path(g.cr);
    cairo_fill(g.cr);
    circle(g.cr, 64, 34, 7);
    cairo_fill(g.cr);
    return std::move(g.canvas);
}

Canvas edit() {
    Glyph g;
    cairo_save(g.cr);
    cairo_translate(g.cr, 48, 46);
    // The pencil is laid out along the x axis with its tip at -46; the turn sends that end to the
    // lower left, near (15.5, 78.5). Gaps of 4 separate tip, body and eraser.
    cairo_rotate(g.cr, -M_PI / 4);
    roundedRect(g.cr, -26, -9, 44, 18, 3);  // the body
    cairo_fill(g.cr);
    roundedRect(g.cr, 22, -9, 12, 18, 4);  // the eraser
    cairo_fill(g.cr);
    cairo_move_to(g.cr, -30, -9);
    cairo_line_to(g.cr, -46, 0);
    cairo_line_to(g.cr, -30, 9);
    cairo_close_path(g.cr);
    cairo_fill(g.cr);
    // Back to upright axes, so that the written line below is level.
    cairo_restore(g.cr);
    cairo_set_line_width(g.cr, 5);
    g.line(46, 84, 84, 84);
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

Canvas save() {
    Glyph g;
    // A floppy disk: body with a clipped corner, shutter and label cut out.
    roundedRect(g.cr, 14, 14, 68, 68, 8);
    cairo_fill(g.cr);
    cairo_move_to(g.cr, 68, 14);
    cairo_line_to(g.cr, 82, 14);
    cairo_line_to(g.cr, 82, 28);
    cairo_close_path(g.cr);
    g.cut();
    cairo_rectangle(g.cr, 28, 20, 34, 18);
    roundedRect(g.cr, 24, 50, 48, 26, 3);
    g.cut();
    // Painted after the cut to put a white slot back inside the shutter opening.
    cairo_rectangle(g.cr, 50, 23, 7, 12);
    cairo_fill(g.cr);
    return std::move(g.canvas);
}

Canvas seat() {
    Glyph g;
    roundedRect(g.cr, 26, 10, 44, 40, 8);  // back rest
    roundedRect(g.cr, 18, 50, 60, 14, 5);  // seat
    cairo_fill(g.cr);
    cairo_set_line_width(g.cr, 7);
    // The legs begin inside the seat, which hides their round caps, and splay outwards by 4
    // pixels.
    g.line(26, 62, 22, 86);
    g.line(70, 62, 74, 86);
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

Canvas rate() {
    Glyph g;
    starPath(g.cr, 48, 51, 40, 0.46);
    cairo_set_line_width(g.cr, 4);
    // The path is kept so that the same star can be stroked too: the round joins soften its points
    // and the outline grows by 2 pixels.
    cairo_fill_preserve(g.cr);
    cairo_stroke(g.cr);
    return std::move(g.canvas);
}

// The four suits in a square: the deck setting.
Canvas deck() {
    Glyph g;
    suitPath(g.cr, 'L', 28, 29, 34);
    suitPath(g.cr, 'S', 68, 29, 34);
    suitPath(g.cr, 'F', 28, 69, 38);
    suitPath(g.cr, 'K', 68, 69, 34);
    cairo_fill(g.cr);
    return std::move(g.canvas);
}

// A small card outlined behind a large one: the card-size setting.
Canvas cardSize() {
    Glyph g;
    cairo_set_line_width(g.cr, 5);
    roundedRect(g.cr, 10, 30, 30, 44, 5);
    cairo_stroke(g.cr);
    // Filled after the small card's outline, so it covers the part where they overlap, from x 36.
    // The suit is then cut through at its centre, (61, 48).
    roundedRect(g.cr, 36, 10, 50, 76, 8);
    cairo_fill(g.cr);
    suitPath(g.cr, 'S', 61, 48, 30);
    g.cut();
    return std::move(g.canvas);
}

// Adapts a plain drawing function to the Picture signature, ignoring the deck. Nothing is drawn
// here: main.cpp calls the lambda later, perhaps on a worker thread, so the pointer is captured by
// value and drawing functions should keep their state local.
Picture icon(const char* name, Canvas (*draw)()) {
    return {std::string("UI/icon_") + name + ".png", [draw](const Deck&) { return draw(); }};
}

}  // namespace

// The first argument becomes the file name, so "moregames" is written to UI/icon_moregames.png. It
// need not match the function: "cards" is drawn by cardSize. A new icon needs a drawing function
// and an entry here.
std::vector<Picture> iconPictures() {
    return {icon("settings", settings),
            icon("back", back),
            icon("close", close),
            icon("key", key),
            icon("profile", profile),
            icon("share", share),
            icon("help", help),
            icon("leaderboard", leaderboard),
            icon("moregames", moreGames),
            icon("feedback", feedback),
            icon("privacy", privacy),
            icon("rules", rules),
            icon("language", language),
            icon("sound", sound),
            icon("music", music),
            icon("vibrate", vibrate),
            icon("haptic", haptic),
            icon("freekeys", freeKeys),
            icon("camera", camera),
            icon("gallery", gallery),
            icon("edit", edit),
            icon("save", save),
            icon("seat", seat),
            icon("rate", rate),
            icon("deck", deck),
            icon("cards", cardSize)};
}

}  // namespace assetgen
