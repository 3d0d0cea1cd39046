#pragma once
// Strict RFC 3339 date-times, as the weather services write them, held as UTC
// instants with nanosecond precision.

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace dezova {

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// "2024-05-21T16:47:00-05:00", "2024-05-21T21:47:00.5Z": full date, 'T', time
// with optional fraction, then 'Z' or a numeric offset (letters in either
// case, as the format allows). Anything else, or out-of-range fields, is an error.
base::Result<UtcTime> parse_rfc3339(std::string_view text);

// UTC with 'Z'; fractional seconds only when not zero, then 3, 6 or 9 digits.
std::string format_rfc3339(UtcTime t);

}  // namespace dezova
