// The table's and the pop-ups' pictures: felt, buttons, panels, rings, tags, banners, page dots,
// stars, toggles. Sizes are twice the drawn size unless a picture is full-screen; 9-slice borders
// are listed in docs/assets.md. Relies on canvas.h and shapes.h.
#include "asset_gen/pictures.h"

#include <algorithm>
#include <cmath>

#include "asset_gen/shapes.h"

namespace assetgen {

namespace {

// Gives 0 below e0 and 1 above e1, with a flat slope at both ends so that no edge shows. Between 0
// and 7, x = 3.5 gives 0.5. The two edges must differ, as their distance is the divisor.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Felt: a radial gradient with fine noise against banding and a thin dark rim. The lobby variant
// is lit from higher up and carries a faint diamond weave.
Canvas felt(bool lobby) {
    const int w = 1280, h = 720;
    Canvas c(w, h);
    // Pixels are written straight into the surface below, so cairo must first complete its pending
    // drawing; cairo_surface_mark_dirty at the end tells it that they changed.
    cairo_surface_flush(c.surface());
    unsigned char* data = cairo_image_surface_get_data(c.surface());
    // Rows are stepped by the stride in bytes, since cairo may pad a row beyond width times four.
    const int stride = cairo_image_surface_get_stride(c.surface());
    // A fixed seed for each variant, so repeated runs give the same grain.
    Rng rng(lobby ? 0x10bb7 : 0xfe17);
    const double cx = w * 0.5, cy = h * (lobby ? 0.38 : 0.5);
    const Rgb centre = lobby ? shade(palette::kFeltCentre, 1.06) : palette::kFeltCentre;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            // Scales the axes separately, which makes the light an ellipse. With the centre at
            // mid-height a corner has d of about 1.05, so the edge colour is reached just there.
            const double dx = (x - cx) / (w * 0.62), dy = (y - cy) / (h * 0.75);
            const double d = std::sqrt(dx * dx + dy * dy);
            Rgb col = mix(centre, palette::kFeltEdge, smoothstep(0.05, 1.05, d));
            // Distance in pixels to the nearest border. The brightness factor is 0.65 on the
            // outermost pixel and back to 1 from 7 pixels inwards.
            const double rim = std::min({x, y, w - 1 - x, h - 1 - y});
            double f = 1.0 - 0.35 * (1.0 - smoothstep(0, 7, rim));
            if (lobby) {
                // x + y and x - y are constant along the two diagonals, so their remainders by 48
                // place the weave's lines. The 4096 keeps x - y positive, because fmod returns the
                // sign of its dividend and x - y goes down to -719.
                const double u = std::fmod(x + y + 4096.0, 48.0),
                             v = std::fmod(x - y + 4096.0, 48.0);
                // Distance to the nearest line of either direction, taken from both sides of each
                // 48-step period. Pixels within 1.6 of a line are lightened by up to 2.5%.
                const double line = std::min({u, 48 - u, v, 48 - v});
                f *= 1.0 + 0.025 * (1.0 - smoothstep(0.0, 1.6, line));
            }
            // One value serves all three channels, so the grain changes brightness evenly and adds
            // no coloured specks.
            const double n = (rng.uniform() + rng.uniform() - 1.0) * 0.035;  // triangular noise
            auto channel = [&](double v) {
                return static_cast<std::uint32_t>(
                    std::clamp((v * f + n) * 255.0 + 0.5, 0.0, 255.0));
            };
            // Alpha is full, so the colour needs no premultiplying for cairo's pixel format.
            row[x] = 0xff000000u | channel(col.r) << 16 | channel(col.g) << 8 | channel(col.b);
        }
    }
    cairo_surface_mark_dirty(c.surface());
    return c;
}

