// SDL renderer back-end of Canvas: window set-up with the no-display check, the texture cache,
// quads (rotated rectangles through SDL_RenderCopyEx, anything else through geometry),
// nine-slices, clips and read-back.
#include "platform/media/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/core/log.h"

namespace platform {

namespace {

// Draws a frame in one of three modes, fixed at creation: onto a window through an SDL renderer,
// into an ARGB surface where pictures go through a software rasteriser, or as a running hash of
// the calls with no drawing. beginFrame resets the per-frame state and has to come before the
// drawing calls; present ends the frame. When a window is smaller than the canvas, drawing goes to
// a canvas-sized texture that present shrinks in halving steps. The drawing calls share a clip
// stack and its clipEmpty_ flag, and pictures pass through a cache keyed by image id and checked
// by version.
void warn(std::string_view message) {
    logWarn("canvas: {}", message);
}

// Clamping first keeps out-of-range input from wrapping in the narrow cast: 1.2 becomes 255, and
// 0.5 becomes 127.5, which rounds to 128.
uint8_t to8(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255));
}
SDL_Color toSdl(Color c) {
    return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
}

float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
// Twice the signed area of the triangle spanned by a and b. With y pointing down, a positive
// result means b lies clockwise of a on the screen, which the winding and side tests below rely
// on.
float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
float length(Vec2 a) {
    return std::sqrt(dot(a, a));
}

// Rectangles that do not meet give a size of zero, not a negative one: spans 0..10 and 20..30 give
// x0 = 20, x1 = 10 and so w = 0. Intersecting an empty result again keeps it empty, so nested
// clips cannot reopen a closed one.
Rect intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// A variable that is set to the empty string counts as not set.
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

