// The UTC arithmetic of the layer fetches' time windows, its edges and its
// range checks.

#include "app/tasks/layer_time.hpp"

#include <gtest/gtest.h>

#include <fmt/chrono.h>

#include <limits>

namespace {

using namespace std::chrono;
using gustline::UtcSeconds;

// The tests check slot, day and offset arithmetic at ordinary dates, around the epoch and at both
// ends of the chrono calendar, whose years run from -32767 to 32767. Good results are compared as
// fixed text, so a wrong rounding or a shifted hour shows up directly. Input that leaves the
// calendar must come back empty or as an error, not wrapped to another date. The two helpers only
// format and build UTC times; the tests share no state and can run in any order.
std::string text(UtcSeconds t) { return fmt::format("{:%Y-%m-%d %H:%M:%S}", t); }

UtcSeconds layer_time_at(year_month_day d, int h) {
  return UtcSeconds{sys_days(d)} + hours{h};
}

TEST(LayerTime, UnixSecondsFloorToTheDay) {
  EXPECT_EQ(text(*gustline::utc_from_unix_seconds(-1)), "1969-12-31 23:59:59");
  EXPECT_EQ(text(*gustline::utc_from_unix_seconds(0)), "1970-01-01 00:00:00");
  EXPECT_EQ(text(*gustline::utc_from_unix_seconds(1716249600)), "2024-05-21 00:00:00");
  // The calendar's last second and the one after it.
  const auto last = sys_seconds(sys_days(year::max() / December / 31)).time_since_epoch().count() + 86399;
  // The sum above is midnight of 32767-12-31 plus 86399 s, so it is 23:59:59 of that day and one
  // more second needs year 32768.
  EXPECT_TRUE(gustline::utc_from_unix_seconds(last));
  EXPECT_FALSE(gustline::utc_from_unix_seconds(last + 1));
  // The largest count is about 1.07e14 days, far past the calendar, so the range must be checked
  // before narrowing to a date.
  EXPECT_FALSE(gustline::utc_from_unix_seconds(std::numeric_limits<std::int64_t>::max()));
  EXPECT_FALSE(gustline::utc_from_unix_seconds(std::numeric_limits<std::int64_t>::min()));
}

TEST(LayerTime, PreviousDayAcrossMonthsYearsAndLeapDays) {
  const struct {
    year_month_day day, before;
  } cases[] = {
      {2024y / March / 1, 2024y / February / 29},
      {2023y / March / 1, 2023y / February / 28},
      {2025y / January / 1, 2024y / December / 31},
      {2024y / May / 21, 2024y / May / 20},
  };
  for (const auto& c : cases) EXPECT_TRUE(gustline::previous_day(c.day) == c.before) << static_cast<int>(c.day.year());
  EXPECT_FALSE(gustline::previous_day(year::min() / January / 1));
  // chrono would turn 2023-02-29 into March 1 without complaint, giving February 28 here, so the
  // date's validity has to be tested first.
  EXPECT_FALSE(gustline::previous_day(2023y / February / 29));
}

TEST(LayerTime, SixHoursAndThreeDaysAreRangeChecked) {
  EXPECT_EQ(text(*gustline::six_hours_before(layer_time_at(2024y / January / 1, 3))), "2023-12-31 21:00:00");
  EXPECT_EQ(text(*gustline::three_days_after(layer_time_at(2024y / February / 27, 0))),
            "2024-03-01 00:00:00");
  // 05:00 less six hours is 23:00 of the day before, which lies in year -32768.
  EXPECT_FALSE(gustline::six_hours_before(layer_time_at(year::min() / January / 1, 5)));
  EXPECT_FALSE(gustline::three_days_after(layer_time_at(year::max() / December / 30, 0)));
}

TEST(LayerTime, StormReportWindowOfASlot) {
  // Slot 953 471 ends at (953 471 + 1) x 1800 s = 1 716 249 600 s, which is
  // 2024-05-21T00:00Z; the arithmetic, not a rounder example, decides.
  const struct {
    // The window ends at (slot + 1) x 1800 s and starts six hours earlier: slot 0 ends at 00:30,
    // slot -1 exactly at the epoch.
    std::int64_t slot;
    const char *start, *end;
  } cases[] = {
      {953471, "2024-05-20T18:00Z", "2024-05-21T00:00Z"},
      {0, "1969-12-31T18:30Z", "1970-01-01T00:30Z"},
      {-1, "1969-12-31T18:00Z", "1970-01-01T00:00Z"},
  };
  for (const auto& c : cases) {
    const auto w = gustline::storm_report_slot_window(c.slot);
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(w->first, c.start) << c.slot;
    EXPECT_EQ(w->second, c.end) << c.slot;
  }
  // A slot beyond the calendar, or one whose seconds overflow, is refused,
  // never sent as a window at the epoch.
  for (const std::int64_t slot : {std::numeric_limits<std::int64_t>::max(), std::int64_t{1} << 40,
                                  std::numeric_limits<std::int64_t>::min()}) {
    // The three slots fail differently: slot + 1 overflows for the largest, 2^40 x 1800 s fits in
    // 64 bits but is past year 32767, and the smallest overflows when multiplied.
    const auto w = gustline::storm_report_slot_window(slot);
    ASSERT_FALSE(w) << slot;
    EXPECT_EQ(w.error(), fmt::format("storm report slot {} is outside the calendar", slot));
  }
}

TEST(LayerTime, ArchivedWarningMomentOfASlot) {
  // Here a slot names its own start, without the + 1 of the storm reports: 5720803 x 300 s =
  // 1716240900 s.
  EXPECT_EQ(gustline::archived_warning_slot_time(5720803).value(), "2024-05-20T21:35:00+00:00");
  EXPECT_EQ(gustline::archived_warning_slot_time(0).value(), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(gustline::archived_warning_slot_time(-1).value(), "1969-12-31T23:55:00+00:00");
  const auto far = gustline::archived_warning_slot_time(std::numeric_limits<std::int64_t>::max() / 2);
  ASSERT_FALSE(far);
  EXPECT_NE(far.error().find("archived warning slot"), std::string::npos);
}

TEST(LayerTime, DamageSurveyWindowCoversTheDayBeforeToTheDayAfter) {
  const auto w = gustline::damage_survey_window(2024y / March / 1).value();
  EXPECT_EQ(base::format_rfc3339(w.first), "2024-02-29T00:00:00Z");
  EXPECT_EQ(base::format_rfc3339(w.second), "2024-03-03T00:00:00Z");
  // The first day of the calendar has no day before: the window starts on it.
  const auto first = gustline::damage_survey_window(year::min() / January / 1).value();
  EXPECT_EQ(first.first, time_point_cast<milliseconds>(sys_days(year::min() / January / 1)));
  // The length is counted from the start actually used, so the window still spans three days and
  // ends on January 4.
  EXPECT_EQ(first.second - first.first, hours{72});
  // The start would be December 29, and 72 hours later is January 1 of year 32768.
  EXPECT_FALSE(gustline::damage_survey_window(year::max() / December / 30));
  // previous_day is empty both for this date and for the calendar's first day, yet only the latter
  // may get a window.
  EXPECT_FALSE(gustline::damage_survey_window(2023y / February / 29));
}

}  // namespace
