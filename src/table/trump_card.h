// TrumpCard: the decoration of the trump reveal. When first shown it blows its object up to
// 8 times the normal scale, then flies it to the world origin in 2 s (bouncing ease-in-out)
// while it settles to 3 times the normal scale in 1.6 s (elastic ease-in-out). It affects
// nothing in the game. Relies on the platform's tweens.
#pragma once

#include "platform/object.h"

class TrumpCard : public platform::Component {
public:
    static TrumpCard* Inst;  // the last one created, while it lives
    ~TrumpCard() override;

    void awake() override { Inst = this; }
    void start() override;
    std::string_view typeName() const override { return "TrumpCard"; }
};
