// The trump reveal's fly-in.
#include "table/trump_card.h"

#include "platform/tween.h"

using namespace platform;

// Plays the reveal by starting both tweens together, so the shrinking ends 0.4 s before the move
// does.
TrumpCard* TrumpCard::Inst = nullptr;

TrumpCard::~TrumpCard() {
    if (Inst == this) Inst = nullptr;
}

void TrumpCard::start() {
    Object& o = object();
    o.setLocalScale(8);
    tweenMove(o, {0, 0, 0}, 2).setEase(Ease::InOutBounce);
    tweenScale(o, {3, 3, 3}, 1.6).setEase(Ease::InOutElastic);
}
