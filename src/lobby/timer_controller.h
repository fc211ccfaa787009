// TimerController: lets two remembered answers expire — the games-service sign-in choice after
// 4 days and the rate-us answer after 7 — counted in calendar days from "rateDate".
#pragma once

#include "platform/core/inst_guard.h"
#include "platform/core/object.h"

class TimerController : public platform::Component {
public:
    static TimerController* Inst;
    ~TimerController() override;

    // The expiry check; run once each time the lobby is shown.
    void CheckExpiry();
    // The check of this showing, unless it has run already. The lobby calls it before its own
    // first-show steps read the sign-in choice, so an expired choice is not used once more.
    void CheckExpiryOnce();

    void awake() override { inst_.claim(); }
    void start() override { CheckExpiryOnce(); }
    std::string_view typeName() const override { return "TimerController"; }

private:
    bool checked_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<TimerController> inst_{this, platform::InstClaim::Later};
};
