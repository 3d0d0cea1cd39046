#pragma once
// Calendar days as the command line and the forms type them, and their start
// as an instant.

#include <chrono>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "base/rfc3339.hpp"

namespace base {

// "YYYY-MM-DD" (month and day of one or two digits); the day must exist.
std::optional<std::chrono::year_month_day> parse_calendar_day(std::string_view text);

// 00:00 UTC of a calendar day, checked against the range of an instant in
// nanoseconds (about 1678 to 2261) before the conversion; fails
// "day YYYY-MM-DD is outside the supported time range".
Result<UtcTime> utc_day_start(std::chrono::year_month_day day);

}  // namespace base
