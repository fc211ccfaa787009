// The 256x256 app icons of the maker's games listed by the more-games catalogue
// (config/catalogue.json), one MoreGames/<keyword>.png per entry: a rounded tile with a
// gradient, a soft top light and a rim, around one drawn emblem per game. Relies on canvas.h
// and shapes.h; the keywords here must match the catalogue's.
#include "asset_gen/pictures.h"

#include <cmath>

#include "asset_gen/shapes.h"

namespace assetgen {

namespace {

// Draws each icon as layers on a square canvas, where later calls cover earlier ones.
// catalogueArtPictures pairs a keyword with a drawing function; when the picture is drawn, that
// function calls tile, which paints the background and runs the emblem callback inside its clip.
// Emblems are composed from helpers of two kinds: some, like rook, only add a path for the caller
// to fill, others, like card, paint completely. Shadows are made on a canvas of their own and
// painted before the shape they belong to.
constexpr int kSize = 256;
constexpr double kRadius = 54;
const Rgb kBlack = hex(0x000000);
const Rgb kIvory = hex(0xfbf6e9);

double rad(double degrees) { return degrees * M_PI / 180; }

// Fills the path that `shape` adds, blurred and offset below, as the emblem's shadow.
template <class Shape>
void dropShadow(cairo_t* cr, Shape&& shape, int radius = 8, double dy = 6, double alpha = 0.45) {
    // A separate canvas lets the blur touch the shadow alone. It starts with an identity transform
    // and does not inherit the one on `cr`, which is why card's outline does its own translating
    // and rotating.
    Canvas s(kSize, kSize);
    shape(s.cr());
    setColor(s.cr(), kBlack, alpha);
    cairo_fill(s.cr());
    paintBlurred(cr, s, radius, 0, dy);
}

// The tile: gradient from top to bottom, a light from above, the emblem clipped to the tile and
// a thin rim. `emblem` draws in tile coordinates.
template <class Emblem>
Canvas tile(Rgb top, Rgb bottom, Emblem&& emblem) {
    Canvas c(kSize, kSize);
    cairo_t* cr = c.cr();
    roundedRect(cr, 0, 0, kSize, kSize, kRadius);
    auto grad = verticalGradient(0, kSize, top, bottom);
    cairo_set_source(cr, grad.get());
    // The path is kept for the clip below. cairo_clip then consumes it, so the emblem starts with
    // an empty path.
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    // The light is centred above the tile and fades out 260 away, at y = 220 on the middle axis.
    // At the top edge the distance is 40, so the opacity is 0.30 * (1 - 30/250) = 0.264.
    PatternPtr light(cairo_pattern_create_radial(128, -40, 10, 128, -40, 260));
    cairo_pattern_add_color_stop_rgba(light.get(), 0, 1, 1, 1, 0.30);
    cairo_pattern_add_color_stop_rgba(light.get(), 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, light.get());
    cairo_paint(cr);
    emblem(cr);
    // Drops the clip along with any line cap, join, width or transform the emblem left behind, so
    // emblems need not reset them.
    cairo_restore(cr);
    // Inset by half the line width, the 4 wide stroke covers exactly the outer 4 units. Its radius
    // of 52 plus 2 follows the tile's corner of 54.
    roundedRect(cr, 2, 2, kSize - 4, kSize - 4, kRadius - 2);
    cairo_set_line_width(cr, 4);
    setColor(cr, palette::kWhite, 0.22);
    cairo_stroke(cr);
    return c;
}

// The same two suits that suitColour falls back to red for.
bool isRed(char suit) { return suit == 'L' || suit == 'F'; }

// A playing card centred on (cx, cy), turned by `angle` degrees: rank and small suit in the
// corner, a large suit in the middle.
void card(cairo_t* cr, double cx, double cy, double w, double h, double angle, char suit,
          const char* rank) {
    // Used on both the shadow canvas and the picture, so the two outlines match. The path survives
    // cairo_restore because cairo does not save it with the state, and its points were already
    // rotated when added.
    auto outline = [&](cairo_t* c) {
        cairo_save(c);
        cairo_translate(c, cx, cy);
        cairo_rotate(c, rad(angle));
        roundedRect(c, -w / 2, -h / 2, w, h, w * 0.1);
        cairo_restore(c);
    };
    dropShadow(cr, outline, 6, 4, 0.4);
    outline(cr);
    setColor(cr, kIvory);
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xb9b2a3));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // The symbols are placed from the card's centre in its own rotated axes. Offsets are fractions
    // of the size, so they scale with the card: at 92 by 132 the rank goes to about (-30, -49) and
    // the large suit to about (6, 11).
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rad(angle));
    setColor(cr, isRed(suit) ? palette::kRed : palette::kCharcoal);
    boldTextPath(cr, rank, -w / 2 + w * 0.17, -h / 2 + h * 0.13, h * 0.15);
    cairo_fill(cr);
    suitPath(cr, suit, -w / 2 + w * 0.17, -h / 2 + h * 0.28, h * 0.11);
    cairo_fill(cr);
    suitPath(cr, suit, w * 0.06, h * 0.08, h * 0.42);
    cairo_fill(cr);
    cairo_restore(cr);
}

