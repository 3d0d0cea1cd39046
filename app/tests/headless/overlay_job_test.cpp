// --headless-overlay through the executable: the national alerts and the day-1
// outlook from one loopback server, tessellated and drawn over the basemap.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>

#include "app/headless/view.hpp"
#include "app/render/feature_mesh.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/headless/radar_job_fixture.hpp"
#include "app/tiles/vector_source.hpp"
#include "app/tiles/vector_style.hpp"
#include "dezova/feeds/alerts/active_alerts.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/outlooks/spc.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/fixture_files.hpp"
#include "test-support/vector_tile_writer.hpp"

namespace {

using radar_jobs::Png;
using radar_jobs::read_png;
using test_support::lines_of;

const std::string kDay1 = "/products/outlook/day1otlk_cat.lyr.geojson";

class OverlayJob : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::FixtureServer server;

  std::string extra_rewrites;
  std::string rewrite() const {
    return fmt::format("{}={},{}={}{}", dezova::service::kNwsApi, server.base_url(), dezova::service::kSpc,
                       server.base_url(), extra_rewrites);
  }
  test_support::ProgramResult run(std::vector<std::string> args,
                                  std::map<std::string, std::string> env = {}) {
    env.insert({{"GUSTLINE_TEST_NOW", "2024-05-07T02:40:00Z"}, {"GUSTLINE_TEST_REWRITE", rewrite()}});
    return test_support::run_gustline(args, dir.path(), env);
  }
  void serve_both() {
    test_support::serve_alert_zones(server);
    test_support::serve_text(server, "/alerts/active", test_support::alerts_fixture("active.geojson"));
    test_support::serve_text(server, kDay1, test_support::fixture_text("outlooks/day1otlk_cat.lyr.geojson"));
  }
  // The pixel of the national view (centre 97 W 38 N, zoom 4) at a place.
  static std::pair<std::uint32_t, std::uint32_t> pixel(const Png& png, double lon, double lat) {
    const double scale = 256.0 * 16;
    const double x = (gustline::mercator_x(lon) - gustline::mercator_x(-97)) * scale + png.image.width / 2.0;
    const double y = (gustline::mercator_y(lat) - gustline::mercator_y(38)) * scale + png.image.height / 2.0;
    return {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
  }
};

TEST_F(OverlayJob, AlertsAndOutlookAreTessellatedAtTheNationalZoom) {
  serve_both();
  // The camera's own zoom does not change the mesh.
  const auto r = run({"--headless-overlay", "out.png"}, {{"GUSTLINE_CAM", "-97,38,6"}});
  ASSERT_EQ(r.status, 0) << r.err;

  // The same features fetched here, tessellated for zoom 4.
  base::set_process_rewrites({{std::string(dezova::service::kNwsApi), server.base_url()},
                              {std::string(dezova::service::kSpc), server.base_url()}});
  const base::HttpClient client;
  dezova::ZoneStore store;
  auto features = dezova::fetch_nws_active_alerts(client, {}, store).value();
  const auto outlook = dezova::fetch_spc_outlooks(client, 1, dezova::OutlookCategory::Categorical).value();
  base::set_process_rewrites({});
  ASSERT_FALSE(features.empty());
  ASSERT_FALSE(outlook.empty());
  features.insert(features.end(), outlook.begin(), outlook.end());
  const auto mesh = gustline::tessellate_polygon_features(features, 4.0);

  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], fmt::format("overlay features: {}", features.size()));
  EXPECT_EQ(lines[1],
            fmt::format("tessellated {} verts / {} indices", mesh.vertices.size(), mesh.indices.size()));
  EXPECT_TRUE(lines[2].starts_with("adapter: ")) << lines[2];
  EXPECT_EQ(lines[3], "wrote out.png");
  EXPECT_TRUE(read_png(dir.path() / "out.png"));
}

