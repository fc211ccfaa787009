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
}

void fishEyeView::update() {
    Engine* e = object().engine();
    if (!e || !_img || _sprite.empty()) return;
    const long due = long(std::floor((e->clock().time() - shownAt_ + kTimeEpsilon) / kBeatSeconds));
    if (due <= beats_) return;
    beats_ = due;
    _img->sprite = _sprite[size_t((due - 1) % long(_sprite.size()))];
}
