// Which branch the command basemap takes for each GUSTLINE_BASEMAP value, and
// what it hands to the frame, against a loopback tile server.

#include <gtest/gtest.h>

#include "app/headless/basemap.hpp"
#include "app/headless/frame.hpp"
#include "app/icon/codec.hpp"
#include "app/tiles/vector_source.hpp"
#include "base/http.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/vector_tile_writer.hpp"

namespace {

using namespace gustline;

class CommandBasemap : public ::testing::Test {
 protected:
  void SetUp() override {
    RgbaImage tile{std::vector<std::uint8_t>(256 * 256 * 4, 200), 256, 256};
    const std::string png = encode_image(tile, ImageFormat::png).value();
    server.route_prefix("GET", "/", [png](const test_support::FixtureRequest& r) {
      // One tile answers with an error page at status 200: it must not count as a tile.
      if (r.path.find("/7/30/") != std::string::npos)
        return test_support::FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html>busy</html>"};
      return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, png};
    });
    // The vector tile set's TileJSON answers with a PNG too unless a test routes it.
    base::set_process_rewrites({{"https://tile.openstreetmap.org", server.base_url()},
                                {"https://api.mapbox.com", server.base_url()},
                                {std::string(vector_tile_host()), server.base_url()}});
  }
  void TearDown() override { base::set_process_rewrites({}); }

  std::pair<HeadlessBasemap, std::string> compose(std::optional<std::string_view> key) {
    testing::internal::CaptureStdout();
    HeadlessBasemap b = render_headless_basemap(view, key);
    return {std::move(b), testing::internal::GetCapturedStdout()};
  }

  test_support::TempHome home;
  test_support::FixtureServer server;
  // Oklahoma at zoom 7: the centre is tile column 29.33, row 50.57, and 1000 pixels reach
  // 1.95 tiles each way: columns 27..31, rows 48..52.
  const HeadlessView view = camera_from_text("-97.5,35.3,7", 0, 0, 0);
};

TEST_F(CommandBasemap, RasterKindsFetchEveryCoveringTileThatDecodes) {
  const auto [osm, line] = compose("osm");
  ASSERT_EQ(osm.visible_tiles.size(), 25u);
  const auto failed = std::count_if(osm.visible_tiles.begin(), osm.visible_tiles.end(),
                                    [](const TileQuad& t) { return t.x == 30; });
  ASSERT_EQ(failed, 5);  // the column the server answers with an HTML page
  EXPECT_EQ(osm.tile_uploads.size(), 20u);
  EXPECT_EQ(line, "basemap OpenStreetMap: 20 raster tiles\n");
  EXPECT_EQ(osm.tile_source, 4);
  for (const auto& t : osm.tile_uploads) {
    EXPECT_EQ(t.key.source, 4);
    EXPECT_EQ(t.key.z, 7);
    EXPECT_NE(t.key.x, 30u);
  }
  EXPECT_TRUE(osm.vector_uploads.empty());
  EXPECT_TRUE(osm.vector_draw_list.empty());
  // Rows outer, columns inner, both ascending.
  EXPECT_EQ(osm.visible_tiles.front().x, 27u);
  EXPECT_EQ(osm.visible_tiles.front().y, 48u);
  EXPECT_EQ(osm.visible_tiles[1].x, 28u);
  EXPECT_EQ(osm.visible_tiles[5].y, osm.visible_tiles[0].y + 1);
}

// A tile server that takes every connection and never answers holds the
// picture for one time-out (here the job's limit), not one per tile: every
// tile is asked before the limit is met.
TEST_F(CommandBasemap, ASilentTileServerIsAskedForEveryTileAtOnce) {
  server.route_prefix("GET", "/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {}, "", std::chrono::hours(1)};
  });
  base::set_process_deadline(base::HttpDeadline{std::chrono::steady_clock::now() + std::chrono::seconds(10),
                                                std::chrono::seconds(10)});
  const auto [osm, line] = compose("osm");
  base::set_process_deadline(std::nullopt);
  EXPECT_EQ(osm.visible_tiles.size(), 25u);
  EXPECT_TRUE(osm.tile_uploads.empty());
  EXPECT_EQ(line, "basemap OpenStreetMap: 0 raster tiles\n");
  EXPECT_EQ(server.request_count(), 25u);
}

