// The alternating pictures of a decoration. The picture due is worked out from the time, not
// from a repeating call, so the headless fast mode needs no frame for it while nothing is drawn.
#include "table/fish_eye_view.h"

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/engine.h"

using namespace platform;

void fishEyeView::start() {
    Engine* e = object().engine();
    shownAt_ = e ? e->timeOf(object()) : 0;
    beats_ = 0;
}

void fishEyeView::update() {
    Engine* e = object().engine();
    if (!e || !_img || _sprite.empty()) return;
    // Game time only moves on from the first showing, so the quotient is positive and the
    // truncation is the floor (without the library call a floor costs). The time is the
    // object's timeline's, which stands while the table is paused.
    const double beats = (e->timeOf(object()) - shownAt_ + kTimeEpsilon) / kBeatSeconds;
    const long due = beats >= 0 ? long(beats) : long(std::floor(beats));
    if (due <= beats_) return;
    beats_ = due;
    _img->sprite = _sprite[size_t((due - 1) % long(_sprite.size()))];
}
