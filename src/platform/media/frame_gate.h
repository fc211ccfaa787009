// Whether a frame needs drawing: only when its picture would differ from the one last put on
// screen, or when the screen lost that picture (a resize, an expose, fullscreen). The frame is
// drawn into a recording canvas that keeps a fingerprint of every draw call and rasterises
// nothing, so running tweens, sequences, input, text and picture changes, screen changes, the
// log viewer and countdowns all count, and a still screen costs one walk of the tree.
// Relies on render.h and canvas.h.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/math.h"

namespace platform {

class Canvas;
class Engine;

class FrameGate {
public:
    FrameGate();
    ~FrameGate();
    FrameGate(const FrameGate&) = delete;
    FrameGate& operator=(const FrameGate&) = delete;

    // Called once after each engine step: true when this frame must be drawn, which is then
    // taken as drawn. Counts both answers.
    bool needsDrawing(Engine& engine, Color background);
    // What is on screen is gone or stale: the next frame is drawn whatever it shows.
    void invalidate() { shown_ = false; }

    uint64_t drawn() const { return drawn_; }      // frames that were (or would be) drawn
    uint64_t skipped() const { return skipped_; }  // steps whose picture was already on screen

private:
    std::unique_ptr<Canvas> recorder_;
    uint64_t last_ = 0;
    bool shown_ = false;  // last_ is the fingerprint of what the screen shows
    uint64_t drawn_ = 0, skipped_ = 0;
};

}  // namespace platform
