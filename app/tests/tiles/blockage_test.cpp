// The beam blockage overlay over synthetic terrain: a flat plain, and a ridge
// 20 km from the radar rising 700 m above the antenna, whose horizon angle is
// worked by hand: atan((0.7 - 20^2 / 16989.33) / 20) = atan(0.0338228) = 1.9372 deg.

#include "app/tiles/blockage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>

#include "app/tiles/elevation.hpp"
#include "base/http.hpp"
#include "terrain_fixtures.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

constexpr double kSiteLat = 35.0, kSiteLon = -100.0;
constexpr double kAltitude = 1200.0;  // site elevation plus tower

double rad(double d) {
  return d * std::numbers::pi / 180;
}
double deg(double r) {
  return r * 180 / std::numbers::pi;
}

// Distance (km) and bearing (degrees clockwise from north) from the site.
std::pair<double, double> from_site(double lat, double lon) {
  const double p1 = rad(kSiteLat), p2 = rad(lat), dl = rad(lon - kSiteLon);
  const double h =
      std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
  const double d = 2 * 6371.0088 * std::asin(std::sqrt(h));
  const double b = deg(std::atan2(std::sin(dl) * std::cos(p2),
                                  std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)));
  return {d, std::fmod(b + 360, 360)};
}

// The ridge: a wall 700 m above the antenna between 19.9 and 20.9 km, on bearings 60 to 120 deg.
double ridge(double lat, double lon) {
  const auto [d, b] = from_site(lat, lon);
  return d >= 19.9 && d <= 20.9 && b >= 60 && b <= 120 ? kAltitude + 700 : kAltitude;
}

double world_x(double lon) {
  return (lon + 180) / 360;
}
double world_y(double lat) {
  return (1 - std::asinh(std::tan(rad(lat))) / std::numbers::pi) / 2;
}

// A view of +-`half_deg` degrees around the site.
std::array<double, 4> view_around(double half_deg) {
  return {world_x(kSiteLon - half_deg), world_y(kSiteLat + half_deg), world_x(kSiteLon + half_deg),
          world_y(kSiteLat - half_deg)};
}

struct Pixel {
  std::uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};
Pixel blockage_at(const RgbaImage& img, std::uint32_t i, std::uint32_t j) {
  const std::uint8_t* p = &img.pixels[(std::size_t{i} * img.width + j) * 4];
  return {p[0], p[1], p[2], p[3]};
}
// The centre of pixel (i, j) of the view, as latitude and longitude.
std::pair<double, double> centre_of(const std::array<double, 4>& v, std::uint32_t i, std::uint32_t j) {
  const double xn = v[0] + (j + 0.5) * (v[2] - v[0]) / 256, yn = v[1] + (i + 0.5) * (v[3] - v[1]) / 256;
  return {deg(std::atan(std::sinh((1 - 2 * yn) * std::numbers::pi))), xn * 360 - 180};
}

constexpr Pixel kBlockageClear{0, 0, 0, 0};
constexpr Pixel kRed{118, 24, 24, 150};  // (200, 40, 40) at alpha 150, premultiplied
constexpr Pixel kAmber{51, 37, 9, 56};   // f = (1.9372 - 1.525) / 0.95 = 0.434: alpha 56 of (230, 170, 40)

TEST(BeamBlockage, FlatPlainBlocksNothing) {
  const auto horizon =
      build_horizon_table(kSiteLat, kSiteLon, kAltitude, [](double, double) { return float(kAltitude); });
  // The angle falls with range, so every bin keeps the first sample's.
  for (std::size_t cell : {std::size_t{0}, std::size_t{99}, std::size_t{719 * 250 + 249}})
    EXPECT_NEAR(horizon[cell], deg(std::atan(-0.25 / 16989.333333333332)), 1e-6) << cell;
  for (float tilt : {0.5f, 0.9f}) {
    const auto img = paint_blockage(horizon, kSiteLat, kSiteLon, tilt, view_around(1.0));
    EXPECT_EQ(std::count(img.pixels.begin(), img.pixels.end(), 0), 256 * 256 * 4) << tilt;
  }
  // No height anywhere: the horizon is minus infinity and nothing is drawn.
  const auto none =
      build_horizon_table(kSiteLat, kSiteLon, kAltitude, [](double, double) { return std::nullopt; });
  EXPECT_EQ(none[12345], -INFINITY);
}

TEST(BeamBlockage, RidgeShadowsEverythingBehindIt) {
  const auto horizon = build_horizon_table(kSiteLat, kSiteLon, kAltitude, ridge);
  EXPECT_NEAR(horizon[180 * 250 + 19], 1.9372, 1e-3);   // due east, the bin that reaches 20 km
  EXPECT_NEAR(horizon[180 * 250 + 249], 1.9372, 1e-3);  // and every bin beyond
  EXPECT_LT(horizon[180 * 250 + 18], 0);
  EXPECT_LT(horizon[0 * 250 + 100], 0);  // north: no ridge

  const auto view = view_around(0.6);  // about +-55 km
  const auto tilt05 = paint_blockage(horizon, kSiteLat, kSiteLon, 0.5, view);
  const auto tilt20 = paint_blockage(horizon, kSiteLat, kSiteLon, 2.0, view);
  const auto tilt195 = paint_blockage(horizon, kSiteLat, kSiteLon, 19.5, view);
  std::size_t shadowed = 0;
  for (std::uint32_t i = 0; i < 256; ++i)
    for (std::uint32_t j = 0; j < 256; ++j) {
      const auto [lat, lon] = centre_of(view, i, j);
      const auto [d, b] = from_site(lat, lon);
      EXPECT_EQ(blockage_at(tilt195, i, j), kBlockageClear);
      if (d < 18.9 || b < 59 || b > 121) {
        ASSERT_EQ(blockage_at(tilt05, i, j), kBlockageClear) << i << "," << j;
      } else if (d > 20.1 && b > 61 && b < 119) {
        ASSERT_EQ(blockage_at(tilt05, i, j), kRed) << i << "," << j;
        ASSERT_EQ(blockage_at(tilt20, i, j), kAmber) << i << "," << j;
        ++shadowed;
      }
    }
  EXPECT_GT(shadowed, 1000u);
}