// After video has started, a failing step simply returns: the half-built Canvas goes out of scope
// and its destructor releases whatever exists so far. The w and h given here are a wish for the
// window's size, not the size of the canvas.
std::unique_ptr<Canvas> Canvas::createWindow(const std::string& title, int w, int h,
                                             std::string* error, WindowOptions options) {
    auto failWith = [&](const std::string& reason) -> std::unique_ptr<Canvas> {
        const std::string message = reason + "; use --headless to run without a window";
        warn(message);
        if (error) *error = message;
        return nullptr;
    };
    // A driver named in the environment switches off both display checks, so an invisible driver
    // can still be used on purpose.
    const bool driverChosen = envSet("SDL_VIDEODRIVER");
    if (!driverChosen && !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY"))
        return failWith("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return failWith(std::string("cannot start video: ") + SDL_GetError());
    // From here the subsystem is ours to release, which the Canvas destructor does.
    std::unique_ptr<Canvas> canvas(new Canvas());
    // Set before the next early return, or a refused driver would leave the video subsystem
    // running.
    canvas->ownsVideo_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver ? driver : "";
    // Starting video can succeed with a driver that shows nothing. Unless it was asked for, that
    // is reported as a failure, because the user would otherwise wait for a window that cannot
    // appear.
    if (!driverChosen &&
        (driverName == "offscreen" || driverName == "dummy" || driverName == "evdev"))
        return failWith("no usable display (SDL fell back to the '" + driverName + "' driver)");

    // SDL reads this hint when a texture is created, so it has to be set before the first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Usable areas (without panels and docks), the primary display first.
    std::vector<DesktopRect> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        // The second query runs when the first fails, so a display without known usable bounds
        // still counts with its full area. A display that answers neither is left out.
        if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
        displays.push_back({r.x, r.y, r.w, r.h});
    }
    const WindowState place = placeWindow(options.remembered, displays, w, h);
    // With no display known there is nothing to place the window on, so SDL centres it; the size
    // still comes from placeWindow.
    const int x = displays.empty() ? int(SDL_WINDOWPOS_CENTERED) : place.rect.x;
    const int y = displays.empty() ? int(SDL_WINDOWPOS_CENTERED) : place.rect.y;
    canvas->window_.reset(SDL_CreateWindow(title.c_str(), x, y, place.rect.w, place.rect.h,
                                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!canvas->window_) return failWith(std::string("cannot open window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(canvas->window_.get(), kMinWindowWidth, kMinWindowHeight);
    Uint32 flags = options.accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
    if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    canvas->renderer_.reset(SDL_CreateRenderer(canvas->window_.get(), -1, flags));
    // The second attempt asks for a plain software renderer and drops the vsync flag too. That is
    // why vsync() asks the renderer what it got and does not trust the option.
    if (!canvas->renderer_ && options.accelerated) {
        warn(std::string("no accelerated renderer (") + SDL_GetError() + "), drawing in software");
        canvas->renderer_.reset(
            SDL_CreateRenderer(canvas->window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!canvas->renderer_)
        return failWith(std::string("cannot create renderer: ") + SDL_GetError());
    // Drawing uses these fixed logical units whatever size the window has; SDL scales and
    // letterboxes them through the logical size set below.
    canvas->width_ = int(kCanvasWidth);
    canvas->height_ = int(kCanvasHeight);
    SDL_RenderSetLogicalSize(canvas->renderer_.get(), canvas->width_, canvas->height_);
    SDL_SetRenderDrawBlendMode(canvas->renderer_.get(), SDL_BLENDMODE_BLEND);
    // Stored before going fullscreen, because trackWindow skips fullscreen windows: a run that
    // starts and ends in fullscreen still has a windowed rectangle to report.
    canvas->windowed_ = place.rect;
    if (place.fullscreen) canvas->setFullscreen(true);
    return canvas;
}

// A non-null target_ is what marks this mode. SDL draws the plain shapes into the surface through
// its software renderer, while rasterQuad writes pictures straight into the same pixels.
std::unique_ptr<Canvas> Canvas::createOffscreen(int w, int h) {
    std::unique_ptr<Canvas> canvas(new Canvas());
    // ARGB8888 is the format SDL's software blitters are fastest on.
    canvas->target_.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!canvas->target_) {
        warn(std::string("cannot create off-screen surface: ") + SDL_GetError());
        return nullptr;
    }
    canvas->renderer_.reset(SDL_CreateSoftwareRenderer(canvas->target_.get()));
    if (!canvas->renderer_) {
        warn(std::string("cannot create software renderer: ") + SDL_GetError());
        return nullptr;
    }
    canvas->width_ = w;
    canvas->height_ = h;
    SDL_SetRenderDrawBlendMode(canvas->renderer_.get(), SDL_BLENDMODE_BLEND);
    return canvas;
}

// There is no renderer in this mode, so the drawing methods have to test recording_ before they
// touch renderer_.
std::unique_ptr<Canvas> Canvas::createRecorder(int w, int h) {
    std::unique_ptr<Canvas> canvas(new Canvas());
    canvas->recording_ = true;
    canvas->width_ = w;
    canvas->height_ = h;
    return canvas;
}

// The order matters: textures belong to the renderer and the renderer to the window, so they go in
// that sequence, and the video subsystem closes last.
Canvas::~Canvas() {
    shrinkSteps_.clear();
    frameTarget_.reset();
    textures_.clear();
    renderer_.reset();
    window_.reset();
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Canvas::beginFrame() {
    stats_ = {};
    clips_.clear();
    beyond_.reset();
    if (recording_) {
        hash_ = 0xcbf29ce484222325ull;
        // The size is part of the hash, so equal calls on canvases of different sizes differ.
        // Width 2 and height 3 give 0x0000000200000003; the cast of the height keeps its sign from
        // spreading into the width's half.
        mixWord(uint64_t(width_) << 32 | uint32_t(height_));
        return;
    }
    // The target is bound before the clip is applied, because SDL's clip belongs to the render
    // target and switching targets would lose it.
    if (window_) bindFrameTarget();
    applyClip();
    sweepTextures();
}

// The exact bits are mixed, without rounding, so the smallest difference in a coordinate feeds a
// different word into the hash.
void Canvas::mix(float v) {
    mixWord(std::bit_cast<uint32_t>(v));
}
void Canvas::mix(Rect r) {
    mix(r.x);
    mix(r.y);
    mix(r.w);
    mix(r.h);
}
// The pixels themselves are not hashed; a changed picture shows through its version. The image is
// dereferenced unchecked, so callers reject a null one first.
void Canvas::mix(const Sprite& sprite) {
    mixWord(sprite.image->id());
    mixWord(sprite.image->version());
    mix(sprite.sourceRect());
}
void Canvas::mix(Color c) {
    mix(c.r);
    mix(c.g);
    mix(c.b);
    mix(c.a);
}
void Canvas::mix(const std::array<Vec2, 4>& corners) {
    for (const Vec2& p : corners) {
        mix(p.x);
        mix(p.y);
    }
}

// Decides for this frame whether to draw onto the window or into a canvas-sized texture. It has to
// run while the window is the render target, which shrinkOntoWindow restores, since the size query
// would otherwise return the texture's size.
void Canvas::bindFrameTarget() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    // Kept: once the frame target is bound, the renderer reports the target's size instead.
    windowW_ = ow;
    windowH_ = oh;
    // The smaller ratio is the letterboxed scale. A 1000x500 canvas in an 800x500 output has
    // ratios 0.8 and 1 and goes through the texture; a 2000 wide one in 1999 pixels is at 0.9995
    // and is drawn directly. An output of zero size also draws directly.
    drawingToTarget_ = ow > 0 && oh > 0 && (ow < width_ || oh < height_) &&
                       std::min(double(ow) / width_, double(oh) / height_) < 0.999;
    if (!drawingToTarget_) {
        // A window at canvas size or larger draws straight onto it, sharper than a copy.
        frameTarget_.reset();
        shrinkSteps_.clear();
        return;
    }
    if (!frameTarget_) {
        frameTarget_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, width_, height_));
        if (!frameTarget_) {
            warn(std::string("cannot shrink the frame smoothly (") + SDL_GetError() +
                 "); drawing straight onto the window");
            // The fallback holds for this frame; as frameTarget_ is still null, the next
            // beginFrame tries again.
            drawingToTarget_ = false;
            return;
        }
        // Copying the finished frame has to replace what lies below it, alpha included, so
        // blending is off.
        SDL_SetTextureBlendMode(frameTarget_.get(), SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(frameTarget_.get(), SDL_ScaleModeLinear);
    }
    if (SDL_SetRenderTarget(renderer_.get(), frameTarget_.get()) != 0) drawingToTarget_ = false;
}

// Takes the frame from its texture to the window in three stages: repeated halving, then the bars
// or the ground, then one last scaled copy of the canvas on top.
void Canvas::shrinkOntoWindow() {
    // Cleared first because drawBeyondCanvas binds the frame target again while this is set, and
    // the ground would then land in the texture instead of on the window.
    drawingToTarget_ = false;
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    const double scale = std::min(double(ow) / width_, double(oh) / height_);
    // The size of the canvas as it will appear on the window, at least one pixel each way so a
    // sliver of a window still has a valid size.
    const int tw = std::max(1, int(std::lround(width_ * scale)));
    const int th = std::max(1, int(std::lround(height_ * scale)));
    // Each halving through bilinear sampling averages exactly 2x2 texels, so the last step
    // never shrinks by more than two and every texel still counts.
    SDL_Texture* src = frameTarget_.get();
    int sw = width_, sh = height_;
    // For 1920x1080 shown at 400x225 the sizes go 1920x1080, 960x540, 480x270. There 480 is less
    // than 2 * 400, so the loop ends and the final copy shrinks by 1.2.
    for (size_t step = 0; sw >= 2 * tw && sh >= 2 * th; ++step) {
        const int hw = sw / 2, hh = sh / 2;
        // Steps are visited in order, so the list is at most one entry short and a single new,
        // still empty slot is enough.
        if (step == shrinkSteps_.size()) shrinkSteps_.emplace_back();
        int qw = 0, qh = 0;
        if (shrinkSteps_[step])
            SDL_QueryTexture(shrinkSteps_[step].get(), nullptr, nullptr, &qw, &qh);
        // The sizes follow from the canvas alone, not from the window, so textures made for an
        // earlier frame fit again and are reused while the window is being resized.
        if (!shrinkSteps_[step] || qw != hw || qh != hh) {
            shrinkSteps_[step].reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                                       SDL_TEXTUREACCESS_TARGET, hw, hh));
            // src still holds the last complete picture, so the frame appears anyway, just with a
            // coarser final reduction. The empty slot is filled on a later frame if creation works
            // then.
            if (!shrinkSteps_[step]) break;
            SDL_SetTextureBlendMode(shrinkSteps_[step].get(), SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(shrinkSteps_[step].get(), SDL_ScaleModeLinear);
        }
        SDL_SetRenderTarget(renderer_.get(), shrinkSteps_[step].get());
        SDL_RenderCopy(renderer_.get(), src, nullptr, nullptr);
        src = shrinkSteps_[step].get();
        sw = hw;
        sh = hh;
    }
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    // The letterbox bars keep the colour of the frame's own background, or show its ground.
    const SDL_Color bars = toSdl(background_);
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    SDL_SetRenderDrawColor(renderer_.get(), bars.r, bars.g, bars.b, bars.a);
    SDL_RenderClear(renderer_.get());
    if (beyond_) drawBeyondCanvas();
    // The logical size maps the whole canvas onto the letterboxed viewport.
    SDL_RenderCopy(renderer_.get(), src, nullptr, nullptr);
}

namespace {

// Where a picture covering a window of ow x oh pixels lies, and where the canvas lies in it.
struct Cover {
    double scale, x, y;       // the picture: pixels of the window per picture pixel, its corner
    double canvasX, canvasY;  // the canvas's corner in the window
    double canvasW, canvasH;
};

// Two different fits: the larger ratio makes the picture cover the window and spill over, the
// smaller one makes the canvas fit inside. A 100x100 picture and a 100x100 canvas in a 200x100
// window give scale 2 with the corner at (0, -50), and a 100x100 canvas area at (50, 0). Sizes
// must not be zero, which both callers check.
Cover coverOf(Rect src, double ow, double oh, double cw, double ch) {
    Cover c;
    c.scale = std::max(ow / src.w, oh / src.h);
    c.x = (ow - src.w * c.scale) / 2;
    c.y = (oh - src.h * c.scale) / 2;
    const double k = std::min(ow / cw, oh / ch);
    c.canvasW = cw * k;
    c.canvasH = ch * k;
    c.canvasX = (ow - c.canvasW) / 2;
    c.canvasY = (oh - c.canvasH) / 2;
    return c;
}

}  // namespace

// Without downscaling this paints the whole window at once, the canvas area included. It therefore
// belongs after clear(), which would wipe it, and before the frame's other drawing, which it would
// cover.
void Canvas::fillBeyondCanvas(const Sprite& ground, Color tint, Color over) {
    if (!ground.image) return;
    if (recording_) {
        // The kinds of call are told apart by a leading number of their own, so a fill and a clip
        // with the same rectangle hash differently. A new kind needs a number not yet taken.
        mixWord(9);
        mix(ground);
        mix(tint);
        mix(over);
        return;
    }
    if (!window_) return;
    // The copied sprite holds the image until present() needs it, even if the caller lets go of it
    // in between; beginFrame drops it.
    beyond_ = std::make_shared<Sprite>(ground);
    beyondTint_ = tint;
    beyondOver_ = over;
    // Drawn into the frame target, the canvas has no room beyond itself: present() draws the
    // ground on the window before it copies the canvas on top.
    if (!downscaling()) drawBeyondCanvas();
}

// The inverse of the cover mapping: the part of the ground that lies behind the canvas, so that a
// caller drawing it over the canvas lines up with what is drawn beyond. With a 100x100 ground and
// canvas in a 200x100 window, x is (50 - 0) / 2 = 25, y is (0 + 50) / 2 = 25 and the size 50x50.
// The window size is the one measured by the last beginFrame; without it the whole source is
// returned.
Rect Canvas::groundPart(const Sprite& ground) const {
    const Rect src = ground.sourceRect();
    const int ow = windowW_, oh = windowH_;
    if (!window_ || src.w <= 0 || src.h <= 0 || ow <= 0 || oh <= 0) return src;
    const Cover c = coverOf(src, ow, oh, width_, height_);
    return {float(src.x + (c.canvasX - c.x) / c.scale), float(src.y + (c.canvasY - c.y) / c.scale),
            float(c.canvasW / c.scale), float(c.canvasH / c.scale)};
}

void Canvas::drawBeyondCanvas() {
    const CachedTexture* tex = beyond_ ? textureFor(beyond_->image) : nullptr;
    if (!tex || !tex->texture) return;
    SDL_Renderer* r = renderer_.get();
    const int ow = windowW_, oh = windowH_;
    const Rect src = beyond_->sourceRect();
    if (ow <= 0 || oh <= 0 || src.w <= 0 || src.h <= 0) return;
    const Cover c = coverOf(src, ow, oh, width_, height_);
    // In window pixels: no logical size, no viewport, no clip while it is drawn.
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_RenderSetViewport(r, nullptr);
    SDL_RenderSetScale(r, 1, 1);
    SDL_RenderSetClipRect(r, nullptr);
    const SDL_Rect from{int(src.x), int(src.y), int(src.w), int(src.h)};
    const SDL_FRect to{float(c.x), float(c.y), float(src.w * c.scale), float(src.h * c.scale)};
    const SDL_Color tint = toSdl(beyondTint_);
    // These settings stay with the cached texture after the draw, so the paths that copy it set
    // both beforehand.
    SDL_SetTextureColorMod(tex->texture.get(), tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(tex->texture.get(), tint.a);
    SDL_RenderCopyF(r, tex->texture.get(), &from, &to);
    ++stats_.drawCalls;
    if (beyondOver_.a > 0.001f) {
        const SDL_Color o = toSdl(beyondOver_);
        SDL_SetRenderDrawColor(r, o.r, o.g, o.b, o.a);
        SDL_RenderFillRect(r, nullptr);
        ++stats_.drawCalls;
    }
    // Setting the logical size again rebuilds the letterboxed viewport; the clip comes last
    // because it is expressed in logical units and belongs to the target now bound.
    SDL_RenderSetLogicalSize(r, width_, height_);
    if (drawingToTarget_) SDL_SetRenderTarget(r, frameTarget_.get());
    applyClip();
}

// The cache refers to images weakly, so it does not keep them alive. A texture goes at the first
// sweep after its image's last owner is gone, and a pointer from textureFor must not be kept past
// that.
void Canvas::sweepTextures() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second.image.expired(); });
}

void Canvas::clear(Color c) {
    // Remembered before the mode is considered; shrinkOntoWindow paints the letterbox bars in this
    // colour.
    background_ = c;
    if (recording_) {
        mixWord(1);
        mix(c);
        return;
    }
    const SDL_Color s = toSdl(c);
    // Clearing ignores the clip in SDL; a full clear is what callers mean.
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    SDL_SetRenderDrawColor(renderer_.get(), s.r, s.g, s.b, s.a);
    SDL_RenderClear(renderer_.get());
    applyClip();
    ++stats_.drawCalls;
}

// Returns a pointer into the cache, to be used for the current draw and fetched again for the
// next. A changed version replaces the entry. A failed upload is not cached, so the next draw of
// the picture tries again.
const Canvas::CachedTexture* Canvas::textureFor(const std::shared_ptr<Image>& image) {
    auto it = textures_.find(image->id());
    if (it != textures_.end() && it->second.version == image->version()) return &it->second;
    CachedTexture fresh;
    fresh.image = image;
    fresh.version = image->version();
    fresh.w = image->width();
    fresh.h = image->height();
    // The software rasteriser needs plain memory, so here the picture becomes packed ARGB texels
    // with colour already multiplied by alpha. That way the hidden colour of transparent texels
    // does not bleed into their neighbours when filtered. Adding 127 rounds: 200 at alpha 128
    // gives 25727 / 255 = 100.
    if (target_) {
        fresh.texels.resize(size_t(fresh.w) * fresh.h);
        for (int y = 0; y < fresh.h; ++y) {
            // Rows are found through the pitch, as they may be padded; the packed copy has no
            // padding.
            const uint8_t* row = image->pixels() + y * image->pitch();
            uint32_t* out = &fresh.texels[size_t(y) * fresh.w];
            for (int x = 0; x < fresh.w; ++x) {
                const uint32_t r = row[x * 4], g = row[x * 4 + 1], b = row[x * 4 + 2],
                               a = row[x * 4 + 3];
                out[x] = (a << 24) | (((r * a + 127) / 255) << 16) | (((g * a + 127) / 255) << 8) |
                         ((b * a + 127) / 255);
            }
        }
    } else {
        fresh.texture.reset(SDL_CreateTextureFromSurface(renderer_.get(), image->surface()));
        if (!fresh.texture) {
            warn(std::string("cannot upload picture: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(fresh.texture.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(fresh.texture.get(), SDL_ScaleModeLinear);
    }
    ++stats_.textureUploads;
    // Finds the entry of an outdated version or makes a new one; moving into it releases the old
    // texture.
    CachedTexture& entry = textures_[image->id()];
    entry = std::move(fresh);
    return &entry;
}

namespace {

// Screen-to-texel affine map fixed by three corresponding points.
struct UvMap {
    float u0 = 0, dudx = 0, dudy = 0, v0 = 0, dvdx = 0, dvdy = 0;  // u(x, y) = u0 + dudx x + dudy y
    // Solves for the gradients from two edges of the triangle, then fixes the offset at p0. With
    // points (0,0), (10,0), (0,20) and texels (0,0), (5,0), (0,10), det is 200, dudx is 5 * 0.1 =
    // 0.5 and dvdy is 10 * 0.05 = 0.5. Points on one line give an all-zero map instead of a
    // division by zero.
    static UvMap through(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 t0, Vec2 t1, Vec2 t2) {
        const Vec2 a = p1 - p0, b = p2 - p0;
        const float det = cross(a, b);
        UvMap m;
        if (std::fabs(det) < 1e-9f) return m;
        // Inverse of [a b] times the texel differences.
        const float ia = b.y / det, ib = -b.x / det, ic = -a.y / det, id = a.x / det;
        const Vec2 du{t1.x - t0.x, t2.x - t0.x}, dv{t1.y - t0.y, t2.y - t0.y};
        m.dudx = du.x * ia + du.y * ic;
        m.dudy = du.x * ib + du.y * id;
        m.dvdx = dv.x * ia + dv.y * ic;
        m.dvdy = dv.x * ib + dv.y * id;
        m.u0 = t0.x - m.dudx * p0.x - m.dudy * p0.y;
        m.v0 = t0.y - m.dvdx * p0.x - m.dvdy * p0.y;
        return m;
    }
};

// Selects two of the four channels, 16 bits apart. The empty byte above each leaves room for a
// product with up to 256, as 255 * 256 is 65280, so two channels are multiplied at once without
// touching each other.
constexpr uint32_t kRB = 0x00FF00FF;

// Both halves of a packed pixel scaled by f/256.
inline uint32_t scalePx(uint32_t p, uint32_t f) {
    // The second pair is moved down before multiplying and left unshifted after, since the product
    // already lands in its own bytes. With f = 128, a channel of 0x80 becomes 0x40.
    return (((p & kRB) * f >> 8) & kRB) | ((((p >> 8) & kRB) * f) & ~kRB);
}

// The weights add up to 256, so f = 0 returns a and f = 256 returns b exactly, and the sums cannot
// carry into the neighbouring channel.
inline uint32_t lerpPx(uint32_t a, uint32_t b, uint32_t f) {  // f in 0..256
    const uint32_t rb = ((a & kRB) * (256 - f) + (b & kRB) * f) >> 8;
    const uint32_t ag = (((a >> 8) & kRB) * (256 - f) + ((b >> 8) & kRB) * f) >> 8;
    return (rb & kRB) | ((ag & kRB) << 8);
}

}  // namespace

// Draws src onto the quad c, whose corners run top left, top right, bottom right, bottom left of
// the picture. Filter taps may leave src but are held within bounds. The pixels are written
// directly into target_, so the caller must flush SDL's queued drawing first.
void Canvas::rasterQuad(const CachedTexture& tex, Rect src, Rect bounds,
                        const std::array<Vec2, 4>& c, Color tint, bool antialias) {
    // Sums to twice the signed area. The sign gives the winding, so mirrored quads work as well; a
    // quad squashed to a line draws nothing.
    float area = 0;
    for (int i = 0; i < 4; ++i) area += cross(c[i], c[(i + 1) % 4]);
    if (std::fabs(area) < 1e-4f) return;
    const float orient = area > 0 ? 1.f : -1.f;

    // Inward unit normals: signed distance of a pixel centre to each edge.
    struct Edge {
        float nx, ny, k;  // distance = nx * x + ny * y + k
    } edges[4];
    for (int i = 0; i < 4; ++i) {
        const Vec2 d = c[(i + 1) % 4] - c[i];
        const float len = length(d);
        if (len < 1e-6f) {
            edges[i] = {0, 0, 1e9f};  // a collapsed edge constrains nothing
            continue;
        }
        // For the square (0,0), (10,0), (10,10), (0,10) the first edge has d = (10,0) and orient
        // 1, so the normal is (0,1) and the distance is simply y, growing inwards. Mirrored quads
        // need orient to keep it pointing inwards.
        const float nx = -d.y / len * orient, ny = d.x / len * orient;
        edges[i] = {nx, ny, -(nx * c[i].x + ny * c[i].y)};
    }
    // Coverage fades from 1 at half a pixel inside an edge to 0 at half a pixel outside, so the
    // smooth outline needs pixels whose centre is just beyond the quad.
    const float margin = antialias ? 0.5f : 0.f;

    const Vec2 t0{src.x, src.y}, t1{src.x + src.w, src.y}, t2{src.x + src.w, src.y + src.h},
        t3{src.x, src.y + src.h};
    // When opposite corners have equal sums, one affine map fits all four corners. Otherwise the
    // quad is split along its diagonal and each triangle gets its own map.
    const bool parallelogram = length(c[0] + c[2] - c[1] - c[3]) < 0.01f;
    const UvMap mapA = parallelogram ? UvMap::through(c[0], c[1], c[3], t0, t1, t3)
                                     : UvMap::through(c[0], c[1], c[2], t0, t1, t2);
    const UvMap mapB = parallelogram ? mapA : UvMap::through(c[0], c[2], c[3], t0, t2, t3);
    // Which side of the TL-BR diagonal belongs to the first triangle.
    const Vec2 diag = c[2] - c[0];
    const float sideA = cross(diag, c[1] - c[0]) >= 0 ? 1.f : -1.f;

    // Pixels allowed: surface, clip, quad bounding box.
    int cx0 = 0, cy0 = 0, cx1 = target_->w, cy1 = target_->h;
    // Rounded edge by edge as in applyClip, so pictures end on the same pixels as the shapes SDL
    // clips.
    if (!clips_.empty()) {
        const Rect k = clips_.back();
        cx0 = std::max(cx0, int(std::lround(k.x)));
        cy0 = std::max(cy0, int(std::lround(k.y)));
        cx1 = std::min(cx1, int(std::lround(k.x + k.w)));
        cy1 = std::min(cy1, int(std::lround(k.y + k.h)));
    }
    float minY = c[0].y, maxY = c[0].y;
    for (const Vec2& p : c) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int y0 = std::max(cy0, int(std::floor(minY - margin)));
    const int y1 = std::min(cy1, int(std::ceil(maxY + margin)));

    // First and last texel a tap may touch, both inclusive: x = 0 with w = 16 gives 0 and 15. The
    // upper limit is held at or above the lower one, so the range has at least one texel.
    const int bx0 = std::clamp(int(std::floor(bounds.x)), 0, tex.w - 1);
    const int by0 = std::clamp(int(std::floor(bounds.y)), 0, tex.h - 1);
    const int bx1 = std::clamp(int(std::ceil(bounds.x + bounds.w)) - 1, bx0, tex.w - 1);
    const int by1 = std::clamp(int(std::ceil(bounds.y + bounds.h)) - 1, by0, tex.h - 1);

    // Premultiplied tint in 0..256 steps.
    const uint32_t ta = uint32_t(std::lround(std::clamp(tint.a, 0.f, 1.f) * 256));
    const uint32_t tr = uint32_t(std::lround(std::clamp(tint.r, 0.f, 1.f) * 256));
    const uint32_t tg = uint32_t(std::lround(std::clamp(tint.g, 0.f, 1.f) * 256));
    const uint32_t tb = uint32_t(std::lround(std::clamp(tint.b, 0.f, 1.f) * 256));
    const bool plainTint = ta == 256 && tr == 256 && tg == 256 && tb == 256;

    const uint32_t* texels = tex.texels.data();
    const int texW = tex.w;
    // Bilinear sample at 16.16 texel coordinates (already relative to texel centres), with the
    // taps clamped to the bounds unless the caller knows they are inside.
    auto sample = [&](int32_t fu, int32_t fv, bool clampTaps) {
        // The shift rounds down for negative coordinates too: -0.25 is -16384, giving texel -1 and
        // a weight of 192 out of 256. The added bit rounds the weight, which can therefore reach
        // 256.
        const int iu = fu >> 16, iv = fv >> 16;
        const uint32_t fx = uint32_t((fu >> 8) & 0xFF) + ((fu >> 7) & 1);
        const uint32_t fy = uint32_t((fv >> 8) & 0xFF) + ((fv >> 7) & 1);
        int u0 = iu, u1 = iu + 1, v0 = iv, v1 = iv + 1;
        if (clampTaps) {
            u0 = std::clamp(u0, bx0, bx1);
            u1 = std::clamp(u1, bx0, bx1);
            v0 = std::clamp(v0, by0, by1);
            v1 = std::clamp(v1, by0, by1);
        }
        const uint32_t* r0 = texels + size_t(v0) * texW;
        const uint32_t* r1 = texels + size_t(v1) * texW;
        uint32_t px = lerpPx(lerpPx(r0[u0], r0[u1], fx), lerpPx(r1[u0], r1[u1], fx), fy);
        if (!plainTint) {
            // The texel is premultiplied, so the colour channels take both their own tint and the
            // tint's alpha; otherwise a fading picture would glow.
            const uint32_t a = (px >> 24) * ta >> 8;
            const uint32_t r = (((px >> 16) & 0xFF) * tr >> 8) * ta >> 8;
            const uint32_t g = (((px >> 8) & 0xFF) * tg >> 8) * ta >> 8;
            const uint32_t b = ((px & 0xFF) * tb >> 8) * ta >> 8;
            px = (a << 24) | (r << 16) | (g << 8) | b;
        }
        return px;
    };
    // Premultiplied "over". Subtracting alpha >> 7 maps 0..255 onto 0..256. For alpha 127 the
    // weight is 129, and 127 + (255 * 129 >> 8) = 127 + 128 = 255, so a full channel does not
    // overflow.
    auto blend = [](uint32_t& dst, uint32_t px) {
        const uint32_t alpha = px >> 24;
        if (alpha == 255)
            dst = px;
        else if (alpha != 0)
            dst = px + scalePx(dst, 256 - alpha - (alpha >> 7));
    };
    auto toFixed = [](float v) {  // round to 16.16 without a library call per pixel
        // The cast truncates towards zero, so negative values that are not whole need one less to
        // round down: -1.75 steps plus 0.5 is -1.25, which truncates to -1 and is corrected to -2.
        const float f = v * 65536 + 0.5f;
        const int32_t t = int32_t(f);
        return t - (f < float(t) ? 1 : 0);
    };
    // Range of pixel indices whose centres satisfy lo <= a + b * (x + 0.5) < hi.
    auto linearRange = [](float a, float b, float lo, float hi, int& first, int& last) {
        // Narrows first..last and does not widen it, so calls can be chained. With a = 0, b = 0.5,
        // lo = 1, hi = 3 the limits are 2 and 6, giving pixels 2 to 5. A flat line accepts the row
        // as it is or empties it, and capping open ends at 1e8 keeps the casts within int.
        float xl = -1e9f, xr = 1e9f;
        if (std::fabs(b) < 1e-9f) {
            if (a < lo || a >= hi) xl = 1e9f;
        } else {
            const float p = (lo - a) / b, q = (hi - a) / b;
            xl = std::min(p, q);
            xr = std::max(p, q);
        }
        first = std::max(first, int(std::ceil(std::max(xl, -1e8f) - 0.5f)));
        last = std::min(last, int(std::floor(std::min(xr, 1e8f) - 0.5f)));
    };

    auto* base = static_cast<uint8_t*>(target_->pixels);
    for (int y = y0; y < y1; ++y) {
        const float py = y + 0.5f;
        float xl = float(cx0), xr = float(cx1);
        float il = xl, ir = xr;  // where every edge is at least half a pixel away
        bool empty = false;
        for (const Edge& e : edges) {
            // Solves each edge for x on this row. A left edge at 3.2 with margin 0.5 gives xl =
            // 2.7, so x0 is 3, whose centre is 0.3 inside; il is 3.7, so full coverage begins at
            // pixel 4.
            const float rest = e.ny * py + e.k + margin;  // nx * x + rest >= 0
            const float inner = rest - margin - 0.5f;
            if (e.nx > 1e-6f) {
                xl = std::max(xl, -rest / e.nx);
                il = std::max(il, -inner / e.nx);
            } else if (e.nx < -1e-6f) {
                xr = std::min(xr, -rest / e.nx);
                ir = std::min(ir, -inner / e.nx);
            } else if (rest < 0) {
                empty = true;
            } else if (inner < 0) {
                // A horizontal edge too close to this row leaves no pixel fully covered, so the
                // limit is pushed out of reach and an antialiased row has no fast middle.
                il = 1e9f;
            }
        }
        if (empty) continue;
        const int x0 = std::max(cx0, int(std::ceil(xl - 0.5f)));
        const int x1 = std::min(cx1, int(std::floor(xr - 0.5f)) + 1);
        if (x0 >= x1) continue;
        auto* row = reinterpret_cast<uint32_t*>(base + y * target_->pitch);

        // The fast middle of the row: one triangle's map, full coverage, taps in bounds.
        int fastFirst = x0, fastLast = x1 - 1;
        if (parallelogram) {
            if (antialias) {
                fastFirst = std::max(fastFirst, int(std::ceil(il - 0.5f)));
                fastLast = std::min(fastLast, int(std::floor(ir - 0.5f)));
            }
            const float ua = mapA.u0 + mapA.dudy * py - 0.5f, va = mapA.v0 + mapA.dvdy * py - 0.5f;
            // Keeps both taps, at u and u + 1, within bounds without clamping. The slack absorbs
            // stepping error: a step rounded to 16.16 is off by at most 1/131072 texel, which
            // takes 2048 pixels to add up to 1/64.
            const float eps = 1.f / 64;
            linearRange(ua, mapA.dudx, bx0 + eps, bx1 - eps, fastFirst, fastLast);
            linearRange(va, mapA.dvdx, by0 + eps, by1 - eps, fastFirst, fastLast);
        } else {
            // The pixels of a row can switch between the two maps, so such a quad is left entirely
            // to the general path.
            fastFirst = x1;
            fastLast = x1 - 1;
        }
        if (fastFirst > fastLast) fastFirst = fastLast = x1;  // no middle: all general pixels

        auto general = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                const Vec2 p{x + 0.5f, py};
                // The sign of the cross product tells which side of the diagonal the pixel is on,
                // and sideA turns it so that the first triangle is the positive one.
                const bool inA = parallelogram || sideA * cross(diag, p - c[0]) >= 0;
                const UvMap& m = inA ? mapA : mapB;
                uint32_t px = sample(toFixed(m.u0 + m.dudx * p.x + m.dudy * p.y - 0.5f),
                                     toFixed(m.v0 + m.dvdx * p.x + m.dvdy * p.y - 0.5f), true);
                if (antialias) {
                    float d = 1e9f;
                    for (const Edge& e : edges) d = std::min(d, e.nx * p.x + e.ny * p.y + e.k);
                    // The nearest edge decides the coverage: a centre 0.25 outside has d = -0.25
                    // and keeps 64 of 256. Scaling the premultiplied pixel fades colour and alpha
                    // together.
                    if (d < 0.5f) px = scalePx(px, uint32_t(std::max(0.f, d + 0.5f) * 256));
                }
                blend(row[x], px);
            }
        };
        general(x0, std::min(fastFirst, x1));
        if (fastFirst < x1) {
            // Coordinates are worked out once at the first pixel's centre and then stepped by a
            // constant, which a single affine map allows.
            const float px0 = fastFirst + 0.5f;
            int32_t fu = toFixed(mapA.u0 + mapA.dudx * px0 + mapA.dudy * py - 0.5f);
            int32_t fv = toFixed(mapA.v0 + mapA.dvdx * px0 + mapA.dvdy * py - 0.5f);
            const int32_t su = toFixed(mapA.dudx), sv = toFixed(mapA.dvdx);
#ifdef __SSE2__
            // Two neighbouring texels per load, 16-bit lanes, 7-bit filter weights.
            const __m128i zero = _mm_setzero_si128();
            // Lanes run blue, green, red, alpha from the lowest. Colour tints are already
            // multiplied by the alpha tint here, which saves a second multiplication per pixel.
            const __m128i tintLanes = _mm_set_epi16(0, 0, 0, 0, short(ta), short(tr * ta >> 8),
                                                    short(tg * ta >> 8), short(tb * ta >> 8));
            const __m128i full = _mm_set1_epi16(256);
            for (int x = fastFirst; x <= fastLast; ++x) {
                const int iu = fu >> 16, iv = fv >> 16;
                // Seven bits are the most that signed 16-bit lanes allow: 255 * 127 is 32385,
                // still below 32768, while 255 * 255 would overflow.
                const short wx = short((fu >> 9) & 0x7F), wy = short((fv >> 9) & 0x7F);
                // Reads this texel and its right neighbour here and one row below in two loads,
                // unclamped; the fast range chosen above is what keeps those reads inside the
                // picture.
                const uint32_t* r0 = texels + size_t(iv) * texW + iu;
                const __m128i top =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero);
                const __m128i bot = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + texW)), zero);
                const __m128i vert = _mm_add_epi16(
                    top, _mm_srai_epi16(
                             _mm_mullo_epi16(_mm_sub_epi16(bot, top), _mm_set1_epi16(wy)), 7));
                // Both texels were blended vertically in one go; moving the right one into the low
                // lanes lets the same step blend them horizontally.
                const __m128i right = _mm_srli_si128(vert, 8);
                __m128i c = _mm_add_epi16(
                    vert, _mm_srai_epi16(
                              _mm_mullo_epi16(_mm_sub_epi16(right, vert), _mm_set1_epi16(wx)), 7));
                // The product is at most 255 * 256 = 65280, which fits 16 bits if read as
                // unsigned, hence the logical shift.
                if (!plainTint) c = _mm_srli_epi16(_mm_mullo_epi16(c, tintLanes), 8);
                const __m128i alpha = _mm_shufflelo_epi16(c, 0xFF);
                // The same weight as in blend. It is 0 for alpha 255 and 256 for alpha 0, so
                // opaque and empty pixels come out exactly without a branch.
                const __m128i keep =
                    _mm_sub_epi16(_mm_sub_epi16(full, alpha), _mm_srli_epi16(alpha, 7));
                const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[x])), zero);
                c = _mm_add_epi16(c, _mm_srli_epi16(_mm_mullo_epi16(d, keep), 8));
                row[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(c, zero)));
                fu += su;
                fv += sv;
            }
