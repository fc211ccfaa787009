// Cairo helpers of the asset generator; see canvas.h.
#include "asset_gen/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

namespace assetgen {

// Turns colours, paths and pixel buffers into finished PNG pictures. Drawing code builds a Canvas,
// adds paths such as roundedRect through its cairo context, and sets a source with setColor or
// verticalGradient. It then saves through savePng, which checks ok() once at the end because cairo
// keeps the first error in the context. Blurring bypasses cairo and edits the surface's pixels in
// place, so it is framed by a flush and a dirty mark.
Rgb hex(std::uint32_t rgb) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb shade(Rgb c, double f) {
    if (f <= 1.0) return {c.r * f, c.g * f, c.b * f};
    return mix(c, palette::kWhite, std::min(1.0, f - 1.0));
}

// cr_ is created from surface_, so surface_ must stay declared before cr_ in the class. A failed
// cairo create call returns an error object rather than null, which is why ok() can query both
// handles.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_.get())) {
    cairo_set_antialias(cr_.get(), CAIRO_ANTIALIAS_BEST);
}

bool Canvas::ok() const {
    return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS &&
           cairo_status(cr_.get()) == CAIRO_STATUS_SUCCESS;
}

bool Canvas::savePng(const std::filesystem::path& file) const {
    if (!ok()) {
        logError(file.string() +
                 ": drawing failed: " + cairo_status_to_string(cairo_status(cr_.get())));
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Test ec, not the return value: create_directories also returns false when the folder already
    // exists.
    if (ec) {
        logError(file.parent_path().string() + ": cannot create folder: " + ec.message());
        return false;
    }
    cairo_surface_flush(surface_.get());
    const cairo_status_t status = cairo_surface_write_to_png(surface_.get(), file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        logError(file.string() + ": cannot write PNG: " + cairo_status_to_string(status));
        return false;
    }
    return true;
}

void setColor(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Limiting r to half of each side keeps the arcs from crossing. A box 18 by 30 with r = 9 gets
    // half-circle ends.
    r = std::min({r, w / 2, h / 2});
    // Starts a separate figure, otherwise cairo_arc would draw a line from the current point to
    // the first corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

PatternPtr verticalGradient(double y0, double y1, Rgb top, Rgb bottom, double alpha) {
    PatternPtr p(cairo_pattern_create_linear(0, y0, 0, y1));
    cairo_pattern_add_color_stop_rgba(p.get(), 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p.get(), 1, bottom.r, bottom.g, bottom.b, alpha);
    return p;
}

namespace {

// One box-blur pass along rows (stride 4 bytes per pixel) or columns, on all four channels.
void boxPass(unsigned char* data, int count, int length, int step, int lineStep, int radius,
             std::vector<int>& line) {
    const int window = 2 * radius + 1;
    for (int l = 0; l < count; ++l) {
        unsigned char* base = data + static_cast<std::ptrdiff_t>(l) * lineStep;
        for (int ch = 0; ch < 4; ++ch) {
            for (int i = 0; i < length; ++i)
                line[i] = base[static_cast<std::ptrdiff_t>(i) * step + ch];
            int sum = 0;
            // Running sum over the window, with indexes past the ends reading the end pixel. For
            // radius 1 and {0, 90, 0} the sum starts at 0 + 0 + 90, and 90 / 3 stores 30 in all
            // three places. Reading from the copy in `line` keeps stored results out of later
            // sums.
            for (int i = -radius; i <= radius; ++i) sum += line[std::clamp(i, 0, length - 1)];
            for (int i = 0; i < length; ++i) {
                base[static_cast<std::ptrdiff_t>(i) * step + ch] =
                    static_cast<unsigned char>(sum / window);
                sum += line[std::min(i + radius + 1, length - 1)] - line[std::max(i - radius, 0)];
            }
        }
    }
}

}  // namespace

void blur(cairo_surface_t* surface, int radius) {
    if (radius <= 0) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<int> line(std::max(w, h));
    // Edges are clamped; callers leave transparent margins so nothing smears in.
    const int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        // Rows first: h lines of w pixels, 4 bytes apart. The next call swaps the roles for
        // columns, so `line` must hold the longer side.
        boxPass(data, h, w, 4, stride, r, line);
        boxPass(data, w, h, stride, 4, r, line);
    }
    cairo_surface_mark_dirty(surface);
}

void paintBlurred(cairo_t* cr, const Canvas& shape, int radius, double dx, double dy) {
    // Blurs the shape's own surface despite the const reference, so painting the same canvas again
    // would blur it further.
    blur(shape.surface(), radius);
    cairo_save(cr);
    cairo_set_source_surface(cr, shape.surface(), dx, dy);
    cairo_paint(cr);
    cairo_restore(cr);
}

std::uint64_t Rng::next() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double Rng::uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, so the result stays below 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

int Rng::range(int lo, int hi) {
    // hi must not be below lo: hi = lo - 1 would make the divisor zero. range(10, 246) picks among
    // 237 values.
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
}

void logError(const std::string& what) {
    std::fprintf(stderr, "mirel_assetgen: %s\n", what.c_str());
}

}  // namespace assetgen