// A 9-sliceable button face: a darker lip along the bottom, a gradient face and a soft gloss.
Canvas button(Rgb face, bool border) {
    const double size = 96, r = 24, lip = 5;
    Canvas c(96, 96);
    cairo_t* cr = c.cr();
    // The dark shape goes down first at full height; the face painted over it is 5 pixels shorter,
    // and what stays uncovered at the bottom is the lip.
    roundedRect(cr, 1, 1, size - 2, size - 2, r);
    setColor(cr, shade(face, 0.72));
    cairo_fill(cr);
    roundedRect(cr, 1, 1, size - 2, size - 2 - lip, r);
    auto grad = verticalGradient(1, size - lip, shade(face, 1.14), shade(face, 0.92));
    cairo_set_source(cr, grad.get());
    cairo_fill(cr);
    // The gloss is inset and covers the upper part of the face. Its gradient ends a little below
    // the shape, so a trace of white remains at the lower edge.
    roundedRect(cr, 5, 4, size - 10, (size - lip) * 0.45, r - 4);
    PatternPtr gloss(cairo_pattern_create_linear(0, 4, 0, (size - lip) * 0.5));
    cairo_pattern_add_color_stop_rgba(gloss.get(), 0, 1, 1, 1, 0.32);
    cairo_pattern_add_color_stop_rgba(gloss.get(), 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, gloss.get());
    cairo_fill(cr);
    // Drawn last, as the stroke has to lie over both the lip and the face.
    if (border) {
        roundedRect(cr, 2, 2, size - 4, size - 4, r - 1);
        setColor(cr, hex(0xb9ad94));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
    return c;
}

Canvas panel() {
    Canvas c(128, 128);
    cairo_t* cr = c.cr();
    // The inset of 1 lets the outer half of the 2-pixel stroke end exactly at the canvas edge
    // instead of being cut off.
    roundedRect(cr, 1, 1, 126, 126, 24);
    setColor(cr, palette::kPanel);
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xd8ceb8));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return c;
}

Canvas titlebar() {
    Canvas c(128, 80);
    cairo_t* cr = c.cr();
    // Rounded at the top only, so it sits flush on a panel.
    const double r = 24;
    // cairo_arc first draws a line from the current point to where the arc begins; the left side
    // and the top edge come from those lines.
    cairo_move_to(cr, 0, 80);
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_arc(cr, 128 - r, r, r, -M_PI / 2, 0);
    cairo_line_to(cr, 128, 80);
    cairo_close_path(cr);
    auto grad = verticalGradient(0, 80, shade(palette::kFeltCentre, 1.1), palette::kFeltEdge);
    cairo_set_source(cr, grad.get());
    cairo_fill(cr);
    // Lies wholly within the square-cornered bottom part, so it needs no rounding of its own.
    cairo_rectangle(cr, 0, 74, 128, 6);
    setColor(cr, palette::kGold);
    cairo_fill(cr);
    return c;
}

Canvas badge() {
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    // With half of the 3-pixel stroke the disc reaches 30.5 from the centre, leaving 1.5 pixels
    // for a smooth edge inside the canvas.
    circle(cr, 32, 32, 29);
    setColor(cr, hex(0x1c1c1c), 0.9);
    cairo_fill_preserve(cr);
    setColor(cr, palette::kGold);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return c;
}

