// The snowfall analysis from a loopback web server: candidate files by issue
// time, and the Lambert grid resampled onto the national raster, checked
// against the reference tools' point positions.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/rfc3339.hpp"
#include "dezova/feeds/models/nohrsc.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/run_program.hpp"

namespace {

// A clock that stays at the given instant.
base::VirtualClock nohrsc_clock_at(const char* t) {
  return base::VirtualClock(
      std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(t).value()));
}

base::SysTime nohrsc_at(const char* t) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(t).value());
}

std::string tail(const std::string& url) {
  return url.substr(url.find("/snowfall_v2/"));
}

TEST(SnowfallCandidates, LatestSixHourlyIssueFirst) {
  auto c = dezova::snowfall_candidate_urls(24, nohrsc_at("2025-03-05T05:59:00Z"));
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0],
            "https://www.nohrsc.noaa.gov/snowfall_v2/data/202503/sfav2_CONUS_24h_2025030500_grid184.grb2");
  EXPECT_EQ(tail(dezova::snowfall_candidate_urls(24, nohrsc_at("2025-03-05T06:00:00Z"))[0]),
            "/snowfall_v2/data/202503/sfav2_CONUS_24h_2025030506_grid184.grb2");
  c = dezova::snowfall_candidate_urls(6, nohrsc_at("2025-03-01T00:30:00Z"));
  EXPECT_EQ(tail(c[0]), "/snowfall_v2/data/202503/sfav2_CONUS_6h_2025030100_grid184.grb2");
  EXPECT_EQ(tail(c[7]), "/snowfall_v2/data/202502/sfav2_CONUS_6h_2025022706_grid184.grb2");
}

TEST(SnowfallDecode, SectionSearchFailures) {
  EXPECT_EQ(dezova::decode_snowfall_grib(std::string(20, 'x')).error(), "no grid definition section");
  std::string zero(32, '\0');
  zero.replace(0, 4, "GRIB");
  EXPECT_EQ(dezova::decode_snowfall_grib(zero).error(), "no grid definition section");
  std::string cut(18, '\0');
  cut += "abc";
  cut[19] = 40;  // a section length that runs past the end
  EXPECT_EQ(dezova::decode_snowfall_grib(cut).error(), "no grid definition section");
}

class SnowfallFetch : public ::testing::Test {
 protected:
  test_support::FixtureServer server;
  base::HttpClient client{[this] {
    base::HttpClientOptions o;
    o.rewrites = {{std::string(dezova::kNohrscServer), server.base_url()}};
    return o;
  }()};
  std::filesystem::path dir;
  void SetUp() override {
    GUSTLINE_REQUIRE_MODEL_FIXTURES(dir);
  }
};

TEST_F(SnowfallFetch, NewestPublishedFileOntoTheNationalRaster) {
  // 12 Z is missing (404): the 06 Z file is used.
  const auto file = test_support::slurp(dir / "snowfall.grib2");
  server.file("/snowfall_v2/data/202503/sfav2_CONUS_24h_2025030506_grid184.grb2", file);
  auto clock = nohrsc_clock_at("2025-03-05T13:10:00Z");
  const auto g = dezova::fetch_snowfall_analysis(client, 24, clock);
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(g->nx, 2400u);
  EXPECT_EQ(g->ny, 1120u);
  EXPECT_EQ(g->west, -126.0);
  EXPECT_EQ(g->south, 23.0);

  // Each output cell takes the source point nearest to it; compare with the
  // nearest of the reference tools' points, found on the sphere, over cells
  // well inside the source grid (ties at the middle between points aside).
  const auto ref = test_support::reference_points(dir / "snow.values.txt");
  ASSERT_EQ(ref.values.size(), 93u * 65u);
  std::size_t checked = 0, agree = 0;
  for (std::size_t r = 100; r < 1120; r += 97)
    for (std::size_t c = 100; c < 2400; c += 89) {
      const double lat = 51 - (r + 0.5) * 0.025, lon = -126 + (c + 0.5) * 0.025;
      double best = 1e9;
      double value = 0;
      for (std::size_t k = 0; k < ref.values.size(); ++k) {
        const double dl = (ref.lons[k] - 360.0 - lon) * std::cos(lat * std::numbers::pi / 180.0);
        const double d = dl * dl + (ref.lats[k] - lat) * (ref.lats[k] - lat);
        if (d < best) best = d, value = ref.values[k];
      }
      ++checked;
      const float got = g->values[r * 2400 + c];
      agree += !std::isnan(got) && std::abs(got - value) <= 1e-4 * std::abs(value) + 1e-4;
    }
  EXPECT_GT(checked, 200u);
  EXPECT_GT(agree, checked * 9 / 10) << agree << " of " << checked;
}

TEST_F(SnowfallFetch, UndecodableFilesAreLoggedAndPassedOver) {
  test_support::LogCapture log;
  const auto latlon = test_support::shared_data("grib/regular_latlon_surface.grib2");
  ASSERT_TRUE(latlon);
  server.file("/snowfall_v2/data/202503/sfav2_CONUS_48h_2025030512_grid184.grb2",
              test_support::slurp(*latlon));
  auto clock = nohrsc_clock_at("2025-03-05T13:10:00Z");
  const auto g = dezova::fetch_snowfall_analysis(client, 48, clock);
  EXPECT_EQ(g.error(), "no 48h snowfall analysis in the last two days");
  EXPECT_EQ(log.count("nohrsc decode https://www.nohrsc.noaa.gov/snowfall_v2/data/202503/"
                      "sfav2_CONUS_48h_2025030512_grid184.grb2: not a Lambert conformal grid"),
            1u);
  EXPECT_EQ(server.request_count(), 8u);
}

}  // namespace
