// Robot avatars (one per roster id, round, each with its own background and features) and the
// default profile picture. The id alone decides the look, so every build draws the same faces.
// Relies on canvas.h.
#include "asset_gen/pictures.h"

#include <cmath>

namespace assetgen {

namespace {

// Backgrounds are saturated mid tones; heads are light so that they stand out on any of them.
const std::uint32_t kBackgrounds[] = {0x3f7cc4, 0xd9704a, 0x5aa469, 0x8a63c2, 0xd4a53a, 0x3aa3a3,
                                      0xc45a7e, 0x6c8a3c, 0x4a5fb8, 0xb8663a, 0x2f8f7a, 0x9a4fa0};
// The number of entries here and in the other two colour tables is repeated as the last argument
// of pick in lookFor, so both must change together. Reordering a table changes existing faces.
const std::uint32_t kHeads[] = {0xe9edf1, 0xf3e6c8, 0xcfe3ea, 0xf1d3c4, 0xd9e7cf,
                                0xe4dcf0, 0xf5f1e6, 0xd0d6dc, 0xf0e0a8};
const std::uint32_t kAccents[] = {0xe8b64c, 0xc8423b, 0x2b2b2b, 0x3a78b5, 0x2f9e5e, 0xf07f3c};

// Everything that sets one robot apart. The int fields select a case in the drawing functions
// below, where the highest value of shape, eyes, mouth and ears falls into the default branch.
struct Look {
    Rgb background, head, accent;
    int shape, eyes, mouth, antenna, ears;
};

// Turns the id into table indexes by plain arithmetic, with no random source. For id 7: background
// (49 + 5) % 12 = 6, head (35 + 2) % 9 = 1, accent (7 + 3) % 6 = 4, shape 7 % 3 = 1, eyes 15 % 5 =
// 0 and mouth 23 % 4 = 3.
Look lookFor(int id) {
    const auto pick = [id](int stride, int offset, int count) {
        // The second modulo keeps the index in 0 to count - 1 for a negative id too, since % in
        // C++ keeps the sign of the left side.
        return ((id * stride + offset) % count + count) % count;
    };
    Look l;
    // Stride 7 shares no factor with 12, so twelve ids in a row get twelve different backgrounds.
    // The other fixed strides are chosen alike: 5 with 9, 2 with 5, 3 with 4.
    l.background = hex(kBackgrounds[pick(7, 5, 12)]);
    l.head = hex(kHeads[pick(5, 2, 9)]);
    l.accent = hex(kAccents[pick(1, 3, 6)]);
    l.shape = pick(1, 0, 3);
    l.eyes = pick(2, 1, 5);
    l.mouth = pick(3, 2, 4);
    l.antenna = pick(1, id / 3, 4);
    // The offset moves on by one every four ids, so ears do not simply repeat with the head shape:
    // ids 1 and 4 both have shape 1, but ears 1 and 2.
    l.ears = pick(1, id / 4, 3);
    return l;
}

// Only lays down the outline, in units of a 192-wide picture scaled by s. The caller fills and
// strokes it, so the same path serves both.
void headPath(cairo_t* cr, int shape, double s) {
    switch (shape) {
        case 0:
            roundedRect(cr, 48 * s, 58 * s, 96 * s, 86 * s, 22 * s);
            break;  // boxy
        case 1:
            circle(cr, 96 * s, 102 * s, 50 * s);
            break;  // round
        default:    // a screen
            // A flat top and bottom joined by curves that bow outwards, narrowing from 88 units at
            // the top to 72 at the bottom.
            cairo_move_to(cr, 52 * s, 60 * s);
            cairo_line_to(cr, 140 * s, 60 * s);
            cairo_curve_to(cr, 148 * s, 100 * s, 146 * s, 130 * s, 132 * s, 146 * s);
            cairo_line_to(cr, 60 * s, 146 * s);
            cairo_curve_to(cr, 46 * s, 130 * s, 44 * s, 100 * s, 52 * s, 60 * s);
            cairo_close_path(cr);
    }
}

void drawEyes(cairo_t* cr, const Look& l, double s) {
    const double y = 94 * s;
    const Rgb ink = hex(0x1d2430);
    switch (l.eyes) {
        case 0:  // round eyes with pupils and a glint
            for (double x : {76.0, 116.0}) {
                circle(cr, x * s, y, 13 * s);
                setColor(cr, palette::kWhite);
                // Keeps the circle as the current path so that the outline can be stroked along
                // it.
                cairo_fill_preserve(cr);
                setColor(cr, ink);
                cairo_set_line_width(cr, 3 * s);
                cairo_stroke(cr);
                // The pupil is filled with the ink still set from the outline. It sits two units
                // right and down of the eye's centre, which gives the face its sideways look.
                circle(cr, (x + 2) * s, y + 2 * s, 6.5 * s);
                cairo_fill(cr);
                circle(cr, (x + 4) * s, y - 1 * s, 2.2 * s);
                setColor(cr, palette::kWhite);
                cairo_fill(cr);
            }
            break;
        case 1:  // a visor with two lights
            roundedRect(cr, 60 * s, y - 14 * s, 72 * s, 28 * s, 14 * s);
            setColor(cr, ink);
            cairo_fill(cr);
            for (double x : {80.0, 112.0}) {
                circle(cr, x * s, y, 7 * s);
                // The near-black accent would vanish on the dark visor, so gold takes its place.
                // Comparing against hex of the same table value is exact, as both go through the
                // same conversion.
                setColor(cr, l.accent == hex(0x2b2b2b) ? palette::kGold : l.accent);
                cairo_fill(cr);
            }
            break;
        case 2:  // one big lens
            circle(cr, 96 * s, y, 20 * s);
            setColor(cr, ink);
            cairo_fill(cr);
            circle(cr, 96 * s, y, 11 * s);
            // The same swap as for the visor, here to a blue, because the iris lies on a dark
            // lens.
            setColor(cr, l.accent == hex(0x2b2b2b) ? hex(0x3a78b5) : l.accent);
            cairo_fill(cr);
            circle(cr, 101 * s, y - 5 * s, 4 * s);
            setColor(cr, palette::kWhite, 0.9);
            cairo_fill(cr);
            break;
        case 3:  // square screen eyes
            for (double x : {76.0, 116.0}) {
                roundedRect(cr, (x - 11) * s, y - 11 * s, 22 * s, 22 * s, 5 * s);
                setColor(cr, ink);
                cairo_fill(cr);
                roundedRect(cr, (x - 5) * s, y - 5 * s, 10 * s, 10 * s, 2 * s);
                setColor(cr, hex(0x7fe0ff));
                cairo_fill(cr);
            }
            break;
        default:  // happy closed arcs
            cairo_set_line_width(cr, 6 * s);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            setColor(cr, ink);
            for (double x : {76.0, 116.0}) {
                // Angles grow clockwise on screen because y points down, so 1.1 to 1.9 pi is the
                // upper part of the circle and the eye curves like a closed, smiling one.
                cairo_arc(cr, x * s, y + 5 * s, 11 * s, M_PI * 1.1, M_PI * 1.9);
                // Stroking inside the loop empties the path; otherwise cairo_arc would join the
                // second eye to the first with a line.
                cairo_stroke(cr);
            }
            break;
    }
}

void drawMouth(cairo_t* cr, const Look& l, double s) {
    const double y = 126 * s;
    const Rgb ink = hex(0x1d2430);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    switch (l.mouth) {
        case 0:  // speaker grille
            roundedRect(cr, 74 * s, y - 8 * s, 44 * s, 16 * s, 6 * s);
            setColor(cr, ink);
            cairo_fill(cr);
            cairo_set_line_width(cr, 2.5 * s);
            setColor(cr, l.head);
            for (int i = 1; i < 5; ++i) {
                // Steps of 8.8 split the 44-unit grille into five equal parts, with bars at 82.8,
                // 91.6, 100.4 and 109.2. Each move starts a separate line, so one stroke after the
                // loop draws all four.
                cairo_move_to(cr, (74 + i * 8.8) * s, y - 6 * s);
                cairo_line_to(cr, (74 + i * 8.8) * s, y + 6 * s);
            }
            cairo_stroke(cr);
            break;
        case 1:  // smile
            cairo_set_line_width(cr, 6 * s);
            setColor(cr, ink);
            // The lower part of a circle centred 14 units above the mouth line, so the smile's
            // lowest point is at 132.
            cairo_arc(cr, 96 * s, y - 14 * s, 20 * s, M_PI * 0.2, M_PI * 0.8);
            cairo_stroke(cr);
            break;
        case 2:  // a row of lights
            for (int i = 0; i < 5; ++i) {
                // Five dots from 80 to 112, centred on 96. The even ones take the accent, so both
                // ends and the middle are lit.
                circle(cr, (80 + i * 8) * s, y, 3.2 * s);
                setColor(cr, i % 2 ? ink : l.accent);
                cairo_fill(cr);
            }
            break;
        default:  // surprised
            circle(cr, 96 * s, y, 7 * s);
            setColor(cr, ink);
            cairo_fill(cr);
            break;
    }
}

// Drawn before the head, which then covers the feet of the stems. Stems are a darker shade of the
// head colour, so they suit any head.
void drawAntenna(cairo_t* cr, const Look& l, double s) {
    const Rgb stem = shade(l.head, 0.6);
    cairo_set_line_width(cr, 5 * s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    switch (l.antenna) {
        case 0:
            setColor(cr, stem);
            cairo_move_to(cr, 96 * s, 60 * s);
            cairo_line_to(cr, 96 * s, 34 * s);
            cairo_stroke(cr);
            circle(cr, 96 * s, 30 * s, 8 * s);
            setColor(cr, l.accent);
            cairo_fill(cr);
            break;
        case 1:
            setColor(cr, stem);
            cairo_move_to(cr, 78 * s, 62 * s);
            cairo_line_to(cr, 66 * s, 38 * s);
            cairo_move_to(cr, 114 * s, 62 * s);
            cairo_line_to(cr, 126 * s, 38 * s);
            cairo_stroke(cr);
            circle(cr, 66 * s, 36 * s, 6 * s);
            circle(cr, 126 * s, 36 * s, 6 * s);
            setColor(cr, l.accent);
            cairo_fill(cr);
            break;
        case 2:  // a dome light
            // From pi to 2 pi is the upper half of the circle; closing the path gives the dome its
            // flat base.
            cairo_arc(cr, 96 * s, 58 * s, 14 * s, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            setColor(cr, l.accent);
            cairo_fill(cr);
            break;
        default:
            break;
    }
}

void drawEars(cairo_t* cr, const Look& l, double s) {
    const Rgb side = shade(l.head, 0.72);
    switch (l.ears) {
        case 0:  // bolts
            // The centres lie 54 units either side of 96. The inner edges reach under the boxy
            // head, which is painted later, so the bolts look attached.
            for (double x : {42.0, 150.0}) {
                roundedRect(cr, (x - 8) * s, 88 * s, 16 * s, 26 * s, 5 * s);
                setColor(cr, side);
                cairo_fill(cr);
            }
            break;
        case 1:  // headphones
            cairo_set_line_width(cr, 7 * s);
            setColor(cr, hex(0x2b2b2b));
            // The band has the centre of the round head but radius 58 against 50, so it stays
            // visible above it.
            cairo_arc(cr, 96 * s, 102 * s, 58 * s, M_PI * 1.08, M_PI * 1.92);
            cairo_stroke(cr);
            for (double x : {40.0, 152.0}) {
                roundedRect(cr, (x - 10) * s, 84 * s, 20 * s, 36 * s, 9 * s);
                // The band already has the near-black colour, so cups with that accent turn red to
                // stand apart from it.
                setColor(cr, l.accent == hex(0x2b2b2b) ? palette::kRed : l.accent);
                cairo_fill(cr);
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Paints from back to front: background, body, ears, antenna, head, then the features. Later
// layers hide the joints of earlier ones, so the order matters.
Canvas drawAvatar(int id, int size) {
    const Look l = lookFor(id);
    // All the shapes are laid out for a 192-pixel picture; s scales them to the size asked for.
    const double s = size / 192.0;
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    // The clip stays on for the whole drawing. It makes the avatar round and cuts off whatever
    // reaches past the circle.
    circle(cr, size / 2.0, size / 2.0, size / 2.0);
    cairo_clip(cr);
    // The small inner circle sits up and left of the middle, so the light seems to come from
    // there.
    PatternPtr bg(cairo_pattern_create_radial(size * 0.45, size * 0.35, size * 0.05, size / 2.0,
                                              size / 2.0, size * 0.6));
    const Rgb light = shade(l.background, 1.25), dark = shade(l.background, 0.78);
    cairo_pattern_add_color_stop_rgb(bg.get(), 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(bg.get(), 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, bg.get());
    cairo_paint(cr);

    // Shoulders and neck under the head.
    roundedRect(cr, 30 * s, 158 * s, 132 * s, 70 * s, 30 * s);
    setColor(cr, shade(l.head, 0.8));
    cairo_fill(cr);
    // The neck spans 140 to 162 and so overlaps the body, which starts at 158, as well as the
    // lower edge of each head shape.
    cairo_rectangle(cr, 82 * s, 140 * s, 28 * s, 22 * s);
    setColor(cr, shade(l.head, 0.62));
    cairo_fill(cr);
    circle(cr, 96 * s, 176 * s, 7 * s);
    setColor(cr, l.accent);
    cairo_fill(cr);

    // Antennae after the headphones so their stems cross the band.
    drawEars(cr, l, s);
    drawAntenna(cr, l, s);
    headPath(cr, l.shape, s);
    // Runs over the height of the head; beyond its ends cairo carries on the end colours, which
    // the slightly taller round head needs.
    PatternPtr face(cairo_pattern_create_linear(0, 56 * s, 0, 148 * s));
    const Rgb top = shade(l.head, 1.1), bottom = shade(l.head, 0.86);
    cairo_pattern_add_color_stop_rgb(face.get(), 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(face.get(), 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, face.get());
    // The head outline is kept for the darker stroke that follows.
    cairo_fill_preserve(cr);
    setColor(cr, shade(l.head, 0.55));
    cairo_set_line_width(cr, 3 * s);
    cairo_stroke(cr);
    drawEyes(cr, l, s);
    drawMouth(cr, l, s);
    return c;
}

// Returns file names with drawing functions; nothing is drawn until one of these is called. The
// deck parameter is ignored here, but the brand pictures, which share the type, need it.
std::vector<Picture> avatarPictures(const std::vector<Robot>& roster) {
    std::vector<Picture> out;
    for (const Robot& r : roster) {
        // The function may run after the loop has ended, so it captures a copy of the id and not a
        // reference to the roster entry.
        const int id = r.id;
        out.push_back({"Avatar/U_" + std::to_string(id) + ".png",
                       [id](const Deck&) { return drawAvatar(id); }});
    }
    // Added whatever the roster holds, even when it is empty.
    out.push_back({"UI/default_profile.png", [](const Deck&) {
                       // A neutral silhouette on a soft blue-grey.
                       Canvas c(256, 256);
                       cairo_t* cr = c.cr();
                       circle(cr, 128, 128, 128);
                       cairo_clip(cr);
                       auto bg = verticalGradient(0, 256, hex(0xd6e0e7), hex(0xa9bac6));
                       cairo_set_source(cr, bg.get());
                       cairo_paint(cr);
                       setColor(cr, hex(0xf4f7f9));
                       circle(cr, 128, 100, 46);
                       cairo_fill(cr);
                       // Two mirrored curves rise from the bottom edge to the top of the shoulders
                       // at (128, 162). The lower corners lie outside the circle and are clipped
                       // away.
                       cairo_move_to(cr, 36, 256);
                       cairo_curve_to(cr, 36, 186, 78, 162, 128, 162);
                       cairo_curve_to(cr, 178, 162, 220, 186, 220, 256);
                       cairo_close_path(cr);
                       cairo_fill(cr);
                       return c;
                   }});
    return out;
}

}  // namespace assetgen
