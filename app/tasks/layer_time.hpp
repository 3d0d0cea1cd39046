#pragma once
// The UTC arithmetic behind the time windows of the layer fetches: slot
// numbers and calendar days turned into instants and texts. Every step is
// range-checked against the calendar (years -32767 to 32767), so a slot or
// day beyond it is an error of the request, never a window at the epoch or a
// wrapped-around number.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/clock.hpp"
#include "base/result.hpp"

namespace gustline {

using UtcSeconds = std::chrono::sys_seconds;

// Seconds since 1970-01-01T00:00Z, days counted by floor division (-1 is
// 1969-12-31 23:59:59); nothing when the day lies outside the calendar.
std::optional<UtcSeconds> utc_from_unix_seconds(std::int64_t seconds);
// The day before; nothing for the calendar's first day or a day that does not exist.
std::optional<std::chrono::year_month_day> previous_day(std::chrono::year_month_day day);
// 21 600 s earlier and 259 200 s later; nothing when the result leaves the calendar.
std::optional<UtcSeconds> six_hours_before(UtcSeconds t);
std::optional<UtcSeconds> three_days_after(UtcSeconds t);

// The six hours of local storm reports that end with half-hour slot n, i.e.
// at (n + 1) x 1800 s, as "%Y-%m-%dT%H:%MZ" texts, start first.
base::Result<std::pair<std::string, std::string>> storm_report_slot_window(std::int64_t slot);
// The moment of five-minute slot n (n x 300 s) as RFC 3339 in whole seconds with "+00:00".
base::Result<std::string> archived_warning_slot_time(std::int64_t slot);
// 00:00Z of the day before `day` (the day itself when it has none) and three days later.
base::Result<std::pair<base::SysTime, base::SysTime>> damage_survey_window(std::chrono::year_month_day day);

}  // namespace gustline