Canvas mirel() {
    return tile(hex(0x2a8a57), palette::kFeltEdge, [](cairo_t* cr) {
        card(cr, 84, 140, 92, 132, -20, 'F', "A");
        card(cr, 172, 140, 92, 132, 20, 'L', "A");
        // The upright ace comes last so that it lies over the two tilted ones.
        card(cr, 128, 124, 96, 138, 0, 'S', "A");
        // The trump ribbon along the foot, in the house gold.
        roundedRect(cr, 40, 204, 176, 24, 12);
        auto gold = verticalGradient(204, 228, shade(palette::kGold, 1.3), shade(palette::kGold, 0.8));
        cairo_set_source(cr, gold.get());
        cairo_fill(cr);
        setColor(cr, hex(0x5a3d0c));
        boldTextPath(cr, "MIREL", 128, 216, 17);
        cairo_fill(cr);
    });
}

void leaf(cairo_t* cr, double x, double y, double len, double angle, Rgb colour) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The leaf is drawn along the positive x axis from its stem at (x, y). With y pointing down,
    // positive angles turn clockwise: length 64 at -160 degrees from (250, 70) puts the tip near
    // (190, 48), up and to the left.
    cairo_rotate(cr, rad(angle));
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, len * 0.3, -len * 0.35, len * 0.75, -len * 0.3, len, 0);
    cairo_curve_to(cr, len * 0.75, len * 0.3, len * 0.3, len * 0.35, 0, 0);
    cairo_close_path(cr);
    setColor(cr, colour);
    cairo_fill(cr);
    cairo_move_to(cr, 0, 0);
    // The vein stops at 90% of the length, short of the tip.
    cairo_line_to(cr, len * 0.9, 0);
    setColor(cr, shade(colour, 0.7));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

Canvas solitaireGrove() {
    return tile(hex(0x3fa36a), hex(0x11473b), [](cairo_t* cr) {
        leaf(cr, 250, 70, 64, -160, hex(0x8fd16a));
        leaf(cr, 246, 100, 52, -190, hex(0x6cbf5a));
        leaf(cr, 8, 200, 60, -25, hex(0x6cbf5a));
        leaf(cr, 14, 226, 48, 5, hex(0x8fd16a));
        const struct {
            char suit;
            const char* rank;
        } cascade[] = {{'S', "K"}, {'L', "Q"}, {'K', "J"}, {'F', "10"}};
        // Each card is 16 further right and 30 lower than the one before and covers it except for
        // its upper strip. The centres run from (100, 80) to (148, 170) and the tilt from -4 to 2
        // degrees. The loop bound must match the cascade table.
        for (int i = 0; i < 4; ++i) card(cr, 100 + i * 16, 80 + i * 30, 84, 118, -4 + i * 2, cascade[i].suit, cascade[i].rank);
    });
}

