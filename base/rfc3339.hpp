#pragma once
// RFC 3339 date-times as UTC instants: one reader with a strict entry (the
// weather services' feeds, nanoseconds kept) and a lenient one (the clock's
// and the object store's times, at millisecond precision).

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace base {

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// "2024-05-21T16:47:00-05:00", "2024-05-21T21:47:00.5Z": full date, 'T', time
// with optional fraction (digits beyond nanoseconds dropped), then 'Z' or a
// numeric offset; letters in either case, as the format allows. Anything
// else, or an out-of-range field, fails "invalid RFC 3339 date-time '<text>'".
Result<UtcTime> parse_rfc3339_strict(std::string_view text);

// The strict form, also with a space between date and time (which RFC 3339
// permits), rounded down to milliseconds; fails "invalid RFC 3339 time '<text>'".
Result<std::chrono::sys_time<std::chrono::milliseconds>> parse_rfc3339(std::string_view text);

// UTC with 'Z' in whole seconds ("2026-03-28T20:14:57Z").
std::string format_rfc3339(std::chrono::sys_time<std::chrono::milliseconds> t);

// UTC with 'Z'; fractional seconds only when not zero, then 3, 6 or 9 digits.
std::string format_rfc3339_precise(UtcTime t);

}  // namespace base
