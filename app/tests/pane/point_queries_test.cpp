// The point tools' decisions before they fetch: nearest upper-air station,
// the launch asked for, the forecast cell and the freshness of an answer.

#include "app/pane/point_queries.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace gustline;
using namespace std::chrono_literals;

TEST(PointQueries, ForecastCellsOfOneTwentiethDegree) {
  struct Case {
    double lat, lon;
    std::pair<std::int32_t, std::int32_t> key;
  };
  const double big = 1e12, nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {35.01, -97.49, {700, -1950}},
      {35.02, -97.48, {700, -1950}},  // the same cell: a second click fetches nothing while fresh
      {35.026, -97.48, {701, -1950}},
      {0.025, -0.025, {1, -1}},  // halves away from zero
      {nan, big, {0, std::numeric_limits<std::int32_t>::max()}},
      {-big, 0, {std::numeric_limits<std::int32_t>::min(), 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(forecast_cell_key(c.lat, c.lon), c.key) << c.lat << "," << c.lon;

  const std::chrono::steady_clock::time_point t0{1000s};
  EXPECT_TRUE(point_answer_fresh(t0, t0 + 899s));
  EXPECT_FALSE(point_answer_fresh(t0, t0 + 900s));
  EXPECT_TRUE(point_answer_fresh(t0, t0 - 5s));  // the clock went backwards
}

TEST(PointQueries, NearestStationLaunchTimeAndLabel) {
  const auto norman = nearest_upper_air_station(35.22, -97.44);
  ASSERT_TRUE(norman);
  const UpperAirStation& station = upper_air_stations()[norman->index];
  EXPECT_EQ(station.number, "72357");
  EXPECT_LT(norman->km, 10);
  EXPECT_FALSE(nearest_upper_air_station(0, -140));  // mid-Pacific: no station within 800 km

  const base::SysTime now = base::SysTime{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16}} + 13h;
  struct Case {
    std::string_view volume;
    std::string label;
  };
  const Case cases[] = {
      {"KTLX20240520_223000_V06", "72357 (Norman, OK) 20 May 12Z"},
      {"KTLX20240520_113000_V06", "72357 (Norman, OK) 20 May 00Z"},
      {"KTLX20240520_1130", "72357 (Norman, OK) 16 Dec 12Z"},       // too short: now
      {"KTLX2024xx20_223000_V06", "72357 (Norman, OK) 16 Dec 12Z"},  // does not parse: now
      {"KTLX20240230_223000_V06", "72357 (Norman, OK) 16 Dec 12Z"},  // no such day: now
      {"KTLX20240520_253000_V06", "72357 (Norman, OK) 16 Dec 12Z"},  // no such hour: now
  };
  for (const auto& c : cases)
    EXPECT_EQ(observed_sounding_label(station, sounding_launch_time(c.volume, now)), c.label) << c.volume;
}

}  // namespace
