// The alternating pictures of a decoration. The picture due is worked out from the time, not
// from a repeating call, so the headless fast mode needs no frame for it while nothing is drawn.
#include "table/fish_eye_view.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/engine.h"

using namespace platform;

void fishEyeView::start() {
    Engine* e = object().engine();
    shownAt_ = e ? e->clock().time() : 0;
    beats_ = 0;
    quietUntil_ = -1;
}

long fishEyeView::beatsDueAt(double now) const {
    return long(std::floor((now - shownAt_ + kTimeEpsilon) / kBeatSeconds));
}

void fishEyeView::update() {
    Engine* e = object().engine();
    if (!e || !_img || _sprite.empty()) return;
    const double now = e->clock().time();
    // The count of beats due never falls as time goes on, so before a moment at which it is
    // still the count shown, nothing is due.
    if (now < quietUntil_) return;
    const long due = beatsDueAt(now);
    if (due > beats_) {
        beats_ = due;
        _img->sprite = _sprite[size_t((due - 1) % long(_sprite.size()))];
    }
    const double nextBeat = shownAt_ + double(beats_ + 1) * kBeatSeconds - kTimeEpsilon;
    const double quiet = nextBeat - 1e-9 * (1 + std::fabs(nextBeat));
    quietUntil_ = beatsDueAt(quiet) <= beats_ ? quiet : -1;
}
