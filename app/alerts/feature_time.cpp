/*
 * Turns an instant into clock text, twelve-hour in a zone or twenty-four-hour in UTC, without a
 * date. Zoned text from both public functions passes through local_time_of_day and twelve_hour, so
 * the two agree on the hour and minute.
 */
#include "app/alerts/feature_time.hpp"

#include <date/date.h>
#include <date/tz.h>
#include <fmt/format.h>

namespace gustline {

namespace {

// "%-I:%M[:%S] %p" of a local time of day.
std::string twelve_hour(std::chrono::seconds since_midnight, bool with_seconds) {
  const auto hms = date::hh_mm_ss<std::chrono::seconds>(since_midnight);
  const long h = hms.hours().count();
  // Hours 0 and 12 both show as 12: 0 gives 12 AM, 12 gives 12 PM, 13 gives 1 PM.
  const long h12 = h % 12 == 0 ? 12 : h % 12;
  const char* ampm = h < 12 ? "AM" : "PM";
  if (with_seconds)
    return fmt::format("{}:{:02}:{:02} {}", h12, hms.minutes().count(), hms.seconds().count(), ampm);
  return fmt::format("{}:{:02} {}", h12, hms.minutes().count(), ampm);
}

std::chrono::seconds local_time_of_day(std::chrono::sys_seconds t, const date::time_zone& zone) {
  const auto local = zone.to_local(t);
  return local - date::floor<date::days>(local);
}

}  // namespace

std::string format_feature_time_and_gpx(std::chrono::sys_seconds t, const date::time_zone* zone,
                                        bool with_seconds) {
  if (zone) {
    // The abbreviation is the one in force at `t`, so a zone with daylight time changes its name
    // over the year.
    const auto info = zone->get_info(t);
    return twelve_hour(local_time_of_day(t, *zone), with_seconds) + " " + info.abbrev;
  }
  // floor rounds towards the past, which keeps the time of day non-negative before 1970.
  const auto tod = date::hh_mm_ss<std::chrono::seconds>(t - date::floor<date::days>(t));
  if (with_seconds)
    return fmt::format("{:02}:{:02}:{:02}Z", tod.hours().count(), tod.minutes().count(),
                       tod.seconds().count());
  return fmt::format("{:02}:{:02}Z", tod.hours().count(), tod.minutes().count());
}

std::string format_zone_clock(std::chrono::sys_seconds t, const date::time_zone& zone) {
  return twelve_hour(local_time_of_day(t, zone), false);
}

}  // namespace gustline
