// The app's stored date-and-time text ("2026-12-22 21:50:07", local time) and calendar-day
// arithmetic on it, shared by the launch counters and the expiry of remembered answers.
#pragma once

#include <optional>
#include <string>

#include "platform/desktop/platform_info.h"

std::string FormatLocalDateTime(const platform::LocalDateTime& t);
// Nothing for a text that is not a valid date and time of that form.
std::optional<platform::LocalDateTime> ParseLocalDateTime(const std::string& text);
// Calendar days from `from` to `to` (times of day ignored); negative when `to` is earlier.
int CalendarDaysBetween(const platform::LocalDateTime& from, const platform::LocalDateTime& to);