#else
            for (int x = fastFirst; x <= fastLast; ++x) {
                blend(row[x], sample(fu, fv, false));
                fu += su;
                fv += sv;
            }
#endif
            // The right-hand rest of the row, starting just after the middle, so that no pixel is
            // blended twice.
            general(fastLast + 1, x1);
        }
    }
}

void Canvas::drawTexturedQuad(const CachedTexture& tex, Rect src, const std::array<Vec2, 4>& c,
                              Color tint) {
    const SDL_Color col = toSdl(tint);
    // An alpha that rounds to 0 is skipped before it is counted in the statistics.
    if (col.a == 0) return;
    ++stats_.quads;
    ++stats_.drawCalls;
    if (target_) {
        SDL_RenderFlush(renderer_.get());  // keep the order with SDL's queued drawing
        // src also serves as the bounds, so filtering at the border does not pull in neighbouring
        // pictures from a shared sheet.
        rasterQuad(tex, src, src, c, tint, true);
        return;
    }
    SDL_Texture* t = tex.texture.get();
    const Vec2 e1 = c[1] - c[0], e2 = c[3] - c[0];
    // Where the third corner would be if the quad were a parallelogram; comparing it with c[2] is
    // the first part of the rectangle test.
    const Vec2 far = c[0] + e1 + e2;
    const float w = length(e1), h = length(e2);
    // The slack grows with the quad: a longest side of 200 allows 2 pixels. Besides matching
    // corners, the test wants perpendicular sides and a positive cross product, so mirrored quads
    // take the geometry path.
    const float tolerance = 0.01f * std::max(1.f, std::max(w, h));
    // A rectangle turned about its centre goes through the renderer's copy path.
    const bool rotatedRect = w > 0 && h > 0 && std::fabs(far.x - c[2].x) < tolerance &&
                             std::fabs(far.y - c[2].y) < tolerance &&
                             std::fabs(dot(e1, e2)) < tolerance * std::max(w, h) &&
                             cross(e1, e2) > 0;
    if (rotatedRect) {
        SDL_SetTextureColorMod(t, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(t, col.a);
        // SDL turns a rectangle about its own centre, so it gets the unturned rectangle around the
        // same centre plus an angle. With y down, atan2 of the top edge is clockwise, as SDL
        // expects.
        const Vec2 centre = c[0] + (e1 + e2) * 0.5f;
        const SDL_Rect s{int(src.x), int(src.y), int(src.w), int(src.h)};
        const SDL_FRect d{centre.x - w / 2, centre.y - h / 2, w, h};
        const double angle = std::atan2(e1.y, e1.x) * 180.0 / std::numbers::pi;
        if (std::fabs(angle) < 1e-3)
            SDL_RenderCopyF(renderer_.get(), t, &s, &d);
        else
            SDL_RenderCopyExF(renderer_.get(), t, &s, &d, angle, nullptr, SDL_FLIP_NONE);
        return;
    }
    // Geometry takes texture coordinates as fractions of the whole texture, unlike the copy calls,
    // which take texels.
    const float u0 = src.x / tex.w, v0 = src.y / tex.h;
    const float u1 = (src.x + src.w) / tex.w, v1 = (src.y + src.h) / tex.h;
    const SDL_Vertex v[4] = {{{c[0].x, c[0].y}, col, {u0, v0}},
                             {{c[1].x, c[1].y}, col, {u1, v0}},
                             {{c[2].x, c[2].y}, col, {u1, v1}},
                             {{c[3].x, c[3].y}, col, {u0, v1}}};
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    // The vertices carry the tint here. Without this reset, settings left by an earlier copy of
    // the same texture would tint it a second time.
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    SDL_RenderGeometry(renderer_.get(), t, v, 4, kIndices, 6);
}

void Canvas::drawImage(const Sprite& sprite, const std::array<Vec2, 4>& corners, Color tint) {
    if (clipEmpty_ || !sprite.image) return;
    if (recording_) {
        mixWord(2);
        mix(sprite);
        mix(corners);
        mix(tint);
        return;
    }
    const CachedTexture* tex = textureFor(sprite.image);
    if (!tex) return;
    drawTexturedQuad(*tex, sprite.sourceRect(), corners, tint);
}

// Goes through the corner version, so a recorder hashes a rectangle exactly like the four corners
// it stands for.
void Canvas::drawImage(const Sprite& sprite, Rect dst, Color tint) {
    drawImage(sprite,
              {Vec2{dst.x, dst.y}, Vec2{dst.x + dst.w, dst.y}, Vec2{dst.x + dst.w, dst.y + dst.h},
               Vec2{dst.x, dst.y + dst.h}},
              tint);
}

// Cuts source and destination into a 3x3 grid: corners keep their scale, edges stretch along one
// axis and the middle along both. borderPx is in texels; borderScale turns it into canvas units.
void Canvas::drawImageSliced(const Sprite& sprite, Rect dst, float borderPx, float borderScale,
                             Color tint) {
    if (clipEmpty_ || !sprite.image) return;
    if (recording_) {
        mixWord(3);
        mix(sprite);
        mix(dst);
        mix(borderPx);
        mix(borderScale);
        mix(tint);
        return;
    }
    const CachedTexture* tex = textureFor(sprite.image);
    if (!tex) return;
    const SDL_Color col = toSdl(tint);
    if (col.a == 0) return;
    const Rect src = sprite.sourceRect();
    // The border cannot take more than half of either the source or the destination.
    const float b = std::clamp(borderPx, 0.f, std::min(src.w, src.h) / 2);
    // A border of 12 at scale 0.5 is 6 on the canvas. For a destination 8 wide it is capped at 4,
    // so the cuts are 0, 4, 4, 8 and the empty middle column is skipped in the loop.
    const float screenB = std::min(b * borderScale, std::min(dst.w, dst.h) / 2);
    const float sx[4] = {src.x, src.x + b, src.x + src.w - b, src.x + src.w};
    const float sy[4] = {src.y, src.y + b, src.y + src.h - b, src.y + src.h};
    // Whole screen pixels for the cuts so neighbouring pieces share an edge with no seam.
    const float dx[4] = {std::round(dst.x), std::round(dst.x + screenB),
                         std::round(dst.x + dst.w - screenB), std::round(dst.x + dst.w)};
    const float dy[4] = {std::round(dst.y), std::round(dst.y + screenB),
                         std::round(dst.y + dst.h - screenB), std::round(dst.y + dst.h)};
    if (target_) {
        // Once is enough: the loop below queues no SDL drawing in this mode.
        SDL_RenderFlush(renderer_.get());
    } else {
        SDL_SetTextureColorMod(tex->texture.get(), col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(tex->texture.get(), col.a);
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
            const Rect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            ++stats_.quads;
            ++stats_.drawCalls;
            if (target_) {
                // Texels may be read across a cut (the pieces are neighbours in the source),
                // which is what keeps the joins invisible.
                rasterQuad(
                    *tex, s, src,
                    {Vec2{d.x, d.y}, {d.x + d.w, d.y}, {d.x + d.w, d.y + d.h}, {d.x, d.y + d.h}},
                    tint, false);
                continue;
            }
            const SDL_Rect sr{int(std::lround(s.x)), int(std::lround(s.y)), int(std::lround(s.w)),
                              int(std::lround(s.h))};
            const SDL_FRect dr{d.x, d.y, d.w, d.h};
            SDL_RenderCopyF(renderer_.get(), tex->texture.get(), &sr, &dr);
        }
}

void Canvas::fillQuad(const std::array<Vec2, 4>& c, Color color) {
    if (clipEmpty_) return;
    if (recording_) {
        mixWord(4);
        mix(c);
        mix(color);
        return;
    }
    // The recorder has returned before this point, so a fully transparent fill still counts in its
    // hash although it would draw nothing.
    const SDL_Color col = toSdl(color);
    if (col.a == 0) return;
    const SDL_Vertex v[4] = {{{c[0].x, c[0].y}, col, {0, 0}},
                             {{c[1].x, c[1].y}, col, {0, 0}},
                             {{c[2].x, c[2].y}, col, {0, 0}},
                             {{c[3].x, c[3].y}, col, {0, 0}}};
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    // Off-screen canvases take this route too. SDL may queue the fill, which is why the picture
    // paths flush before they write pixels themselves.
    SDL_RenderGeometry(renderer_.get(), nullptr, v, 4, kIndices, 6);
    ++stats_.quads;
    ++stats_.drawCalls;
}

void Canvas::fillRect(Rect r, Color color) {
    if (clipEmpty_) return;
    if (recording_) {
        mixWord(5);
        mix(r);
        mix(color);
        return;
    }
    const SDL_Color col = toSdl(color);
    if (col.a == 0 || r.w <= 0 || r.h <= 0) return;
    SDL_SetRenderDrawColor(renderer_.get(), col.r, col.g, col.b, col.a);
    const SDL_FRect f{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(renderer_.get(), &f);
    ++stats_.quads;
    ++stats_.drawCalls;
}

void Canvas::fillRoundedRect(Rect r, float radius, Color color) {
    if (clipEmpty_) return;
    if (recording_) {
        mixWord(6);
        mix(r);
        mix(radius);
        mix(color);
        return;
    }
    const SDL_Color col = toSdl(color);
    if (col.a == 0 || r.w <= 0 || r.h <= 0) return;
    // At most half the shorter side, where the short ends become half circles. Below half a pixel
    // the rounding would not show, so a plain rectangle does.
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) / 2);
    if (radius < 0.5f) return fillRect(r, color);
    // A fan from the centre over the outline, plus a half-pixel fringe fading to transparent
    // so the curved edges come out smooth.
    constexpr int kSteps = 8;
    const float feather = 0.5f;
    const Vec2 centres[4] = {{r.x + r.w - radius, r.y + radius},
                             {r.x + r.w - radius, r.y + r.h - radius},
                             {r.x + radius, r.y + r.h - radius},
                             {r.x + radius, r.y + radius}};
    std::vector<Vec2> dirs;
    std::vector<Vec2> anchors;
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s <= kSteps; ++s) {
            // k = 0 sweeps from -90 to 0 degrees, which is from up to right with y down, so
            // centres must start at the top right and go clockwise. Nine directions per corner
            // make 36, and joining one corner's last to the next one's first gives the straight
            // sides.
            const float a = float(std::numbers::pi) * (-0.5f + 0.5f * (k + float(s) / kSteps));
            dirs.push_back({std::cos(a), std::sin(a)});
            anchors.push_back(centres[k]);
        }
    const int n = int(dirs.size());
    SDL_Color clear = col;
    // The fringe keeps the fill's colour and loses just its alpha, so it fades out without a dark
    // rim.
    clear.a = 0;
    vertices_.clear();
    indices_.clear();
    // Vertex 0 is the centre; direction i then owns 1 + 2i on the inner ring and 2 + 2i on the
    // outer one. The index loop depends on this layout.
    vertices_.push_back({{r.x + r.w / 2, r.y + r.h / 2}, col, {0, 0}});
    for (int i = 0; i < n; ++i) {
        const Vec2 inner = anchors[i] + dirs[i] * (radius - feather);
        const Vec2 outer = anchors[i] + dirs[i] * (radius + feather);
        vertices_.push_back({{inner.x, inner.y}, col, {0, 0}});
        vertices_.push_back({{outer.x, outer.y}, clear, {0, 0}});
    }
    for (int i = 0; i < n; ++i) {
        // The remainder closes the ring: for i = 35, a is 71 and b is 1 again. One triangle fills
        // from the centre and two cover the fringe between neighbouring directions.
        const int a = 1 + 2 * i, b = 1 + 2 * ((i + 1) % n);
        indices_.insert(indices_.end(), {0, a, b, a, a + 1, b + 1, a, b + 1, b});
    }
    SDL_RenderGeometry(renderer_.get(), nullptr, vertices_.data(), int(vertices_.size()),
                       indices_.data(), int(indices_.size()));
    ++stats_.quads;
    ++stats_.drawCalls;
}