// Strokes at once, lit from above: the gradient runs from a lighter gold at the top to a darker
// one at the bottom. The context is left with this line width and source.
void goldRing(cairo_t* cr, double cx, double cy, double radius, double width) {
    cairo_set_line_width(cr, width);
    circle(cr, cx, cy, radius);
    PatternPtr grad(cairo_pattern_create_linear(0, cy - radius, 0, cy + radius));
    const Rgb light = shade(palette::kGold, 1.35), dark = shade(palette::kGold, 0.72);
    cairo_pattern_add_color_stop_rgb(grad.get(), 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(grad.get(), 0.5, palette::kGold.r, palette::kGold.g,
                                     palette::kGold.b);
    cairo_pattern_add_color_stop_rgb(grad.get(), 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, grad.get());
    cairo_stroke(cr);
}

// Avatar pictures are 192 px across at 2x; the ring's inner edge meets them, and the glow fades
// out before the 240 px edge.
constexpr double kRingRadius = 100;
// Half the width falls on each side of the radius, so the ring covers 96 to 104. The inner value
// is half of 192, and 16 pixels remain outside for the glow; change the two constants together.
constexpr double kRingWidth = 8;

Canvas ring(bool glow) {
    Canvas c(240, 240);
    if (glow) {
        Canvas halo(240, 240);
        cairo_set_line_width(halo.cr(), 12);
        // The halo line covers 96 to 108. It is painted blurred and then sharp, and the gold ring
        // drawn last hides it up to 104, so a bright rim of 4 pixels shows around the ring.
        circle(halo.cr(), 120, 120, kRingRadius + 2);
        setColor(halo.cr(), shade(palette::kGold, 1.2));
        cairo_stroke(halo.cr());
        paintBlurred(c.cr(), halo, 9);
        cairo_set_source_surface(c.cr(), halo.surface(), 0, 0);
        cairo_paint(c.cr());
    }
    goldRing(c.cr(), 120, 120, kRingRadius, kRingWidth);
    return c;
}

Canvas nameplate() {
    Canvas c(120, 64);
    cairo_t* cr = c.cr();
    // The stroke straddles this outline: its inner half lies over the dark fill and its outer half
    // over empty pixels, which softens the border.
    roundedRect(cr, 1, 1, 118, 62, 20);
    setColor(cr, hex(0x000000), 0.58);
    cairo_fill_preserve(cr);
    setColor(cr, palette::kWhite, 0.14);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return c;
}

Canvas dealerTag() {
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    // A shadow one pixel lower than the disc; once the disc covers it, only a thin crescent shows
    // along the bottom.
    circle(cr, 32, 33, 29);
    setColor(cr, hex(0x000000), 0.35);
    cairo_fill(cr);
    circle(cr, 32, 32, 29);
    setColor(cr, palette::kPanel);
    cairo_fill(cr);
    // Edge marks of a poker chip.
    cairo_set_line_width(cr, 7);
    setColor(cr, palette::kRed);
    // Six marks, 60 degrees apart and 0.4 radians long. The 7-pixel line around radius 25.5 covers
    // 22 to 29 and so ends flush with the disc.
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        cairo_arc(cr, 32, 32, 25.5, a - 0.2, a + 0.2);
        // Each mark is stroked by itself, because arcs gathered in one path would be joined by
        // straight lines.
        cairo_stroke(cr);
    }
    circle(cr, 32, 32, 19);
    setColor(cr, palette::kRed);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    boldTextPath(cr, "D", 32, 32, 24);
    setColor(cr, palette::kCharcoal);
    cairo_fill(cr);
    return c;
}

Canvas roleTag(bool attack) {
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    circle(cr, 32, 33, 29);
    setColor(cr, hex(0x000000), 0.35);
    cairo_fill(cr);
    circle(cr, 32, 32, 29);
    // Red for attack, blue for defence. The gradient spans the disc from its top at 3 to its
    // bottom at 61.
    auto grad = verticalGradient(3, 61, shade(attack ? palette::kRed : hex(0x3a78b5), 1.15),
                                 shade(attack ? palette::kRed : hex(0x3a78b5), 0.85));
    cairo_set_source(cr, grad.get());
    cairo_fill_preserve(cr);
    setColor(cr, palette::kWhite, 0.9);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // Set before the branch because both symbols are filled in white.
    setColor(cr, palette::kWhite);
    if (attack) {
        // A sword pointing up and right.
        cairo_save(cr);
        // The sword is drawn upright around the origin. Moving to the centre first and turning
        // second makes it tilt about the middle of the tag; the other order would swing it around
        // the canvas corner.
        cairo_translate(cr, 32, 32);
        cairo_rotate(cr, M_PI / 4);
        cairo_move_to(cr, 0, -22);
        cairo_line_to(cr, 4.5, -15);
        cairo_line_to(cr, 4.5, 6);
        cairo_line_to(cr, -4.5, 6);
        cairo_line_to(cr, -4.5, -15);
        cairo_close_path(cr);
        cairo_rectangle(cr, -11, 6, 22, 4.5);  // guard
        cairo_rectangle(cr, -2.5, 10, 5, 9);   // grip
        circle(cr, 0, 21, 3.5);                // pommel
        cairo_fill(cr);
        cairo_restore(cr);
    } else {
        // A shield with a centre line.
        cairo_move_to(cr, 32, 12);
        cairo_curve_to(cr, 38, 16, 44, 17, 49, 17);
        cairo_curve_to(cr, 49, 34, 45, 45, 32, 53);
        cairo_curve_to(cr, 19, 45, 15, 34, 15, 17);
        cairo_curve_to(cr, 20, 17, 26, 16, 32, 12);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_move_to(cr, 32, 19);
        cairo_line_to(cr, 32, 46);
        cairo_set_line_width(cr, 3);
        // The same blue as the disc before shading, so the line reads as a cut through the white
        // shield.
        setColor(cr, hex(0x3a78b5));
        cairo_stroke(cr);
    }
    return c;
}