TEST_F(OverlayJob, TheOutlookIsDrawnWhereItLiesAndTheAlertsAloneWhenItIsMissing) {
  serve_both();
  ASSERT_EQ(run({"--headless-overlay", "both.png"}).status, 0);
  server.route("GET", kDay1, [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{404, {{"Content-Type", "text/html"}}, "<html>Not Found</html>"};
  });
  const auto alerts_only = run({"--headless-overlay", "alerts.png"});
  ASSERT_EQ(alerts_only.status, 0) << alerts_only.err;
  EXPECT_EQ(lines_of(alerts_only.out).at(0), "overlay features: 9");

  const auto both = read_png(dir.path() / "both.png");
  const auto alone = read_png(dir.path() / "alerts.png");
  ASSERT_TRUE(both && alone);
  // West Texas lies in the outlook's general-thunder area only; Maine in nothing.
  const auto [tx, ty] = pixel(*both, -100.5, 31.0);
  EXPECT_NE(both->at(tx, ty), alone->at(tx, ty));
  const auto [mx, my] = pixel(*both, -69.0, 45.5);
  EXPECT_EQ(both->at(mx, my), alone->at(mx, my));
}

// With both feeds down there is nothing to draw: the job fails with the last
// feed's error, as the jobs that fetch several sources do, and writes nothing.
TEST_F(OverlayJob, WithBothFeedsDownTheJobFailsAndWritesNothing) {
  test_support::serve_text(server, "/alerts/active", "<html><body>Service Unavailable</body></html>", 503,
                           "text/html");
  test_support::serve_text(server, kDay1, "<html><body>Temporarily unavailable</body></html>", 200,
                           "text/html");
  const auto r = run({"--headless-overlay"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const auto last = lines_of(r.err).back();
  EXPECT_TRUE(last.starts_with("headless overlay render failed: ")) << r.err;
  EXPECT_GT(last.size(), std::string_view("headless overlay render failed: ").size()) << last;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "overlay.png"));
}

TEST_F(OverlayJob, TheVectorBasemapLiesUnderTheImageWhenItsTileSetAnswers) {
  // No alerts in force and no outlook to be had: only the basemap is drawn.
  test_support::serve_text(server, "/alerts/active", R"({"type":"FeatureCollection","features":[]})");
  test_support::serve_text(server, kDay1, "<html>Not Found</html>", 404, "text/html");
  // All water: every covering tile is one fill of the style's water colour.
  const std::string water = test_support::write_vector_tile(
      {{"water", {{test_support::MvtGeom::polygon, {test_support::mvt_square(0, 0, 4096, 4096)}, {}}}}});
  test_support::serve_text(server, "/planet", R"({"tiles":["https://vt.example/t/{z}/{x}/{y}.pbf"]})");
  server.route_prefix("GET", "/t/", [water](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "application/x-protobuf"}}, water};
  });
  extra_rewrites = fmt::format(",{}={},https://vt.example={}", gustline::vector_tile_host(),
                               server.base_url(), server.base_url());
  const auto r = run({"--headless-overlay", "vector.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], "overlay features: 0");
  // The national view at zoom 4: a 1000-pixel image covers 5 columns by 5 rows of tiles.
  EXPECT_EQ(lines[1], "basemap: 25 vector tiles");
  EXPECT_EQ(lines[4], "wrote vector.png");
  const auto png = read_png(dir.path() / "vector.png");
  ASSERT_TRUE(png);
  // Dark is the style when GUSTLINE_BASEMAP is unset; water fills the whole image.
  const std::uint32_t rgb = gustline::vector_fill_color(gustline::VectorStyle::Dark, "water", "").value();
  const std::array<std::uint8_t, 4> water_px{static_cast<std::uint8_t>(rgb >> 16),
                                             static_cast<std::uint8_t>(rgb >> 8),
                                             static_cast<std::uint8_t>(rgb), 255};
  EXPECT_EQ(png->count_not(water_px), 0u);
}

}  // namespace
