// Date-and-time text and calendar days, with std::chrono's civil calendar.
#include "state/date_text.h"

#include <chrono>
#include <cstdio>

// Writes, reads back and compares local dates in one fixed text form, with the calendar checks
// left to std::chrono.
std::string FormatLocalDateTime(const platform::LocalDateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

std::optional<platform::LocalDateTime> ParseLocalDateTime(const std::string& text) {
    platform::LocalDateTime t;
    // A seventh conversion succeeds only if text follows the seconds, so requiring exactly 6
    // refuses trailing characters.
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second, &tail) != 6)
        return std::nullopt;
    using namespace std::chrono;
    year_month_day ymd{year{t.year}, month{unsigned(t.month)}, day{unsigned(t.day)}};
    // ok() knows month lengths and leap years, so 30 February is refused; second 60 admits a leap
    // second.
    if (!ymd.ok() || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
        return std::nullopt;
    return t;
}

int CalendarDaysBetween(const platform::LocalDateTime& from, const platform::LocalDateTime& to) {
    using namespace std::chrono;
    auto days = [](const platform::LocalDateTime& t) {
        return sys_days{year_month_day{year{t.year}, month{unsigned(t.month)}, day{unsigned(t.day)}}};
    };
    // 23:59 to 00:01 the next day counts as 1.
    return int((days(to) - days(from)).count());
}
