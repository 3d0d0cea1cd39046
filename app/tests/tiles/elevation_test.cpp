// Terrain heights from terrarium tiles served by a loopback server: the
// decoding rule, the tile and pixel of a point, bilinear sampling, the
// process-wide cache of decoded tiles and the disk cache.

#include "app/tiles/elevation.hpp"

#include <gtest/gtest.h>

#include "app/platform/folders.hpp"
#include "base/http.hpp"
#include "terrain_fixtures.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

TEST(TerrainDecode, TerrariumRule) {
  const std::string png = terrain_fixtures::terrarium_png([](std::uint32_t c, std::uint32_t r) -> double {
    if (c == 0 && r == 0) return 0;                    // (128, 0, 0)
    if (c == 1 && r == 0) return -32768;               // (0, 0, 0)
    if (c == 2 && r == 0) return 32767 + 255 / 256.0;  // (255, 255, 255)
    return -10.5 + c / 256.0;
  });
  const auto h = decode_terrain_tile(png);
  ASSERT_TRUE(h) << h.error();
  EXPECT_EQ((*h)[0], 0.0f);
  EXPECT_EQ((*h)[1], -32768.0f);
  EXPECT_EQ((*h)[2], 32767.0f + 255.0f / 256.0f);
  EXPECT_EQ((*h)[256 * 7 + 9], -10.5f + 9 / 256.0f);
  EXPECT_FALSE(decode_terrain_tile(terrain_fixtures::terrarium_png([](auto, auto) { return 0.0; }, 512)));
  EXPECT_FALSE(decode_terrain_tile("<html>NoSuchKey</html>"));
}

TEST(TerrainDecode, TileAndPixelOfAPoint) {
  const auto origin = terrain_spot(0, 0, 10);
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->x, 512u);
  EXPECT_EQ(origin->y, 512u);
  EXPECT_EQ(origin->px, 0.0);
  EXPECT_EQ(origin->py, 0.0);
  EXPECT_EQ(terrain_spot(0, 180, 10)->x, 0u);
  EXPECT_EQ(terrain_spot(0, -180.1, 10)->x, 1023u);  // wraps east
  EXPECT_EQ(terrain_spot(0, -180.5, 10)->x, 1022u);
  EXPECT_TRUE(terrain_spot(85.05, 0, 10));
  EXPECT_FALSE(terrain_spot(85.0501, 0, 10));
  EXPECT_FALSE(terrain_spot(-85.0501, 0, 10));
  EXPECT_FALSE(terrain_spot(std::nan(""), 0, 10));
  EXPECT_FALSE(terrain_spot(0, INFINITY, 10));
  // 97.5 W at zoom 10: column 234.667, so pixel 170.67 of column 234.
  const auto okc = terrain_spot(35.3, -97.5, 10);
  EXPECT_EQ(okc->x, 234u);
  EXPECT_NEAR(okc->px, 170.0 + 2.0 / 3.0, 1e-6);
}

TEST(TerrainDecode, BilinearInsideTheTileOnly) {
  TerrainHeights h(256 * 256);
  for (std::uint32_t r = 0; r < 256; ++r)
    for (std::uint32_t c = 0; c < 256; ++c) h[r * 256 + c] = static_cast<float>(c * 2 + r * 0.5);
  EXPECT_FLOAT_EQ(sample_terrain(h, 10.25, 20.5), 10.25f * 2 + 20.5f * 0.5f);
  EXPECT_FLOAT_EQ(sample_terrain(h, 255, 255), 255 * 2 + 255 * 0.5f);  // no neighbour beyond the edge
  EXPECT_FLOAT_EQ(sample_terrain(h, 254.5, 0), 254.5f * 2);
}

class TerrainFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_terrain_cache();
    set_terrain_detail(0);
    server.route_prefix("GET", "/elevation-tiles-prod/terrarium/", [this](const FixtureRequest& r) {
      if (r.path.find("/513.png") != std::string::npos)
        return FixtureResponse{404, {}, "<Error><Code>NoSuchKey</Code></Error>"};
      if (r.path.find("/514.png") != std::string::npos)
        return FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html>maintenance</html>"};
      return FixtureResponse{200, {{"Content-Type", "image/png"}}, png};
    });
  }
  void TearDown() override {
    set_terrain_detail(0);
    clear_terrain_cache();
  }
  std::size_t asks() { return server.request_count(); }

  test_support::TempHome home;
  test_support::FixtureServer server;
  base::HttpClient client{
      test_support::rewritten_client_options({{std::string(terrain_tile_host()), server.base_url()}})};
  // A plane: 100 m at the north-west corner, 2 m more per column, 1 m more per row.
  std::string png =
      terrain_fixtures::terrarium_png([](std::uint32_t c, std::uint32_t r) { return 100.0 + 2 * c + r; });
};

TEST_F(TerrainFetch, HeightsComeFromTheTileAndStayCached) {
  // Latitude 0, longitude 0.1 at zoom 10: tile 512/512, pixel column 72.8177..., row 0.
  const double lon = 0.1;
  const double px = ((lon + 180) / 360 * 1024 - 512) * 256;
  const auto h = terrain_elevation_at(client, 0, lon);
  ASSERT_TRUE(h);
  EXPECT_NEAR(*h, 100 + 2 * px, 1e-3);
  EXPECT_EQ(asks(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/elevation-tiles-prod/terrarium/10/512/512.png");
  const fs::path file = app_dir("cache").value() / "tiles" / "terrarium" / "default" / "10" / "512" / "512";
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(terrain_elevation_at(client, -0.01, 0.2));  // same tile, no request
  EXPECT_EQ(asks(), 1u);

  // The memory cache emptied, the disk file answers.
  clear_terrain_cache();
  EXPECT_NEAR(*terrain_elevation_at(client, 0, lon), 100 + 2 * px, 1e-3);
  EXPECT_EQ(asks(), 1u);
}

TEST_F(TerrainFetch, TilesThatCannotBeHadAreRememberedUntilTheZoomChanges) {
  // Row 513 answers 404, row 514 an error page at status 200.
  for (double lat : {-0.5, -0.9}) {
    EXPECT_FALSE(terrain_elevation_at(client, lat, 0.1)) << lat;
    EXPECT_FALSE(terrain_elevation_at(client, lat, 0.1)) << lat;
  }
  EXPECT_EQ(asks(), 2u);
  EXPECT_FALSE(
      fs::exists(app_dir("cache").value() / "tiles" / "terrarium" / "default" / "10" / "512" / "514"));
  EXPECT_FALSE(terrain_elevation_at(client, 85.06, 0));  // outside the tile set: no request
  EXPECT_EQ(asks(), 2u);

  set_terrain_detail(0);  // unchanged: the cache stays
  EXPECT_FALSE(terrain_elevation_at(client, -0.5, 0.1));
  EXPECT_EQ(asks(), 2u);
  set_terrain_detail(1);
  EXPECT_EQ(terrain_zoom(), 12);
  EXPECT_EQ(terrain_tile_url(3, 4),
            std::string(terrain_tile_host()) + "/elevation-tiles-prod/terrarium/12/3/4.png");
  EXPECT_EQ(terrain_tile_path("/c/tiles", 3, 4), fs::path("/c/tiles/terrarium/default/12/3/4"));
  EXPECT_TRUE(terrain_elevation_at(client, -0.5, 0.1));  // zoom 12, row 2053: a tile again
  EXPECT_EQ(asks(), 3u);
}

}  // namespace
}  // namespace gustline
