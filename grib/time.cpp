/*
 * Builds UTC instants from calendar fields and shifts them by seconds, returning an empty optional
 * when a check fails. Both functions keep no state and test their input before the arithmetic that
 * relies on it.
 */
#include "grib/time.hpp"

#include <limits>

namespace grib {

namespace {
// The calendar's year range, in milliseconds from the epoch.
constexpr std::int64_t kYearMax = 32767;
std::int64_t limit_ms(int year) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(sys_days{std::chrono::year{year} / January / 1}.time_since_epoch())
      .count();
}
}  // namespace

std::optional<GribTime> utc_time(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                                 unsigned second) {
  using namespace std::chrono;
  // Must precede the construction below: std::chrono::year holds an out-of-range int as an
  // unspecified value, which ok() could then accept.
  if (year < -kYearMax || year > kYearMax) return std::nullopt;
  const year_month_day ymd{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return GribTime{sys_days{ymd}} + hours{hour} + minutes{minute} + seconds{second};
}

std::optional<GribTime> add_seconds(GribTime base, std::int64_t seconds) {
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1000;
  // Keeps the multiplication by 1000 below from overflowing; the addition has its own overflow
  // check.
  if (seconds > kMaxSeconds || seconds < -kMaxSeconds) return std::nullopt;
  std::int64_t ms = 0;
  if (__builtin_add_overflow(base.time_since_epoch().count(), seconds * 1000, &ms)) return std::nullopt;
  if (ms < limit_ms(-kYearMax) || ms >= limit_ms(kYearMax)) return std::nullopt;
  return GribTime{std::chrono::milliseconds{ms}};
}

}  // namespace grib