TEST_F(CommandBasemap, KindsWithoutAddressesStillListTheirTiles) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"mapbox-streets", "basemap Mapbox Streets: 0 raster tiles\n"},  // no key in the settings
      {"custom", "basemap Custom (XYZ URL): 0 raster tiles\n"},        // no template on this path
  };
  for (const auto& [key, line] : cases) {
    const auto [b, out] = compose(key);
    EXPECT_EQ(out, line);
    EXPECT_TRUE(b.tile_uploads.empty()) << key;
    EXPECT_EQ(b.visible_tiles.size(), 25u) << key;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CommandBasemap, VectorBranchWithoutTemplateIsEmptyAndSilent) {
  for (const std::optional<std::string_view> key :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"none"},
        std::optional<std::string_view>{"dark"}, std::optional<std::string_view>{"auto"},
        std::optional<std::string_view>{"OSM"}, std::optional<std::string_view>{"no-such-map"}}) {
    const auto [b, out] = compose(key);
    EXPECT_EQ(out, "") << key.value_or("(unset)");
    EXPECT_EQ(b.tile_source, 0);
    EXPECT_TRUE(b.visible_tiles.empty());
    EXPECT_TRUE(b.tile_uploads.empty());
    EXPECT_TRUE(b.vector_draw_list.empty());
  }
  // Only the TileJSON was asked for, once per compose: no tile without a template.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 6u);
  for (const auto& r : requests) EXPECT_EQ(r.path, "/planet");
}

TEST_F(CommandBasemap, VectorBranchDrawsEveryCoveringTileThatDecodes) {
  const std::string tile = test_support::write_vector_tile(
      {{"water", {{test_support::MvtGeom::polygon, {test_support::mvt_square(0, 0, 4096, 4096)}, {}}}}});
  server.route("GET", "/planet", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {}, R"({"tiles":["https://vt.example/p/{z}/{x}/{y}.pbf"]})"};
  });
  server.route_prefix("GET", "/p/", [tile](const test_support::FixtureRequest& r) {
    // Column 30 is down: its tiles are left out, still listed for drawing.
    if (r.path.starts_with("/p/7/30/")) return test_support::FixtureResponse{503, {}, "down"};
    return test_support::FixtureResponse{200, {}, tile};
  });
  base::set_process_rewrites(
      {{std::string(vector_tile_host()), server.base_url()}, {"https://vt.example", server.base_url()}});
  for (const std::optional<std::string_view> key :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"light"}}) {
    const auto [b, out] = compose(key);
    EXPECT_EQ(out, "basemap: 20 vector tiles\n") << key.value_or("(unset)");
    EXPECT_EQ(b.tile_source, 0);
    EXPECT_TRUE(b.visible_tiles.empty());
    ASSERT_EQ(b.vector_draw_list.size(), 25u);
    EXPECT_EQ(b.vector_draw_list.front(), (VectorTileKey{7, 27, 48}));
    ASSERT_EQ(b.vector_uploads.size(), 20u);
    for (const auto& u : b.vector_uploads) {
      EXPECT_NE(u.key.x, 30);
      EXPECT_FALSE(u.indices.empty());
    }
  }
}

TEST(RasterBasemapKinds, FortyThreeOfFiftyOne) {
  std::size_t raster = 0;
  for (BasemapKind k : all_basemap_kinds()) raster += is_raster_basemap(k);
  EXPECT_EQ(raster, 43u);
  for (auto k : {BasemapKind::dark, BasemapKind::light, BasemapKind::none, BasemapKind::liberty,
                 BasemapKind::bright, BasemapKind::positron, BasemapKind::midnight, BasemapKind::automatic})
    EXPECT_FALSE(is_raster_basemap(k)) << basemap_key(k);
  EXPECT_TRUE(is_raster_basemap(BasemapKind::hybrid_satellite));
  EXPECT_TRUE(is_raster_basemap(BasemapKind::custom));
  EXPECT_EQ(basemap_label(BasemapKind::satellite), "USGS Imagery");
  EXPECT_EQ(basemap_label(BasemapKind::esri_imagery), "Esri World Imagery");
  EXPECT_EQ(basemap_label(BasemapKind::automatic), "Auto (follow theme)");
}

}  // namespace