void Canvas::pushClip(Rect r) {
    // The stack holds clips that are already intersected, so its top alone is the clip in force:
    // 50..150 pushed inside 0..100 is stored as 50..100. Popping then needs no recomputation.
    clips_.push_back(clips_.empty() ? r : intersect(clips_.back(), r));
    if (recording_) {
        mixWord(7);
        mix(r);
    }
    applyClip();
}

// Compares with the unrounded clip, limited to the canvas. A rectangle that merely touches the
// edge counts as hidden.
bool Canvas::hidden(Rect r) const {
    if (clipEmpty_) return true;
    Rect in{0, 0, float(width_), float(height_)};
    if (!clips_.empty()) in = intersect(in, clips_.back());
    return r.x >= in.x + in.w || r.y >= in.y + in.h || r.x + r.w <= in.x || r.y + r.h <= in.y;
}

void Canvas::popClip() {
    // A pop without a matching push leaves the stack empty instead of failing, though a recorder
    // still hashes it.
    if (!clips_.empty()) clips_.pop_back();
    if (recording_) mixWord(8);
    applyClip();
}

void Canvas::applyClip() {
    clipEmpty_ = false;
    if (clips_.empty()) {
        if (!recording_) SDL_RenderSetClipRect(renderer_.get(), nullptr);
        return;
    }
    const Rect c = clips_.back();
    // Both edges are rounded, not the width, so neighbouring clips meet: x = 0.4 with w = 1.2
    // covers 0 to 2, and a clip starting at 1.6 begins at 2. Rounding the width would give 1 and
    // leave a gap.
    const int x0 = int(std::lround(c.x)), y0 = int(std::lround(c.y));
    const SDL_Rect r{x0, y0, int(std::lround(c.x + c.w)) - x0, int(std::lround(c.y + c.h)) - y0};
    // SDL treats an empty clip as no clip at all, so nothing may be drawn instead (nor
    // recorded: it never reaches the screen).
    if (r.w <= 0 || r.h <= 0) {
        clipEmpty_ = true;
        return;
    }
    if (!recording_) SDL_RenderSetClipRect(renderer_.get(), &r);
}

