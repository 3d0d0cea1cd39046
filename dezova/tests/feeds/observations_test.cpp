/*
 * Checks how METAR reports are turned into the common station form. One complete report is built
 * by a helper, and each case changes a field or two of it before converting. The cases cover plain
 * copying, the humidity derived from temperature and dewpoint, the name that stands in for a
 * missing one, and times at and beyond the limits of the calendar.
 */
#include "dezova/feeds/observations.hpp"

#include <gtest/gtest.h>

namespace dezova {
namespace {

using namespace std::chrono;

// Returned by value, so each test changes a copy of its own.
MetarObs report() {
  MetarObs m;
  m.station = "KOKC";
  m.name = "Oklahoma City";
  m.temperature = 30;
  m.dewpoint = 10;
  m.wind_dir = 180;
  m.wind_speed = 12;
  m.wind_gust = 20;
  m.altimeter = 1012.5f;
  m.elevation = 392;
  m.lat = 35.39;
  m.lon = -97.6;
  m.obs_time = 1700000000;
  m.flight_category = "VFR";
  m.raw_text = "KOKC 142252Z ...";
  return m;
}

TEST(Metar, FieldsCarryOver) {
  auto out = metar_observations_to_stations({report()});
  ASSERT_EQ(out.size(), 1u);
  const auto& s = out[0];
  EXPECT_EQ(s.station_id, "KOKC");
  EXPECT_EQ(s.name, "Oklahoma City");
  EXPECT_EQ(s.temperature_c, 30.0f);
  EXPECT_EQ(s.dewpoint_c, 10.0f);
  ASSERT_TRUE(s.humidity_pct);
  // Derived from 30 degrees and a dewpoint of 10; the tolerance leaves room for rounding.
  EXPECT_NEAR(*s.humidity_pct, 28.9, 0.05);
  EXPECT_EQ(s.wind_dir_deg, 180.0f);
  EXPECT_EQ(s.wind_kt, 12.0f);
  EXPECT_EQ(s.gust_kt, 20.0f);
  EXPECT_EQ(s.pressure_hpa, 1012.5f);
  // The report has no rain rate to give, so the field stays empty instead of claiming 0.
  EXPECT_FALSE(s.precip_mm_h);
  EXPECT_EQ(s.elevation_m, 392.0f);
  EXPECT_EQ(s.lat, 35.39);
  EXPECT_EQ(s.lon, -97.6);
  EXPECT_EQ(s.observed_at, sys_seconds(seconds(1700000000)));
  EXPECT_EQ(s.source, StationSource::Metar);
}

TEST(Metar, HumidityNameAndTime) {
  struct Case {
    std::optional<float> t, td;
    std::optional<float> rh;
  };
  // A dewpoint of 25 over a temperature of 20 would give more than 100 percent and is held at 100.
  // With either value missing there is no humidity.
  const std::vector<Case> cases = {
      {20, 20, 100}, {20, 25, 100}, {30, std::nullopt, std::nullopt}, {std::nullopt, 10, std::nullopt}};
  for (const auto& c : cases) {
    auto m = report();
    m.temperature = c.t;
    m.dewpoint = c.td;
    auto s = metar_observations_to_stations({m})[0];
    EXPECT_EQ(s.humidity_pct, c.rh);
  }

  auto unnamed = report();
  // An empty name is replaced by the station identifier.
  unnamed.name.clear();
  auto same = report();
  same.name = "KOKC";
  auto out = metar_observations_to_stations({unnamed, same});
  EXPECT_EQ(out[0].name, "KOKC");
  EXPECT_EQ(out[1].name, "KOKC");
  EXPECT_TRUE(metar_observations_to_stations({}).empty());

  auto before = report();
  // One second before the epoch must fall on 31 December 1969, which a division rounding towards
  // zero would miss.
  before.obs_time = -1;
  EXPECT_EQ(metar_observations_to_stations({before})[0].observed_at,
            sys_days(1969y / 12 / 31) + hours(23) + minutes(59) + seconds(59));
  before.obs_time = -86400;
  EXPECT_EQ(metar_observations_to_stations({before})[0].observed_at, sys_days(1969y / 12 / 31));
  // Seconds this far out fit no calendar date, so the time is left empty instead of overflowing.
  for (std::int64_t huge :
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    before.obs_time = huge;
    EXPECT_FALSE(metar_observations_to_stations({before})[0].observed_at);
  }
  before.obs_time.reset();
  EXPECT_FALSE(metar_observations_to_stations({before})[0].observed_at);
}

}  // namespace
}  // namespace dezova
