// Where everything is drawn: a resizable window letterboxed to the 1280x720 logical canvas, an
// off-screen software surface for headless runs, or a recorder that draws nothing and keeps a
// fingerprint of the frame. Relies on SDL2's renderer; pictures are uploaded as textures on
// first use and cached by Image id. Window placement comes from window_state.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/media/image.h"
#include "platform/media/sdl_handles.h"
#include "platform/media/window_state.h"

namespace platform {

// What the current frame cost; reset by beginFrame().
struct CanvasStats {
    int drawCalls = 0;       // renderer submissions
    int quads = 0;           // textured or filled quads drawn (a nine-slice counts nine)
    int textureUploads = 0;  // textures created or refreshed from an Image
};

struct WindowOptions {
    bool vsync = true;
    bool accelerated = true;  // false: SDL's software renderer inside the window
    // The window of the last run, checked against this run's displays (placeWindow); none:
    // the requested size centred on the primary display.
    std::optional<WindowState> remembered;
};

// All coordinates are logical screen pixels: origin top-left, y down, 1280x720 by default.
class Canvas {
public:
    // Fails (null and a reason) when there is no display; the reason points to --headless.
    static std::unique_ptr<Canvas> createWindow(const std::string& title, int w, int h,
                                                std::string* error = nullptr,
                                                WindowOptions options = {});
    // Needs no video driver at all.
    static std::unique_ptr<Canvas> createOffscreen(int w = 1280, int h = 720);
    // Draws nothing: every call only goes into fingerprint(), which is the same for two frames
    // exactly when they would put the same pixels on screen.
    static std::unique_ptr<Canvas> createRecorder(int w = 1280, int h = 720);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool isWindow() const { return window_ != nullptr; }
    bool isRecorder() const { return recording_; }
    uint64_t fingerprint() const { return hash_; }  // of the calls since beginFrame()
    int width() const { return width_; }            // logical size
    int height() const { return height_; }

    // Starts a frame: resets stats, drops textures of pictures that died, clears clips.
    void beginFrame();
    void clear(Color c);

    // Textured quad; corners are TL, TR, BR, BL of the sprite's region. The tint multiplies the
    // picture's colour and alpha.
    void drawImage(const Sprite& sprite, const std::array<Vec2, 4>& corners,
                   Color tint = Color::white());
    void drawImage(const Sprite& sprite, Rect dst, Color tint = Color::white());
    // Nine-slice: corners of borderPx source pixels keep their shape, drawn borderPx*borderScale
    // screen pixels wide; edges stretch along one axis, the centre along both.
    void drawImageSliced(const Sprite& sprite, Rect dst, float borderPx, float borderScale,
                         Color tint = Color::white());
    void fillQuad(const std::array<Vec2, 4>& corners, Color c);
    void fillRect(Rect r, Color c);
    void fillRoundedRect(Rect r, float radius, Color c);

    // A window whose shape is not the canvas's shows more than the canvas. For this frame, the
    // window beyond the canvas shows `ground` fitted to cover the whole window (centred, its
    // shape kept), with the plain colour `over` laid over all of it (a pop-up's dimming; alpha
    // 0 for none). The canvas itself shows the part of the same picture that lies under it
    // (groundPart), so that the picture runs on across the canvas's edges without a seam. Call
    // after clear(); off-screen there is nothing beyond the canvas.
    void fillBeyondCanvas(const Sprite& ground, Color tint, Color over);
    // The region of `ground` under the canvas when the window shows the picture whole: the
    // sprite's own region off-screen and in a window of the canvas's shape.
    Rect groundPart(const Sprite& ground) const;

    // Whether nothing of the screen rectangle could show: it lies outside the canvas or the clip
    // in force (a line of a long page scrolled out of its window).
    bool hidden(Rect r) const;

    // Clips nest: each push intersects with the clip already in force.
    void pushClip(Rect r);
    void popClip();

    // Window: shows the frame. Off-screen: finishes pending drawing into the surface. Both drop
    // textures of pictures that died.
    void present();

    std::shared_ptr<Image> readPixels();  // the logical canvas, width() x height()
    bool saveScreenshot(const std::string& path, std::string* error = nullptr);

