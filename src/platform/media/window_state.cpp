// Remembered window state: the store keys and the placement rule against this run's displays.
#include "platform/media/window_state.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/prefs_store.h"

namespace platform {

namespace {

// Far beyond any display: a size past it is a damaged value, not a window.
constexpr int kMaxWindowSide = 16384;

bool contains(const DesktopRect& d, long long x, long long y) {
    return x >= d.x && y >= d.y && x < (long long)d.x + d.w && y < (long long)d.y + d.h;
}

// The default size, shrunk (keeping its shape) to 90 % of the display when it is larger, and
// centred on the display.
DesktopRect defaultOn(const DesktopRect& d, int w, int h) {
    const double room = std::min({1.0, 0.9 * d.w / w, 0.9 * d.h / h});
    const int dw = std::max(kMinWindowWidth, int(std::lround(w * room)));
    const int dh = std::max(kMinWindowHeight, int(std::lround(h * room)));
    return {d.x + (d.w - dw) / 2, d.y + (d.h - dh) / 2, dw, dh};
}

}  // namespace

std::optional<WindowState> loadWindowState(const PrefsStore& store) {
    for (const char* k :
         {kWindowXKey, kWindowYKey, kWindowWidthKey, kWindowHeightKey, kWindowFullscreenKey})
        if (!store.hasKey(k)) return std::nullopt;
    WindowState s;
    s.rect = {store.getInt(kWindowXKey), store.getInt(kWindowYKey), store.getInt(kWindowWidthKey),
              store.getInt(kWindowHeightKey)};
    s.fullscreen = store.getInt(kWindowFullscreenKey) == 1;
    return s;
}

void saveWindowState(PrefsStore& store, const WindowState& state) {
    store.setInt(kWindowXKey, state.rect.x);
    store.setInt(kWindowYKey, state.rect.y);
    store.setInt(kWindowWidthKey, state.rect.w);
    store.setInt(kWindowHeightKey, state.rect.h);
    store.setInt(kWindowFullscreenKey, state.fullscreen ? 1 : 0);
}

WindowState placeWindow(const std::optional<WindowState>& remembered,
                        const std::vector<DesktopRect>& displays, int defaultW, int defaultH) {
    const DesktopRect primary =
        displays.empty() ? DesktopRect{0, 0, defaultW, defaultH} : displays.front();
    WindowState out;
    out.rect = defaultOn(primary, defaultW, defaultH);
    if (!remembered) return out;
    out.fullscreen = remembered->fullscreen;
    const DesktopRect& r = remembered->rect;
    const bool sizeOk = r.w >= kMinWindowWidth && r.h >= kMinWindowHeight &&
                        r.w <= kMaxWindowSide && r.h <= kMaxWindowSide;
    if (sizeOk) {
        // Wide arithmetic: a damaged position near the int limits must not overflow.
        const long long cx = (long long)r.x + r.w / 2, cy = (long long)r.y + r.h / 2;
        for (const DesktopRect& d : displays) {
            if (!contains(d, cx, cy)) continue;
            if (r.w > d.w || r.h > d.h) break;
            out.rect = {std::clamp(r.x, d.x, d.x + d.w - r.w),
                        std::clamp(r.y, d.y, d.y + d.h - r.h), r.w, r.h};
            return out;
        }
    }
    logWarn(
        "window: the remembered window ({}x{} at {},{}) fits no display now; opening {}x{} on "
        "the primary display",
        r.w, r.h, r.x, r.y, out.rect.w, out.rect.h);
    return out;
}

}  // namespace platform