void anchor(cairo_t* cr, double cx, double top, double s) {
    // Draws with the source colour already set on `cr`, so the caller must choose it first. The
    // round cap and the width stay set afterwards.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 14 * s);
    circle(cr, cx, top + 16 * s, 14 * s);
    cairo_stroke(cr);
    cairo_move_to(cr, cx, top + 30 * s);
    cairo_line_to(cr, cx, top + 160 * s);
    // Shank and crossbar share one stroke, so a translucent colour is not laid down twice where
    // they cross.
    cairo_move_to(cr, cx - 44 * s, top + 62 * s);
    cairo_line_to(cr, cx + 44 * s, top + 62 * s);
    cairo_stroke(cr);
    // Running from 170 down to 10 degrees passes through 90, which is the bottom because y points
    // down. cairo_arc would go the other way round, over the top.
    cairo_arc_negative(cr, cx, top + 96 * s, 72 * s, rad(170), rad(10));
    cairo_stroke(cr);
}

Canvas rummyHarbor() {
    return tile(hex(0x2a64a8), hex(0x0c2344), [](cairo_t* cr) {
        setColor(cr, palette::kWhite, 0.16);
        anchor(cr, 128, 26, 1.25);
        // Gentle waves along the foot.
        for (int row = 0; row < 2; ++row) {
            const double y = 214 + row * 18;
            // Starts left of the tile and adds seven humps of 44, ending at 298, so both ends fall
            // outside the clip.
            cairo_move_to(cr, -10, y);
            for (int i = 0; i < 7; ++i)
                cairo_curve_to(cr, i * 44 + 8, y - 10, i * 44 + 30, y - 10, i * 44 + 34, y);
            // The lower row is fainter, 0.14 against 0.22.
            setColor(cr, palette::kWhite, 0.22 - row * 0.08);
            cairo_set_line_width(cr, 5);
            cairo_stroke(cr);
        }
        // Drawn left to right, so each seven overlaps the one before it.
        card(cr, 76, 122, 80, 114, -12, 'L', "7");
        card(cr, 128, 114, 80, 114, 0, 'S', "7");
        card(cr, 180, 122, 80, 114, 12, 'F', "7");
    });
}

void pips(cairo_t* cr, double cx, double cy, double size, int n) {
    const double d = size * 0.27, r = size * 0.09;
    // The offsets come in opposite pairs, so any even count taken from the front is symmetric:
    // first one diagonal, then the other, then the two sides.
    const double at[6][2] = {{-d, -d}, {d, d}, {d, -d}, {-d, d}, {-d, 0}, {d, 0}};
    // An odd count puts one pip in the centre and the rest in pairs. n = 5 gives the centre plus
    // the first four offsets, the corners; n = 6 uses the whole table. The table holds six
    // entries, so n must not exceed 7.
    if (n % 2) circle(cr, cx, cy, r);
    for (int i = 0; i < (n / 2) * 2; ++i) circle(cr, cx + at[i][0], cy + at[i][1], r);
    // One fill for all the pips, in the colour the caller has set.
    cairo_fill(cr);
}

Canvas ludoLanterns() {
    return tile(hex(0xf08a3c), hex(0x8f2424), [](cairo_t* cr) {
        const double x = 44, y = 40, s = 168;
        auto board = [&](cairo_t* c) { roundedRect(c, x, y, s, s, 18); };
        dropShadow(cr, board, 10, 6, 0.45);
        board(cr);
        setColor(cr, kIvory);
        cairo_fill(cr);
        const Rgb homes[4] = {hex(0xd9443a), hex(0x3aa35a), hex(0xf1c232), hex(0x3b78d8)};
        const double q = s * 0.40;
        // Clockwise from the top left, in the order of `homes`. With q = 67.2 the homes start at x
        // = 52 and x = 136.8, which leaves a band of 17.6 between them.
        const double corners[4][2] = {{x + 8, y + 8}, {x + s - q - 8, y + 8}, {x + s - q - 8, y + s - q - 8}, {x + 8, y + s - q - 8}};
        for (int i = 0; i < 4; ++i) {
            roundedRect(cr, corners[i][0], corners[i][1], q, q, 10);
            setColor(cr, homes[i]);
            cairo_fill(cr);
            circle(cr, corners[i][0] + q / 2, corners[i][1] + q / 2, q * 0.3);
            setColor(cr, palette::kWhite);
            cairo_fill(cr);
            circle(cr, corners[i][0] + q / 2, corners[i][1] + q / 2, q * 0.17);
            setColor(cr, shade(homes[i], 0.85));
            cairo_fill(cr);
        }
        // The centre: four triangles meeting in the middle, each in its home's colour.
        const double cx = x + s / 2, cy = y + s / 2, h = s * 0.1;
        // Listed as top, right, bottom, left, two outer points per triangle. Index i picks the
        // same colour as home i, so this order and that of `corners` have to change together. The
        // square reaches 16.8 from the centre and overlaps the homes' inner corners, so it is
        // drawn after them.
        const double tri[4][4] = {{-h, -h, h, -h}, {h, -h, h, h}, {h, h, -h, h}, {-h, h, -h, -h}};
        for (int i = 0; i < 4; ++i) {
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, cx + tri[i][0], cy + tri[i][1]);
            cairo_line_to(cr, cx + tri[i][2], cy + tri[i][3]);
            cairo_close_path(cr);
            setColor(cr, homes[i]);
            cairo_fill(cr);
        }
        // A die tumbling over the corner.
        cairo_save(cr);
        cairo_translate(cr, 192, 190);
        cairo_rotate(cr, rad(18));
        auto die = [](cairo_t* c) { roundedRect(c, -34, -34, 68, 68, 14); };
        dropShadow(cr, die, 6, 5, 0.5);
        die(cr);
        setColor(cr, palette::kWhite);
        cairo_fill_preserve(cr);
        setColor(cr, hex(0xc9c2b2));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        setColor(cr, palette::kCharcoal);
        pips(cr, 0, 0, 68, 5);
        cairo_restore(cr);
    });
}