void Canvas::present() {
    if (recording_) return;
    if (window_) {
        if (downscaling()) shrinkOntoWindow();
        SDL_RenderPresent(renderer_.get());
    } else {
        // Off-screen there is nothing to show, but queued drawing has to reach the surface.
        SDL_RenderFlush(renderer_.get());
    }
    sweepTextures();
}

std::shared_ptr<Image> Canvas::readPixels() {
    if (recording_) return nullptr;
    // The renderer reads its viewport in output pixels: the letterboxed area of a window, or
    // the whole surface off-screen. Scaled back to the logical size when they differ.
    SDL_Rect viewport;
    float sx = 1, sy = 1;
    SDL_RenderGetViewport(renderer_.get(), &viewport);
    SDL_RenderGetScale(renderer_.get(), &sx, &sy);
    // The viewport comes in logical units, so the scale turns it into real pixels: 1000x500 at 0.8
    // is 800x400.
    const int pw = std::max(1, int(std::floor(viewport.w * sx + 0.5f)));
    const int ph = std::max(1, int(std::floor(viewport.h * sy + 0.5f)));
    auto raw = Image::create(pw, ph);
    if (!raw) return nullptr;
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    // On little-endian machines this format is the byte order red, green, blue, alpha, the order
    // in which textureFor reads an image's rows.
    const int rc = SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ABGR8888,
                                        raw->pixels(), raw->pitch());
    applyClip();
    if (rc != 0) {
        warn(std::string("cannot read the canvas: ") + SDL_GetError());
        return nullptr;
    }
    raw->markModified();
    // Callers get an image of canvas size whatever size the window has.
    if (pw == width_ && ph == height_) return raw;
    return raw->scaled(width_, height_);
}

