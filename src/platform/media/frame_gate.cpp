// The draw-or-skip decision: the frame's fingerprint against the one last shown.
#include "platform/media/frame_gate.h"

#include "platform/media/canvas.h"
#include "platform/media/render.h"

namespace platform {

FrameGate::FrameGate() : recorder_(Canvas::createRecorder()) {}
FrameGate::~FrameGate() = default;

bool FrameGate::needsDrawing(Engine& engine, Color background) {
    renderEngine(engine, *recorder_, background);
    const uint64_t print = recorder_->fingerprint();
    if (shown_ && print == last_) {
        ++skipped_;
        return false;
    }
    last_ = print;
    shown_ = true;
    ++drawn_;
    return true;
}

}  // namespace platform