Canvas spadesSummit() {
    return tile(hex(0x7a55c4), hex(0x24164a), [](cairo_t* cr) {
        // A fixed seed keeps the generator's sequence the same on every run. All stars share it,
        // so one more draw in the loop would change the values every later star gets.
        Rng rng(7);
        for (int i = 0; i < 18; ++i) {
            // Star centres stay at y = 120 or above, clear of the back range, whose highest peak
            // is at y = 140. Radii run from 0.8 to just under 2.6.
            circle(cr, rng.range(10, 246), rng.range(10, 120), rng.uniform() * 1.8 + 0.8);
            setColor(cr, palette::kWhite, 0.5 + rng.uniform() * 0.4);
            cairo_fill(cr);
        }
        // Two ranges of peaks; the front one has snow caps.
        cairo_move_to(cr, 0, 256);
        cairo_line_to(cr, 0, 196);
        cairo_line_to(cr, 60, 150);
        cairo_line_to(cr, 110, 190);
        cairo_line_to(cr, 170, 140);
        cairo_line_to(cr, 256, 200);
        cairo_line_to(cr, 256, 256);
        cairo_close_path(cr);
        setColor(cr, hex(0x3b2a72));
        cairo_fill(cr);
        cairo_move_to(cr, 0, 256);
        cairo_line_to(cr, 0, 230);
        cairo_line_to(cr, 90, 172);
        cairo_line_to(cr, 150, 214);
        cairo_line_to(cr, 200, 184);
        cairo_line_to(cr, 256, 222);
        cairo_line_to(cr, 256, 256);
        cairo_close_path(cr);
        setColor(cr, hex(0x1a1036));
        cairo_fill(cr);
        // Begins on the front range's peak at (90, 172) and follows its slopes closely on both
        // sides; moving that peak means moving these points too.
        cairo_move_to(cr, 90, 172);
        cairo_line_to(cr, 110, 185);
        cairo_line_to(cr, 98, 184);
        cairo_line_to(cr, 90, 192);
        cairo_line_to(cr, 80, 182);
        cairo_line_to(cr, 72, 184);
        cairo_close_path(cr);
        setColor(cr, palette::kWhite, 0.9);
        cairo_fill(cr);
        auto spade = [](cairo_t* c) { suitPath(c, 'S', 128, 104, 132); };
        dropShadow(cr, spade, 10, 6, 0.5);
        spade(cr);
        // Runs from gold mixed 45% towards white at y = 40 to gold at 75% at y = 170.
        auto gold = verticalGradient(40, 170, shade(palette::kGold, 1.45), shade(palette::kGold, 0.75));
        cairo_set_source(cr, gold.get());
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x5a3d0c));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    });
}

