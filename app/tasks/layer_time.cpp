/*
 * Turns slot numbers and calendar days into UTC instants and texts, with an empty optional or an
 * error wherever a step would leave the range. The integer helpers catch overflow first, then the
 * calendar check bounds the instant, and the window functions chain these steps so that the first
 * empty one ends the chain. The functions keep no state.
 */
#include "app/tasks/layer_time.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <limits>

namespace gustline {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr year_month_day kFirstDay{std::chrono::year::min(), std::chrono::January, std::chrono::day{1}};
constexpr year_month_day kLastDay{std::chrono::year::max(), std::chrono::December, std::chrono::day{31}};

// Compares whole days rather than seconds, so 23:59:59 of the last day still counts as inside.
bool in_calendar(UtcSeconds t) {
  const auto d = std::chrono::floor<days>(t);
  return d >= sys_days(kFirstDay) && d <= sys_days(kLastDay);
}

// The sum is checked before it becomes a time point, because signed overflow is undefined
// behaviour.
std::optional<UtcSeconds> shifted(UtcSeconds t, std::int64_t by) {
  std::int64_t s = 0;
  if (__builtin_add_overflow(t.time_since_epoch().count(), by, &s)) return std::nullopt;
  return utc_from_unix_seconds(s);
}

// Guards the multiplication alone; callers pass the result on to the calendar check.
std::optional<std::int64_t> slot_seconds(std::int64_t slot, std::int64_t step) {
  std::int64_t s = 0;
  if (__builtin_mul_overflow(slot, step, &s)) return std::nullopt;
  return s;
}

std::string outside(std::string_view what, std::int64_t n) {
  return fmt::format("{} {} is outside the calendar", what, n);
}

}  // namespace

std::optional<UtcSeconds> utc_from_unix_seconds(std::int64_t seconds) {
  const UtcSeconds t{std::chrono::seconds{seconds}};
  if (!in_calendar(t)) return std::nullopt;
  return t;
}

// Subtracting on the day count carries over months and leap years: 2024-03-01 gives 2024-02-29.
std::optional<year_month_day> previous_day(year_month_day day) {
  if (!day.ok() || day == kFirstDay) return std::nullopt;
  return year_month_day{sys_days(day) - days{1}};
}

std::optional<UtcSeconds> six_hours_before(UtcSeconds t) { return shifted(t, -21600); }
std::optional<UtcSeconds> three_days_after(UtcSeconds t) { return shifted(t, 259200); }

// Slot 0 ends at 1 x 1800 s, 1970-01-01T00:30Z, and starts at -19800 s, 1969-12-31T18:30Z. The
// largest 64-bit slot already fails at the addition of 1.
base::Result<std::pair<std::string, std::string>> storm_report_slot_window(std::int64_t slot) {
  std::int64_t next = 0;
  if (__builtin_add_overflow(slot, 1, &next)) return base::fail(outside("storm report slot", slot));
  const auto end_seconds = slot_seconds(next, 1800);
  const auto end = end_seconds ? utc_from_unix_seconds(*end_seconds) : std::nullopt;
  const auto start = end ? six_hours_before(*end) : std::nullopt;
  if (!start) return base::fail(outside("storm report slot", slot));
  return std::pair{fmt::format("{:%Y-%m-%dT%H:%M}Z", *start), fmt::format("{:%Y-%m-%dT%H:%M}Z", *end)};
}

base::Result<std::string> archived_warning_slot_time(std::int64_t slot) {
  const auto seconds = slot_seconds(slot, 300);
  const auto t = seconds ? utc_from_unix_seconds(*seconds) : std::nullopt;
  if (!t) return base::fail(outside("archived warning slot", slot));
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}+00:00", *t);
}

base::Result<std::pair<base::SysTime, base::SysTime>> damage_survey_window(year_month_day day) {
  if (!day.ok()) return base::fail("damage survey day is not a calendar date");
  // The validity check above leaves the calendar's first day as the one case without a
  // predecessor.
  const auto first = previous_day(day).value_or(day);
  const UtcSeconds start{sys_days(first)};
  // For 2024-05-07 the window runs from 2024-05-06 to 2024-05-09, both at 00:00Z. The calendar's
  // last two days fail here, since their end would fall in the year after the last.
  const auto end = three_days_after(start);
  if (!end) return base::fail(fmt::format("damage survey day {} is outside the calendar",
                                          static_cast<int>(day.year())));
  // The calendar bounds keep the millisecond count near 1.1e15 at most, well within 64 bits.
  return std::pair{std::chrono::time_point_cast<std::chrono::milliseconds>(start),
                   std::chrono::time_point_cast<std::chrono::milliseconds>(*end)};
}

}  // namespace gustline
