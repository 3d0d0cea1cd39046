#pragma once
// UTC instants of the decoder, to the millisecond.

#include <chrono>
#include <cstdint>
#include <optional>

namespace grib {

using GribTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The instant of a calendar date and time of day, or nothing when no such
// instant exists (month 13, 30 February, hour 24, minute or second 60).
std::optional<GribTime> utc_time(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                                 unsigned second);

// `base + seconds`, or nothing when the sum leaves the dates the calendar can hold.
std::optional<GribTime> add_seconds(GribTime base, std::int64_t seconds);

}  // namespace grib
