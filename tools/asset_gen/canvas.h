// Drawing surfaces for the asset generator: RAII owners of cairo and librsvg handles, PNG
// output that reports the file and the reason, and the shape and blur helpers shared by the
// pictures. Relies on cairo (image surfaces, ARGB32 premultiplied) and librsvg.
#pragma once

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace assetgen {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct SvgDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;
using SvgPtr = std::unique_ptr<RsvgHandle, SvgDeleter>;

// A colour with channels in [0, 1]; opacity is given where it is drawn.
struct Rgb {
    double r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
Rgb hex(std::uint32_t rgb);
Rgb mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b
Rgb shade(Rgb c, double f);       // f < 1 darkens, f > 1 lightens towards white

// The house palette.
namespace palette {
inline const Rgb kFeltCentre = hex(0x1f6b43);
inline const Rgb kFeltEdge = hex(0x0d3b24);
inline const Rgb kGold = hex(0xe8b64c);
inline const Rgb kPanel = hex(0xf7f3ea);
inline const Rgb kCharcoal = hex(0x2b2b2b);
inline const Rgb kRed = hex(0xc8423b);
inline const Rgb kWhite = hex(0xffffff);
}  // namespace palette

// A transparent ARGB32 picture with its drawing context.
class Canvas {
  public:
    Canvas(int width, int height);
    cairo_t* cr() const { return cr_.get(); }
    cairo_surface_t* surface() const { return surface_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    bool ok() const;
    // Writes the picture as PNG, creating parent folders; logs the file and reason on failure.
    bool savePng(const std::filesystem::path& file) const;

  private:
    int width_;
    int height_;
    SurfacePtr surface_;
    ContextPtr cr_;
};

void setColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void circle(cairo_t* cr, double cx, double cy, double r);
// A vertical linear gradient from top to bottom over [y0, y1].
PatternPtr verticalGradient(double y0, double y1, Rgb top, Rgb bottom, double alpha = 1.0);

// Three box-blur passes (close to a Gaussian) over a premultiplied ARGB32 surface.
void blur(cairo_surface_t* surface, int radius);
// Paints the shape currently drawn on `shape` blurred, as a soft glow or shadow, onto `cr`.
void paintBlurred(cairo_t* cr, const Canvas& shape, int radius, double dx = 0, double dy = 0);

// Deterministic pseudo-random numbers so that every build draws the same pictures.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform();           // [0, 1)
    int range(int lo, int hi);  // inclusive

  private:
    std::uint64_t state_;
};

// Logs a prefixed failure line on stderr.
void logError(const std::string& what);

}  // namespace assetgen