Canvas spinner() {
    Canvas c(128, 128);
    cairo_t* cr = c.cr();
    cairo_set_line_width(cr, 12);
    // Butt ends keep the translucent pieces from overlapping in round caps, which would show as a
    // row of denser dots.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // A 300-degree arc that fades towards its tail; the gap makes the rotation visible.
    const int steps = 60;
    // Starts at -30 degrees and runs clockwise through 300 to the top, leaving the 60 degrees to
    // the right of the top open.
    const double start = -M_PI / 2 + M_PI / 3, sweep = 5 * M_PI / 3;
    for (int i = 0; i < steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        // Each piece covers 5 degrees and reaches 0.01 radians into the next, which hides the
        // hairline seams between them.
        cairo_arc(cr, 64, 64, 50, start + sweep * t, start + sweep * (t + 1.0 / steps) + 0.01);
        // Colour and opacity rise together, from white at 0.15 on the tail to nearly solid gold on
        // the last piece.
        setColor(cr, mix(palette::kWhite, palette::kGold, t), 0.15 + 0.85 * t);
        cairo_stroke(cr);
    }
    // Only the head gets a round end: a tiny arc at the end of the sweep, stroked with round caps
    // over the last piece.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, 64, 64, 50, start + sweep - 0.01, start + sweep);
    setColor(cr, palette::kGold);
    cairo_stroke(cr);
    return c;
}

// A ribbon: a main band with folded tails behind it at both ends.
Canvas banner(Rgb colour) {
    Canvas c(800, 160);
    cairo_t* cr = c.cr();
    const Rgb dark = shade(colour, 0.62), darker = shade(colour, 0.45);
    // The shadow has a canvas of its own so that it alone is blurred. It is painted before
    // everything else and offset 6 pixels down.
    Canvas shadow(800, 160);
    cairo_t* sc = shadow.cr();
    setColor(sc, hex(0x000000), 0.45);
    cairo_rectangle(sc, 90, 26, 620, 112);
    cairo_fill(sc);
    paintBlurred(cr, shadow, 12, 0, 6);
    for (int side = 0; side < 2; ++side) {
        // Mirrors the shapes for the right end: x0 + s * 20 is 20 on the left and 780 on the
        // right.
        const double s = side == 0 ? 1 : -1, x0 = side == 0 ? 0 : 800;
        // Tail with a notch.
        cairo_move_to(cr, x0 + s * 20, 44);
        cairo_line_to(cr, x0 + s * 150, 44);
        cairo_line_to(cr, x0 + s * 150, 144);
        cairo_line_to(cr, x0 + s * 20, 144);
        // The outer edge is drawn in to 58 at mid-height, which cuts the swallowtail.
        cairo_line_to(cr, x0 + s * 58, 94);
        cairo_close_path(cr);
        auto tail = verticalGradient(44, 144, shade(colour, 0.85), dark);
        cairo_set_source(cr, tail.get());
        cairo_fill(cr);
        // The fold where the band turns behind.
        cairo_move_to(cr, x0 + s * 110, 124);
        cairo_line_to(cr, x0 + s * 150, 144);
        cairo_line_to(cr, x0 + s * 150, 124);
        cairo_close_path(cr);
        setColor(cr, darker);
        cairo_fill(cr);
    }
    // Painted after the tails and folds, since it has to cover their inner ends from 110 to 150.
    // The tails reach down to 144, so 20 pixels of them show beneath the band.
    cairo_rectangle(cr, 110, 16, 580, 108);
    auto band = verticalGradient(16, 124, shade(colour, 1.18), shade(colour, 0.86));
    cairo_set_source(cr, band.get());
    cairo_fill(cr);
    // A stitched line inside each edge.
    const double dash[] = {10, 7};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 2.5);
    setColor(cr, palette::kWhite, 0.45);
    cairo_move_to(cr, 116, 26);
    cairo_line_to(cr, 684, 26);
    cairo_move_to(cr, 116, 114);
    cairo_line_to(cr, 684, 114);
    cairo_stroke(cr);
    // Back to solid lines, as a dash pattern otherwise stays with the context.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_rectangle(cr, 110, 16, 580, 10);
    setColor(cr, palette::kWhite, 0.12);
    cairo_fill(cr);
    return c;
}

