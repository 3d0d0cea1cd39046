/*
 * Tests an hour against the user's quiet window, and reads the local hour and UTC offset through
 * one shared conversion to the process's zone.
 */
#include "app/notify/quiet_hours.hpp"

#include <ctime>
#include <optional>

namespace gustline {

bool in_quiet_hours(const Settings& settings, int local_hour) {
  if (!settings.quiet_hours) return false;
  const auto s = settings.quiet_start_hour % 24, e = settings.quiet_end_hour % 24;
  if (s == e) return false;
  const auto h = static_cast<std::uint32_t>(local_hour);
  // A window from 22 to 6 takes the second form: 23 passes h >= s, 3 passes h < e, and 6 is
  // already outside.
  return s < e ? (s <= h && h < e) : (h >= s || h < e);
}

namespace {

std::optional<std::tm> local_tm(base::SysTime t) {
  const std::time_t tt =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(t));
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return std::nullopt;
  return tm;
}

}  // namespace

int system_local_hour(base::SysTime t) {
  const auto tm = local_tm(t);
  return tm ? tm->tm_hour : 0;
}

std::chrono::seconds system_utc_offset(base::SysTime t) {
  const auto tm = local_tm(t);
  return std::chrono::seconds(tm ? tm->tm_gmtoff : 0);
}

}  // namespace gustline