// A game tile standing on its green base, face up, turned by `angle` degrees.
template <class Face>
void gameTile(cairo_t* cr, double cx, double cy, double angle, Face&& face) {
    const double w = 96, h = 128, depth = 12;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rad(angle));
    // The base is 12 longer than the ivory face laid over it, so a green strip is left along the
    // lower edge.
    auto base = [&](cairo_t* c) { roundedRect(c, -w / 2, -h / 2, w, h + depth, 14); };
    Canvas shadow(kSize, kSize);
    {
        cairo_t* s = shadow.cr();
        // The shadow canvas needs the tile's position and angle again, since it has a transform of
        // its own.
        cairo_translate(s, cx, cy);
        cairo_rotate(s, rad(angle));
        base(s);
        setColor(s, kBlack, 0.45);
        cairo_fill(s);
    }
    cairo_restore(cr);
    // Painted after the transform is restored, so the shadow falls straight down whatever the
    // tile's angle.
    paintBlurred(cr, shadow, 8, 0, 6);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rad(angle));
    base(cr);
    setColor(cr, hex(0x1f7a4a));
    cairo_fill(cr);
    roundedRect(cr, -w / 2, -h / 2, w, h, 14);
    auto ivory = verticalGradient(-h / 2, h / 2, palette::kWhite, hex(0xece3cc));
    cairo_set_source(cr, ivory.get());
    cairo_fill(cr);
    // The face draws from the tile's centre in its rotated axes and receives the size, here 96 by
    // 128.
    face(cr, w, h);
    cairo_restore(cr);
}

Canvas tilesMeadow() {
    return tile(hex(0xb7dc5a), hex(0x3f7f2a), [](cairo_t* cr) {
        // Meadow flowers behind the tiles.
        const double flowers[4][2] = {{36, 50}, {222, 40}, {30, 214}, {226, 206}};
        for (const auto& f : flowers) {
            for (int p = 0; p < 5; ++p) {
                const double a = rad(p * 72);
                // Petals sit 10 from the flower's centre with radius 7, so neighbours overlap. The
                // gold disc goes on last, over their inner edges.
                circle(cr, f[0] + 10 * std::cos(a), f[1] + 10 * std::sin(a), 7);
                setColor(cr, palette::kWhite, 0.9);
                cairo_fill(cr);
            }
            circle(cr, f[0], f[1], 6);
            setColor(cr, palette::kGold);
            cairo_fill(cr);
        }
        gameTile(cr, 94, 124, -10, [](cairo_t* c, double, double) {
            // Three stalks of bamboo.
            for (int i = -1; i <= 1; ++i) {
                for (int seg = 0; seg < 3; ++seg) {
                    // Segments are 28 long at a pitch of 32, which leaves gaps of 4. They span -46
                    // to 46, centred on the face; the middle one of the middle stalk is red.
                    roundedRect(c, i * 24 - 6, -46 + seg * 32, 12, 28, 5);
                    setColor(c, seg == 1 && i == 0 ? palette::kRed : hex(0x2e8b57));
                    cairo_fill(c);
                }
            }
        });
        gameTile(cr, 164, 136, 8, [](cairo_t* c, double, double) {
            // Three circles on the diagonal.
            const Rgb colours[3] = {hex(0x3b78d8), palette::kRed, hex(0x2e8b57)};
            for (int i = -1; i <= 1; ++i) {
                // The centres are (-24, -34), (0, 0) and (24, 34), and i + 1 turns -1..1 into the
                // colour index. The white disc of radius 8 leaves a coloured ring 9 wide.
                circle(c, i * 24, i * 34, 17);
                setColor(c, colours[i + 1]);
                cairo_fill(c);
                circle(c, i * 24, i * 34, 8);
                setColor(c, palette::kWhite);
                cairo_fill(c);
            }
        });
    });
}

