/*
 * Pins how text becomes a calendar day and how a day becomes the instant of its UTC midnight. The
 * second step has the tighter limit: year_month_day holds 9999-12-31, yet utc_day_start answers it
 * with an error.
 */
#include "base/calendar_day.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

TEST(CalendarDay, ReadsExistingDaysOnly) {
  // The year takes four digits, the month and the day one or two: 2013-5-2 reads, 2013-005-20 does
  // not.
  const std::pair<const char*, std::optional<year_month_day>> cases[] = {
      {"2013-05-20", year(2013) / May / 20},
      {"2013-5-2", year(2013) / May / 2},
      {"2024-02-29", year(2024) / 2 / 29},
      {"2023-02-29", std::nullopt},
      {"20130520", std::nullopt},
      {"13-05-20", std::nullopt},
      {"2013-05-20 ", std::nullopt},
      {"2013-005-20", std::nullopt},
      {"", std::nullopt},
      {"2013-13-01", std::nullopt},
  };
  for (const auto& [text, day] : cases) EXPECT_EQ(base::parse_calendar_day(text), day) << text;
}

TEST(CalendarDay, StartsAreCheckedAgainstTheInstantRange) {
  const auto start = base::utc_day_start(year(2013) / May / 20);
  ASSERT_TRUE(start);
  EXPECT_EQ(base::format_rfc3339_precise(*start), "2013-05-20T00:00:00Z");
  // A signed 64-bit count of nanoseconds ends at 23:47:16 on 2262-04-11, so that day's midnight
  // fits and the next does not.
  EXPECT_TRUE(base::utc_day_start(year(2262) / April / 11));
  EXPECT_TRUE(base::utc_day_start(year(1677) / September / 22));
  for (const auto day : {year(2262) / April / 12, year(1677) / September / 21, year(9999) / December / 31,
                         year(0) / January / 1}) {
    const auto r = base::utc_day_start(day);
    EXPECT_FALSE(r);
  }
  EXPECT_EQ(base::utc_day_start(year(9999) / December / 31).error(),
            "day 9999-12-31 is outside the supported time range");
}

}  // namespace