Canvas spark() {
    Canvas c(32, 32);
    // The radius equals half the canvas and the last stop is transparent, so the spark fades out
    // before the corners and shows no square edge. The two outer stops share one gold, so only the
    // opacity changes there.
    PatternPtr g(cairo_pattern_create_radial(16, 16, 0, 16, 16, 16));
    cairo_pattern_add_color_stop_rgba(g.get(), 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g.get(), 0.25, 1, 0.93, 0.7, 0.9);
    cairo_pattern_add_color_stop_rgba(g.get(), 0.6, palette::kGold.r, palette::kGold.g,
                                      palette::kGold.b, 0.35);
    cairo_pattern_add_color_stop_rgba(g.get(), 1, palette::kGold.r, palette::kGold.g,
                                      palette::kGold.b, 0);
    cairo_set_source(c.cr(), g.get());
    cairo_paint(c.cr());
    return c;
}

Canvas rowGlow() {
    Canvas c(128, 64);
    Canvas glow(128, 64);
    // The margin of 14 on every side leaves room for the blur. The same shape is then filled
    // faintly and sharply on top, giving the glow a visible core.
    roundedRect(glow.cr(), 14, 14, 100, 36, 14);
    setColor(glow.cr(), shade(palette::kGold, 1.1), 0.9);
    cairo_fill(glow.cr());
    paintBlurred(c.cr(), glow, 12);
    roundedRect(c.cr(), 14, 14, 100, 36, 14);
    setColor(c.cr(), palette::kGold, 0.22);
    cairo_fill(c.cr());
    return c;
}

Canvas dot(bool on) {
    Canvas c(24, 24);
    // The two states differ in size as well as colour, so they can be told apart without relying
    // on the hue.
    circle(c.cr(), 12, 12, on ? 9 : 7);
    setColor(c.cr(), on ? palette::kGold : palette::kWhite, on ? 1.0 : 0.45);
    cairo_fill(c.cr());
    return c;
}

Canvas star(bool full) {
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    // Placed 2 pixels below the middle because a five-pointed star is not balanced around its
    // centre: its top reaches 28 up, its lower points only 22.7 down. It therefore spans about 6
    // to 57.
    starPath(cr, 32, 34, 28, 0.48);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (full) {
        auto grad =
            verticalGradient(6, 60, shade(palette::kGold, 1.3), shade(palette::kGold, 0.85));
        cairo_set_source(cr, grad.get());
        cairo_fill_preserve(cr);
        setColor(cr, shade(palette::kGold, 0.6));
    } else {
        // The hollow star keeps a faint dark fill so that its outline stands out on a light ground
        // too.
        setColor(cr, hex(0x000000), 0.25);
        cairo_fill_preserve(cr);
        setColor(cr, palette::kGold);
    }
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return c;
}

Canvas toast() {
    Canvas c(128, 72);
    roundedRect(c.cr(), 1, 1, 126, 70, 28);
    setColor(c.cr(), hex(0x111111), 0.78);
    cairo_fill(c.cr());
    return c;
}