bool Canvas::saveScreenshot(const std::string& path, std::string* error) {
    auto image = readPixels();
    if (!image) {
        if (error) *error = path + ": cannot read the canvas";
        return false;
    }
    return image->savePng(path, error);
}

std::optional<Vec2> Canvas::mouseEventPoint(const SDL_Event& event) const {
    switch (event.type) {
        // SDL itself converts motion and button positions once a logical size is set, so they are
        // passed on unchanged; converting them again would shift them.
        case SDL_MOUSEMOTION:
            return Vec2{float(event.motion.x), float(event.motion.y)};
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return Vec2{float(event.button.x), float(event.button.y)};
        case SDL_MOUSEWHEEL: {
            // SDL_GetMouseState reports window coordinates, untouched by the logical size.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            return windowToLogical(x, y);
        }
        default:
            return std::nullopt;
    }
}

Vec2 Canvas::windowToLogical(int x, int y) const {
    // Without a window there is no letterbox to undo, so the coordinates are returned as they
    // came.
    if (!window_) return {float(x), float(y)};
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(renderer_.get(), x, y, &lx, &ly);
    return {lx, ly};
}

void Canvas::onResize() {
    if (!window_) return;
    // Setting the same size again makes SDL work out the letterboxed viewport for the window's new
    // size.
    SDL_RenderSetLogicalSize(renderer_.get(), width_, height_);
    // Window managers keep to the minimum size when the user drags an edge, not always when a
    // program asks for a size: a window made smaller than the minimum anyway grows back to it.
    const Uint32 away = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED;
    // In these states the size is not one chosen for a normal window, so it is not corrected.
    if ((SDL_GetWindowFlags(window_.get()) & away) != 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    if (w > 0 && h > 0 && (w < kMinWindowWidth || h < kMinWindowHeight))
        SDL_SetWindowSize(window_.get(), std::max(w, kMinWindowWidth),
                          std::max(h, kMinWindowHeight));
}

bool Canvas::fullscreen() const {
    // The desktop flag consists of several bits, one shared with plain fullscreen, so the masked
    // value has to equal the whole flag; a test for non-zero would accept both.
    return window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                          SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Canvas::setFullscreen(bool on) {
    // The window is asked for its state instead of a stored flag, so a request for the state it is
    // already in does nothing.
    if (!window_ || on == fullscreen()) return;
    if (SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        warn(std::string("cannot ") + (on ? "enter" : "leave") + " fullscreen: " + SDL_GetError());
        return;
    }
    logInfo("canvas: fullscreen {}", on ? "on" : "off");
    onResize();
}

DesktopRect Canvas::windowRect() const {
    DesktopRect r;
    if (!window_) return r;
    SDL_GetWindowPosition(window_.get(), &r.x, &r.y);
    SDL_GetWindowSize(window_.get(), &r.w, &r.h);
    return r;
}

WindowState Canvas::windowState() const {
    // The rectangle is the last one seen in the normal state, not the current one, so leaving
    // fullscreen or starting a later run has a sensible size to return to.
    return {windowed_, fullscreen()};
}

void Canvas::trackWindow() {
    if (!window_) return;
    const Uint32 away = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED;
    // Keeps the last normal rectangle while the window is fullscreen, maximised or minimised.
    if ((SDL_GetWindowFlags(window_.get()) & away) != 0) return;
    windowed_ = windowRect();
    // A window manager puts the frame where a new window is asked to be, while the position
    // reported is the client area's: kept as it is, the window would creep down and right by
    // its title bar and border every run.
    int top = 0, left = 0, bottom = 0, right = 0;
    // A client area reported at (102, 130) with a border of 2 and a title bar of 30 is stored as
    // (100, 100). The size stays that of the client area, which is what SDL_CreateWindow takes.
    // Where borders cannot be queried, the position is kept as reported.
    if (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) == 0) {
        windowed_.x -= left;
        windowed_.y -= top;
    }
}

bool Canvas::vsync() const {
    SDL_RendererInfo info;
    return window_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

double Canvas::refreshRate() const {
    SDL_DisplayMode mode;
    if (window_) {
        const int display = SDL_GetWindowDisplayIndex(window_.get());
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
            return mode.refresh_rate;
    }
    // Also reached when the display cannot be queried or reports a rate of 0, so the result is
    // positive and callers can divide by it.
    return 60;
}

}  // namespace platform