    // The logical point a mouse event (motion, button or wheel) refers to; nullopt for other
    // events. SDL maps motion and button coordinates through the renderer's logical size
    // before the event is delivered, so those are used as they come: converting them again
    // misplaces every click once the window is no longer 1280x720. A wheel event's point is
    // the pointer's window position, converted once.
    std::optional<Vec2> mouseEventPoint(const SDL_Event& event) const;
    Vec2 windowToLogical(int x, int y) const;  // window pixels to logical pixels
    void onResize();                           // re-applies the letterbox after a resize

    // --- window only ---
    bool fullscreen() const;
    void setFullscreen(bool on);     // desktop fullscreen; the canvas stays letterboxed in it
    DesktopRect windowRect() const;  // the client area now, in desktop pixels
    // The window as the next run should open it: the size and place it last had while neither
    // fullscreen, maximised nor minimised, and whether it is fullscreen now.
    WindowState windowState() const;
    void trackWindow();          // call on every move and resize of the window
    bool vsync() const;          // the renderer says its presents wait for the display
    double refreshRate() const;  // of the display the window is on; 60 when unknown
    // Whether the frame in progress is drawn at canvas size into a texture that present()
    // shrinks onto the window: SDL's bilinear sampling alone would skip texels of pictures
    // drawn at a fraction of their size, which breaks thin strokes of text and card indices.
    bool downscaling() const { return frameTarget_ && drawingToTarget_; }

    const CanvasStats& stats() const { return stats_; }
    size_t cachedTextures() const { return textures_.size(); }
    SDL_Renderer* renderer() const { return renderer_.get(); }
    SDL_Window* window() const { return window_.get(); }

private:
    // One uploaded picture: an SDL texture for the window, or premultiplied ARGB texels that
    // the off-screen canvas draws itself.
    struct CachedTexture {
        std::weak_ptr<Image> image;
        uint64_t version = 0;
        TexturePtr texture;
        std::vector<uint32_t> texels;
        int w = 0, h = 0;
    };

    Canvas() = default;
    const CachedTexture* textureFor(const std::shared_ptr<Image>& image);
    void applyClip();
    void sweepTextures();
    void bindFrameTarget();   // window: draw into frameTarget_ when the window is smaller
    void shrinkOntoWindow();  // present(): frameTarget_ halved until near size, then copied
    void drawBeyondCanvas();  // the window's ground and its cover, in window pixels
    void mixWord(uint64_t v) { hash_ = (hash_ ^ v) * 0x100000001b3ull; }  // FNV-1a step
    void mix(float v);
    void mix(Rect r);
    void mix(const Sprite& sprite);  // the picture (id and version) and its region
    void mix(Color c);
    void mix(const std::array<Vec2, 4>& corners);
    void drawTexturedQuad(const CachedTexture& tex, Rect src, const std::array<Vec2, 4>& corners,
                          Color tint);
    // Off-screen fast path: bilinear, tinted, alpha-blended quad straight into the surface.
    // bounds limits the texels read; antialias softens the edges over half a pixel.
    void rasterQuad(const CachedTexture& tex, Rect src, Rect bounds,
                    const std::array<Vec2, 4>& corners, Color tint, bool antialias);

    WindowPtr window_;
    SurfacePtr target_;  // off-screen pixels
    RendererPtr renderer_;
    int width_ = 1280, height_ = 720;
    std::unordered_map<uint64_t, CachedTexture> textures_;
    std::vector<Rect> clips_;
    std::vector<SDL_Vertex> vertices_;  // scratch for geometry
    std::vector<int> indices_;
    CanvasStats stats_;
    bool clipEmpty_ = false;  // the clips in force leave nothing visible
    bool ownsVideo_ = false;  // this canvas started SDL's video subsystem
    bool recording_ = false;  // a recorder: no renderer, only hash_
    uint64_t hash_ = 0;
    TexturePtr frameTarget_;               // canvas-sized, while the window is smaller
    std::vector<TexturePtr> shrinkSteps_;  // halves of frameTarget_, reused frame to frame
    bool drawingToTarget_ = false;
    DesktopRect windowed_;               // see windowState()
    Color background_ = Color::black();  // of the last clear: the letterbox bars
    // What fillBeyondCanvas asked for this frame (drawn at once, or by present() when the frame
    // is drawn into frameTarget_).
    int windowW_ = 0, windowH_ = 0;  // the window's drawing area in pixels, this frame
    std::shared_ptr<Sprite> beyond_;
    Color beyondTint_, beyondOver_;
};

}  // namespace platform
