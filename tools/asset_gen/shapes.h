// Vector shapes shared by several pictures: the four suit symbols and a few glyph parts.
// Each adds a closed path to the cairo context; the caller fills or strokes it. Relies on cairo.
#pragma once

#include <cairo.h>

namespace assetgen {

// A suit symbol centred on (cx, cy), `size` pixels tall. Suits by their game letters:
// L hearts, S spades, F diamonds, K clubs.
void suitPath(cairo_t* cr, char suit, double cx, double cy, double size);

// A five-pointed star centred on (cx, cy) with outer radius r.
void starPath(cairo_t* cr, double cx, double cy, double r, double innerRatio = 0.45);

// A key lying along +x: ring at (cx, cy) of radius r, shaft of length `length`.
void keyPath(cairo_t* cr, double cx, double cy, double r, double length);

// Text in DejaVu Sans Bold as a path, its ink box centred on (cx, cy).
void boldTextPath(cairo_t* cr, const char* text, double cx, double cy, double size);

}  // namespace assetgen
