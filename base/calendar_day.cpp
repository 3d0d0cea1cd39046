/*
 * Parses typed text into an existing calendar date, and separately turns a date into its UTC
 * midnight; the second step checks the date again, so it also accepts dates built elsewhere.
 */
#include "base/calendar_day.hpp"

#include <fmt/core.h>

namespace base {

std::optional<std::chrono::year_month_day> parse_calendar_day(std::string_view text) {
  auto number = [&](std::size_t min_digits, std::size_t max_digits) -> std::optional<int> {
    std::size_t n = 0;
    int v = 0;
    // Stopping at max_digits keeps v small and leaves a surplus digit for the next check: in
    // "2024-123-1" the month takes 12, then dash() meets '3' and fails.
    while (n < text.size() && n < max_digits && text[n] >= '0' && text[n] <= '9')
      v = v * 10 + (text[n++] - '0');
    if (n < min_digits) return std::nullopt;
    text.remove_prefix(n);
    return v;
  };
  auto dash = [&] {
    if (text.empty() || text[0] != '-') return false;
    text.remove_prefix(1);
    return true;
  };
  const auto y = number(4, 4);
  if (!y || !dash()) return std::nullopt;
  const auto m = number(1, 2);
  if (!m || !dash()) return std::nullopt;
  const auto d = number(1, 2);
  if (!d || !text.empty()) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                        std::chrono::day(static_cast<unsigned>(*d))};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

Result<UtcTime> utc_day_start(std::chrono::year_month_day day) {
  using namespace std::chrono;
  // The minimum falls partway through 1677-09-21, so that day's midnight is not representable and
  // the first usable day is the 22nd; the maximum's own day, 2262-04-11, begins before it and
  // needs no shift.
  constexpr auto kFirst = floor<days>(sys_time<nanoseconds>(nanoseconds::min())) + days(1);
  constexpr auto kLast = floor<days>(sys_time<nanoseconds>(nanoseconds::max()));
  if (!day.ok() || sys_days(day) < kFirst || sys_days(day) > kLast)
    return fail(fmt::format("day {:04}-{:02}-{:02} is outside the supported time range",
                            static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                            static_cast<unsigned>(day.day())));
  return UtcTime(sys_days(day));
}

}  // namespace base
