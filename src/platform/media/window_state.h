// The window's remembered size, position and fullscreen state: kept in the preference store
// between runs, and checked against the displays of this run before the window opens, so that
// a state saved on a display that is gone (or smaller now) never opens a window out of reach.
// Relies on prefs_store.h; pure otherwise, so placement is tested without a display.
#pragma once

#include <optional>
#include <vector>

namespace platform {

class PrefsStore;

// A rectangle in desktop pixels (the window's client area, or a display's usable area).
struct DesktopRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const DesktopRect&) const = default;
};

struct WindowState {
    // The window when not fullscreen: where a new window is asked to be (a window manager puts
    // its frame's corner there) and the size of its client area.
    DesktopRect rect;
    bool fullscreen = false;  // desktop fullscreen, the canvas letterboxed in it
    bool operator==(const WindowState&) const = default;
};

// Smallest window the app opens or lets the user shrink to: three quarters of the canvas, where
// the smallest print (14 canvas pixels) is still 10 pixels tall.
inline constexpr int kMinWindowWidth = 960;
inline constexpr int kMinWindowHeight = 540;

// Store keys (docs/prefs.md).
inline constexpr const char* kWindowXKey = "windowX";
inline constexpr const char* kWindowYKey = "windowY";
inline constexpr const char* kWindowWidthKey = "windowWidth";
inline constexpr const char* kWindowHeightKey = "windowHeight";
inline constexpr const char* kWindowFullscreenKey = "windowFullscreen";

// The state of the last run, or nullopt when none was stored (or any key is missing).
std::optional<WindowState> loadWindowState(const PrefsStore& store);
// Stages the state; the caller's next save() writes it.
void saveWindowState(PrefsStore& store, const WindowState& state);

// Where the window opens this run. `displays` are the usable areas, the primary first. The
// remembered rectangle is kept when its size fits the display under its centre, moved fully
// onto that display if it hangs over an edge; otherwise (no state, a size out of range, a
// display that is gone or now too small) the default `defaultW` x `defaultH`, shrunk to fit
// if need be, centred on the primary display. The fullscreen flag is kept either way.
WindowState placeWindow(const std::optional<WindowState>& remembered,
                        const std::vector<DesktopRect>& displays, int defaultW, int defaultH);

}  // namespace platform