Canvas checkbox(bool on) {
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    roundedRect(cr, 5, 5, 54, 54, 12);
    if (on) {
        auto grad =
            verticalGradient(5, 59, shade(palette::kGold, 1.12), shade(palette::kGold, 0.88));
        cairo_set_source(cr, grad.get());
        // Filling also clears the path, so the stroke further down draws only the tick and not the
        // outline of the box.
        cairo_fill(cr);
        cairo_move_to(cr, 18, 33);
        cairo_line_to(cr, 28, 43);
        cairo_line_to(cr, 47, 22);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 7);
        setColor(cr, palette::kWhite);
        cairo_stroke(cr);
    } else {
        setColor(cr, palette::kWhite);
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x9a917f));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    return c;
}

Canvas toggle(bool on) {
    Canvas c(120, 64);
    cairo_t* cr = c.cr();
    roundedRect(cr, 4, 8, 112, 48, 24);
    setColor(cr, on ? hex(0x2f9e5e) : hex(0x8d8d8d));
    cairo_fill(cr);
    roundedRect(cr, 4, 8, 112, 48, 24);
    setColor(cr, hex(0x000000), 0.15);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // 28 and 92 are the centres of the track's rounded ends, so the knob, 21 against their 24,
    // keeps an even margin of 3 pixels around the end.
    const double kx = on ? 92 : 28;
    circle(cr, kx, 34, 21);
    setColor(cr, hex(0x000000), 0.25);
    cairo_fill(cr);
    circle(cr, kx, 32, 21);
    setColor(cr, palette::kWhite);
    cairo_fill(cr);
    return c;
}

// Wraps a drawing function that needs no deck as a Picture. The function is captured by value, so
// the job stays valid after the list is built, and nothing is drawn until the job is called.
template <typename F>
Picture drawn(std::string path, F f) {
    return {std::move(path), [f](const Deck&) { return f(); }};
}

}  // namespace

// Listing is cheap: each entry holds only a path and a function. The drawing functions make a new
// canvas on each call and keep no state here, so the workers may run them side by side. Paths must
// differ, or two jobs would write the same file.
std::vector<Picture> tablePictures() {
    return {
        drawn("UI/felt.png", [] { return felt(false); }),
        drawn("UI/felt_lobby.png", [] { return felt(true); }),
        drawn("UI/button_primary.png", [] { return button(palette::kGold, false); }),
        drawn("UI/button_secondary.png", [] { return button(palette::kPanel, true); }),
        drawn("UI/button_danger.png", [] { return button(palette::kRed, false); }),
        drawn("UI/button_green.png", [] { return button(hex(0x2f9e5e), false); }),
        drawn("UI/panel.png", panel),
        drawn("UI/titlebar.png", titlebar),
        drawn("UI/badge.png", badge),
        drawn("UI/glow_ring.png", [] { return ring(true); }),
        drawn("UI/ring.png", [] { return ring(false); }),
        drawn("UI/nameplate.png", nameplate),
        drawn("UI/dealer_tag.png", dealerTag),
        drawn("UI/role_attack.png", [] { return roleTag(true); }),
        drawn("UI/role_defence.png", [] { return roleTag(false); }),
        drawn("UI/spinner.png", spinner),
        drawn("UI/banner_win.png", [] { return banner(palette::kGold); }),
        drawn("UI/banner_lose.png", [] { return banner(hex(0x6b7480)); }),
        drawn("UI/spark.png", spark),
        drawn("UI/row_glow.png", rowGlow),
        drawn("UI/dot_on.png", [] { return dot(true); }),
        drawn("UI/dot_off.png", [] { return dot(false); }),
        drawn("UI/star_full.png", [] { return star(true); }),
        drawn("UI/star_empty.png", [] { return star(false); }),
        drawn("UI/toast.png", toast),
        drawn("UI/checkbox_on.png", [] { return checkbox(true); }),
        drawn("UI/checkbox_off.png", [] { return checkbox(false); }),
        drawn("UI/switch_on.png", [] { return toggle(true); }),
        drawn("UI/switch_off.png", [] { return toggle(false); }),
    };
}

}  // namespace assetgen
