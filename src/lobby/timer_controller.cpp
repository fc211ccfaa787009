// The expiry check of the remembered answers.
#include "lobby/timer_controller.h"

#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "state/date_text.h"

using namespace platform;

TimerController* TimerController::Inst = nullptr;

TimerController::~TimerController() = default;

void TimerController::CheckExpiryOnce() {
    if (checked_) return;
    checked_ = true;
    CheckExpiry();
}

void TimerController::CheckExpiry() {
    PrefsStore& store = prefs();
    if (!store.hasKey("rateDate")) return;
    // A date that cannot be read counts as the earliest date: everything it guards expires.
    auto when = ParseLocalDateTime(store.getString("rateDate"));
    int days = when ? CalendarDaysBetween(*when, localDateTimeNow()) : 1 << 30;
    if (days >= 4 && store.hasKey("playgames")) {
        store.deleteKey("playgames");
        store.save();
    }
    if (days > 7) {
        if (store.hasKey("rate")) {
            store.deleteKey("rate");
            store.save();
        }
        store.deleteKey("rateDate");
        store.save();
    }
}