TEST(BeamBlockage, NothingIsDrawnFrom250Km) {
  const auto horizon = build_horizon_table(kSiteLat, kSiteLon, kAltitude,
                                           [](double, double) { return float(kAltitude + 5000); });
  const auto view = view_around(4.0);
  const auto img = paint_blockage(horizon, kSiteLat, kSiteLon, 0.5, view);
  for (std::uint32_t i = 0; i < 256; i += 3)
    for (std::uint32_t j = 0; j < 256; j += 3) {
      const double d = std::apply(from_site, centre_of(view, i, j)).first;
      if (d >= 250.01) {
        EXPECT_EQ(blockage_at(img, i, j), kBlockageClear) << d;
      } else if (d < 249.9) {
        EXPECT_EQ(blockage_at(img, i, j), kRed) << d;
      }
    }
}

TEST(BeamBlockage, RequestsCompareByEveryField) {
  const auto v = view_around(1.0);
  EXPECT_EQ(blockage_request("KTLX", v, 0.5f), blockage_request("KTLX", v, 0.5f));
  EXPECT_NE(blockage_request("KTLX", v, 0.5f), blockage_request("KTLX", v, 0.9f));
  EXPECT_NE(blockage_request("KTLX", v, 0.5f), blockage_request("KINX", v, 0.5f));
  const auto r = blockage_request("KTLX", {0.25, std::nan(""), 1e300, -0.5}, NAN);
  EXPECT_EQ(r.view_e7, (std::array<std::int64_t, 4>{2'500'000, 0, INT64_MAX, -5'000'000}));
  EXPECT_EQ(r.tilt_mdeg, 0);
  EXPECT_EQ(blockage_request("KTLX", v, 0.5f).tilt_mdeg, 500);
}

// The job end to end: terrain tiles served from the ridge surface, the result
// sent once, then a repaint.
TEST(BeamBlockage, JobOverServedTerrainTiles) {
  test_support::TempHome home;
  test_support::FixtureServer server;
  clear_terrain_cache();
  set_terrain_detail(0);
  server.route_prefix(
      "GET", "/elevation-tiles-prod/terrarium/10/", [](const test_support::FixtureRequest& r) {
        std::smatch m;
        const std::regex re(R"(/10/(\d+)/(\d+)\.png)");
        if (!std::regex_search(r.path, m, re)) return test_support::FixtureResponse{404, {}, ""};
        const double tx = std::stod(m[1]), ty = std::stod(m[2]);
        return test_support::FixtureResponse{
            200,
            {{"Content-Type", "image/png"}},
            terrain_fixtures::terrarium_png([&](std::uint32_t c, std::uint32_t row) {
              const double lon = (tx + c / 256.0) / 1024 * 360 - 180;
              const double lat =
                  deg(std::atan(std::sinh((1 - 2 * (ty + row / 256.0) / 1024) * std::numbers::pi)));
              return std::round(ridge(lat, lon));
            })};
      });
  auto tx = base::make_channel<BlockageResult>();
  int repaints = 0;
  BlockageJob job;
  job.result_tx = tx;
  job.request = blockage_request("KXXX", view_around(0.6), 0.5f);
  job.client = std::make_shared<const base::HttpClient>(
      test_support::rewritten_client_options({{std::string(terrain_tile_host()), server.base_url()}}));
  job.repaint = [&] { ++repaints; };
  job.site_lat = kSiteLat;
  job.site_lon = kSiteLon;
  job.site_elevation_m = kAltitude - 29.8;
  job.antenna_height_m = 29.8;
  job.tilt_deg = 0.5;
  job.view = view_around(0.6);
  run_blockage_job(job);
  ASSERT_EQ(tx->size(), 1u);
  EXPECT_EQ(repaints, 1);
  const BlockageResult result = *tx->try_recv();
  EXPECT_EQ(result.request, job.request);
  ASSERT_EQ(result.image.width, 256u);
  // 40 km due east of the site, behind the ridge; 40 km west, clear.
  const auto view = view_around(0.6);
  auto pixel_of = [&](double lat, double lon) {
    const auto j = static_cast<std::uint32_t>((world_x(lon) - view[0]) / (view[2] - view[0]) * 256);
    const auto i = static_cast<std::uint32_t>((world_y(lat) - view[1]) / (view[3] - view[1]) * 256);
    return blockage_at(result.image, i, j);
  };
  const double dlon = 40 / (111.19 * std::cos(rad(kSiteLat)));
  EXPECT_EQ(pixel_of(kSiteLat, kSiteLon + dlon), kRed);
  EXPECT_EQ(pixel_of(kSiteLat, kSiteLon - dlon), kBlockageClear);
  EXPECT_EQ(pixel_of(kSiteLat + 0.3, kSiteLon), kBlockageClear);
  clear_terrain_cache();
}

}  // namespace
}  // namespace gustline
