#include "dezova/feeds/models/grib_point.hpp"

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "base/number_text.hpp"
#include "grib/message.hpp"
#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"
#include "test-support/grib_writer.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

namespace g2 = test_support::grib2;
constexpr double kGribPointNaN = std::numeric_limits<double>::quiet_NaN();

std::string as_text(const g2::Octets& o) {
  return std::string(o.begin(), o.end());
}

// Message `n` (from 1) of a file, by the lengths its messages state.
std::string message_of(const std::string& file, int n) {
  std::uint64_t at = 0;
  for (int i = 1;; ++i) {
    const grib::Bytes rest(reinterpret_cast<const std::uint8_t*>(file.data()) + at, file.size() - at);
    const auto m = grib::read_grib_message(rest);
    if (!m) return {};
    const auto size = grib::message_size(*m);
    if (i == n) return file.substr(at, size);
    at += size;
  }
}

// The reference tool's value at its nearest grid point to (lat, lon).
std::optional<double> reference_nearest(const std::filesystem::path& file, int n, double lat, double lon) {
  test_support::TempDir dir;
  const auto out = dir.path() / "nearest.txt";
  const int rc = test_support::run_program(
      {"bash", "-c", "grib_ls -w count=\"$1\" -l \"$2\",\"$3\",1 -F %.12g -p value \"$4\" > \"$5\"",
       "grib_ls", std::to_string(n), fmt::format("{}", lat), fmt::format("{}", lon), file.string(),
       out.string()});
  if (rc != 0) return std::nullopt;
  std::istringstream in(test_support::slurp(out));
  std::string line;
  // The key asked for is "not_found" in the listing; the nearest value follows it.
  while (std::getline(in, line)) {
    if (!line.starts_with("not_found")) continue;
    std::istringstream fields(line);
    std::string key, value;
    fields >> key >> value;
    return base::parse_f64(value);
  }
  return std::nullopt;
}

TEST(GribPointSample, MatchesTheReferenceToolOnRealGrids) {
  struct Case {
    const char* file;
    int message;
    double lat, lon;
  } cases[] = {
      // 2.5-degree global grid stored in 0..360: queries west of Greenwich and at the seam.
      {"grib/gfs.t12z.pgrbf120.2p5deg.grib2", 1, 35.3, -100.2},
      {"grib/gfs.t12z.pgrbf120.2p5deg.grib2", 2, -33.9, 151.2},
      {"grib/gfs.t12z.pgrbf120.2p5deg.grib2", 4, 51.6, -0.9},
      {"grib/gfs.t12z.pgrbf120.2p5deg.grib2", 3, 51.6, 358.9},
      {"grib/regular_latlon_surface.grib2", 1, 45.2, 12.3},
      // The Lambert conformal grid of a regional model, 40 km cells.
      {"grib/eta.grb", 1, 36.3, -101.7},
      {"grib/eta.grb", 3, 44.1, -85.2},
      {"grib/eta.grb", 8, 25.9, -80.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} #{} at {},{}", c.file, c.message, c.lat, c.lon));
    GUSTLINE_REQUIRE_DATA(path, c.file);
    const auto bytes = message_of(test_support::slurp(path), c.message);
    ASSERT_FALSE(bytes.empty());
    const auto want = reference_nearest(path, c.message, c.lat, c.lon);
    ASSERT_TRUE(want) << "grib_ls gave no value";
    const auto got = dezova::sample_grib_point_job(bytes, c.lon, c.lat);
    ASSERT_TRUE(got) << got.error();
    EXPECT_NEAR(*got, *want, std::abs(*want) * 1e-9 + 1e-12);
  }
}

// The points of a message as the reference tool lists them (latitude,
// longitude, value in storage order).
std::vector<std::array<double, 3>> reference_points(const std::filesystem::path& file) {
  test_support::TempDir dir;
  const auto out = dir.path() / "points.txt";
  std::vector<std::array<double, 3>> points;
  if (test_support::run_program({"bash", "-c", "grib_get_data -F %.12g \"$1\" > \"$2\"", "grib_get_data",
                                 file.string(), out.string()}) != 0)
    return points;
  std::istringstream in(test_support::slurp(out));
  std::string header;
  std::getline(in, header);
  for (double lat, lon, v; in >> lat >> lon >> v;) points.push_back({lat, lon, v});
  return points;
}