void rook(cairo_t* cr, double cx, double base, double s) {
    // Adds the path only. `base` is the y of the foot and the figure rises 150 * s above it. The
    // points go up the right side, across the battlements and down the left as mirror images, so a
    // change on one side needs its twin on the other.
    cairo_move_to(cr, cx - 52 * s, base);
    cairo_line_to(cr, cx + 52 * s, base);
    cairo_line_to(cr, cx + 52 * s, base - 18 * s);
    cairo_line_to(cr, cx + 38 * s, base - 30 * s);
    cairo_line_to(cr, cx + 30 * s, base - 108 * s);
    cairo_line_to(cr, cx + 44 * s, base - 122 * s);
    cairo_line_to(cr, cx + 44 * s, base - 150 * s);
    cairo_line_to(cr, cx + 26 * s, base - 150 * s);
    cairo_line_to(cr, cx + 26 * s, base - 136 * s);
    cairo_line_to(cr, cx + 9 * s, base - 136 * s);
    cairo_line_to(cr, cx + 9 * s, base - 150 * s);
    cairo_line_to(cr, cx - 9 * s, base - 150 * s);
    cairo_line_to(cr, cx - 9 * s, base - 136 * s);
    cairo_line_to(cr, cx - 26 * s, base - 136 * s);
    cairo_line_to(cr, cx - 26 * s, base - 150 * s);
    cairo_line_to(cr, cx - 44 * s, base - 150 * s);
    cairo_line_to(cr, cx - 44 * s, base - 122 * s);
    cairo_line_to(cr, cx - 30 * s, base - 108 * s);
    cairo_line_to(cr, cx - 38 * s, base - 30 * s);
    cairo_line_to(cr, cx - 52 * s, base - 18 * s);
    cairo_close_path(cr);
}

Canvas chessClocktower() {
    return tile(hex(0x56627a), hex(0x161b26), [](cairo_t* cr) {
        // The clock face behind the tower.
        const double cx = 128, cy = 104, r = 82;
        circle(cr, cx, cy, r);
        setColor(cr, palette::kGold, 0.22);
        // Keeps the circle so its rim can be stroked over the faint face.
        cairo_fill_preserve(cr);
        setColor(cr, palette::kGold, 0.8);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        for (int i = 0; i < 12; ++i) {
            const double a = rad(i * 30);
            // Every third mark is longer, starting at 62 from the centre instead of 70. Sine for x
            // and minus cosine for y put angle 0 at the top and turn clockwise, so i = 3 lands on
            // the right.
            const double in = i % 3 ? r - 12 : r - 20;
            cairo_move_to(cr, cx + in * std::sin(a), cy - in * std::cos(a));
            cairo_line_to(cr, cx + (r - 5) * std::sin(a), cy - (r - 5) * std::cos(a));
        }
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        cairo_move_to(cr, cx, cy);
        // The long hand points at the two, ending near (173, 78); the shorter one below points at
        // the ten.
        cairo_line_to(cr, cx + 52 * std::sin(rad(60)), cy - 52 * std::cos(rad(60)));
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + 34 * std::sin(rad(300)), cy - 34 * std::cos(rad(300)));
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        // At scale 1.05 the tower stands from y = 232 up to 74.5, within the ivory gradient's span
        // of 70 to 232.
        auto tower = [](cairo_t* c) { rook(c, 128, 232, 1.05); };
        dropShadow(cr, tower, 10, 6, 0.55);
        tower(cr);
        auto ivory = verticalGradient(70, 232, palette::kWhite, hex(0xd8ccb0));
        cairo_set_source(cr, ivory.get());
        cairo_fill_preserve(cr);
        setColor(cr, shade(palette::kGold, 0.6));
        cairo_set_line_width(cr, 3);
        // Round joins keep the outline from forming sharp points at the battlement corners.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        // Its window.
        roundedRect(cr, 119, 120, 18, 30, 9);
        setColor(cr, hex(0x2b2b2b), 0.8);
        cairo_fill(cr);
    });
}

Picture icon(const char* keyword, Canvas (*draw)()) {
    // The function pointer is copied into the callback, which ignores the deck because these icons
    // do not depend on card art. The keyword becomes the file name unchanged.
    return {std::string("MoreGames/") + keyword + ".png", [draw](const Deck&) { return draw(); }};
}

}  // namespace

std::vector<Picture> catalogueArtPictures() {
    return {icon("mirel", mirel),
            icon("solitaire_grove", solitaireGrove),
            icon("rummy_harbor", rummyHarbor),
            icon("ludo_lanterns", ludoLanterns),
            icon("spades_summit", spadesSummit),
            icon("tiles_meadow", tilesMeadow),
            icon("chess_clocktower", chessClocktower)};
}

}  // namespace assetgen