// Columns stored one after another: the reference tool's nearest-point search
// reads such grids as rows (its index 3 lies at 1 N 1 E, its own listing puts
// point 3 at 0 N 1 E), so the check here is against the listing's nearest point.
TEST(GribPointSample, ColumnsStoredConsecutively) {
  struct Case {
    const char* file;
    double lat, lon;
  } cases[] = {
      {"grib/scanning_mode.grib2", 1.2, 0.9},
      {"grib/scanning_mode.grib2", 0.1, 0.2},
      {"grib/scanning_mode_with_bitmap.grib2", 1.9, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {},{}", c.file, c.lat, c.lon));
    GUSTLINE_REQUIRE_DATA(path, c.file);
    const auto points = reference_points(path);
    ASSERT_FALSE(points.empty());
    const auto nearest = std::min_element(points.begin(), points.end(), [&](const auto& a, const auto& b) {
      return std::hypot(a[0] - c.lat, a[1] - c.lon) < std::hypot(b[0] - c.lat, b[1] - c.lon);
    });
    const auto got = dezova::sample_grib_point_job(test_support::slurp(path), c.lon, c.lat);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, (*nearest)[2]);
  }
}

TEST(GribPointSample, RefusesPositionsOutsideTheGrid) {
  struct Case {
    const char* file;
    double lat, lon;
  } cases[] = {
      {"grib/eta.grb", -30.0, 20.0},
      {"grib/regular_latlon_surface.grib2", 45.0, 33.1},  // 3.1 degrees east of a 2-degree grid's edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    GUSTLINE_REQUIRE_DATA(path, c.file);
    const auto got = dezova::sample_grib_point_job(message_of(test_support::slurp(path), 1), c.lon, c.lat);
    ASSERT_FALSE(got) << *got;
    EXPECT_EQ(got.error(), "position lies outside the grid");
  }
}

// A 3 x 3 grid of one-degree cells from 0 N 0 E, values 10 x the index.
std::string small_grid(std::vector<double> values, double la1 = 2, double lo1 = 0, double step = 1,
                       std::uint32_t ni = 3, std::uint32_t nj = 3) {
  return as_text(g2::simple_field({ni, nj, la1, lo1, step, step, 0}, values, 16, 1));
}

TEST(GribPointSample, NearestPointRules) {
  const std::vector<double> v{0, 10, 20, 30, 40, 50, 60, 70, 80};
  struct Case {
    const char* what;
    double lat, lon;
    std::optional<double> want;
  } cases[] = {
      {"inside", 1.2, 1.8, 50},
      {"equally near: the first in order", 1.5, 1.5, 10},
      {"less than a cell outside", 1.0, 2.9, 50},
      {"more than a cell outside", 1.0, 3.5, std::nullopt},
      {"query in 0..360", -0.2, 360.1, 60},
      {"query west of the grid's 0", 2.0, -0.4, 0},
  };
  const auto grid = small_grid(v);
  for (const auto& c : cases) {
    const auto got = dezova::sample_grib_point_job(grid, c.lon, c.lat);
    if (c.want)
      EXPECT_EQ(got, *c.want) << c.what << ": " << (got ? "" : got.error());
    else
      EXPECT_FALSE(got) << c.what;
  }
}

TEST(GribPointSample, LongitudesWeighByTheCosineOfTheLatitude) {
  // At 60 N a point 0.19 degrees east is nearer than one 0.1 degrees north:
  // 0.19 x cos 60 = 0.095. The two points beside the target have no value.
  const std::vector<double> values{1, kGribPointNaN, kGribPointNaN, 4};
  const auto grid = as_text(g2::simple_field({2, 2, 60.1, 0, 0.19, 0.1, 0}, values, 16, 1));
  EXPECT_EQ(dezova::sample_grib_point_job(grid, 0.0, 60.0), 4.0);
}

TEST(GribPointSample, Failures) {
  const auto empty = dezova::sample_grib_point_job("", 0, 0);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "no GRIB2 message");
  EXPECT_FALSE(dezova::sample_grib_point_job(std::string("GRIB\0\0\0\x02", 8) + std::string(8, '\0'), 0, 0));
  EXPECT_EQ(dezova::sample_grib_point_job(small_grid(std::vector<double>(9, kGribPointNaN)), 1, 1).error(),
            "no finite grid point");
}

TEST(GribPointSample, RunsOnTheBlockingPool) {
  base::Runtime runtime;
  auto a =
      dezova::start_grib_point_sample(runtime, small_grid({0, 10, 20, 30, 40, 50, 60, 70, 80}), 0.1, 0.1);
  auto b = dezova::start_grib_point_sample(runtime, "", 0, 0);
  EXPECT_EQ(a.get(), 60.0);
  EXPECT_FALSE(b.get());
}

}  // namespace
