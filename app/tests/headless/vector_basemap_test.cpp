// The vector basemap of command images, end to end in the process: tiles
// served by a loopback server, decoded, handed to the renderer and drawn off
// screen; pixels against the style's colours.

#include "app/headless/vector_basemap.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/headless/offscreen.hpp"
#include "app/platform/folders.hpp"
#include "base/fs.hpp"
#include "base/http.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/vector_tile_writer.hpp"

namespace gustline {
namespace {

using namespace test_support;

// Liberty: backdrop #F7F4EC, water #A8CCDF, motorway #F29A6A over a #C08A5A casing.
constexpr std::array<int, 3> kBackdrop{0xF7, 0xF4, 0xEC}, kWater{0xA8, 0xCC, 0xDF},
    kMotorway{0xF2, 0x9A, 0x6A}, kCasing{0xC0, 0x8A, 0x5A};

class VectorBasemap : public ::testing::Test {
 protected:
  void SetUp() override {
    // Water over the western half with a square island, a motorway across at three quarters down.
    tile = write_vector_tile(
        {{"water",
          {{MvtGeom::polygon, {mvt_square(0, 0, 2048, 4096), mvt_square(512, 1024, 1536, 2048)}, {}}}},
         {"transportation",
          {{MvtGeom::line, {{{0, 3072}, {4096, 3072}}}, {{"class", std::string("motorway")}}}}},
         {"place",
          {{MvtGeom::point,
            {{{3000, 1000}}},
            {{"class", std::string("city")}, {"name", std::string("Moore")}, {"rank", MvtInt{4}}}}}}});
    server.route("GET", "/planet", [](const FixtureRequest&) {
      return FixtureResponse{200, {}, R"({"tiles":["https://vt.example/p/{z}/{x}/{y}.pbf"]})"};
    });
    server.route_prefix("GET", "/p/", [this](const FixtureRequest&) {
      return FixtureResponse{200, {}, tile};
    });
  }
  TempHome home;
  FixtureServer server;
  std::string tile;
  base::HttpClient client{
      test_support::rewritten_client_options({{std::string(vector_tile_host()), server.base_url()},
                                           {"https://vt.example", server.base_url()}})};
};

std::array<int, 3> rgb_at(const std::vector<std::uint8_t>& px, std::uint32_t edge, std::uint32_t x,
                          std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * edge + x) * 4;
  return {px[i], px[i + 1], px[i + 2]};
}

bool near(std::array<int, 3> a, std::array<int, 3> b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > 1) return false;
  return true;
}

TEST_F(VectorBasemap, DrawsTheTileInTheStylesColours) {
  // The view is exactly tile 29/50 at zoom 7 on a 256-pixel image: one covering tile.
  const HeadlessView view{(29 + 0.5) / 128, (50 + 0.5) / 128, 7};
  auto basemap = fetch_headless_vector_basemap(client, VectorStyle::Liberty, view, 256);
  ASSERT_TRUE(basemap) << basemap.error();
  EXPECT_EQ(basemap->tile_template, "https://vt.example/p/{z}/{x}/{y}.pbf");
  ASSERT_EQ(basemap->draw_list, (std::vector<VectorTileKey>{{7, 29, 50}}));
  ASSERT_EQ(basemap->uploads.size(), 1u);
  ASSERT_EQ(basemap->labels.size(), 1u);
  EXPECT_EQ(basemap->labels[0].text, "Moore");
  EXPECT_TRUE(base::read_build_tree_file(app_dir("cache").value() / "vector" / "tilejson.txt"));

  HeadlessFrame f;
  f.vector_uploads = std::move(basemap->uploads);
  f.vector_draw_list = std::move(basemap->draw_list);
  f.camera = headless_camera(view, 256);
  auto px = render_offscreen_pixels(std::move(f), 256);
  ASSERT_TRUE(px) << px.error();
  // Tile units to pixels: 4096 / 256 = 16 per pixel.
  EXPECT_PRED2(near, rgb_at(*px, 256, 20, 20), kWater);
  EXPECT_PRED2(near, rgb_at(*px, 256, 120, 20), kWater);
  EXPECT_PRED2(near, rgb_at(*px, 256, 64, 96), kBackdrop);   // the island
  EXPECT_PRED2(near, rgb_at(*px, 256, 200, 50), kBackdrop);  // dry land
  // The road's centre line runs between rows 191 and 192: 2.2 px of road
  // over 4.4 px of casing cover rows 191-192 and 190-193.
  EXPECT_PRED2(near, rgb_at(*px, 256, 200, 191), kMotorway);
  EXPECT_PRED2(near, rgb_at(*px, 256, 200, 192), kMotorway);
  EXPECT_PRED2(near, rgb_at(*px, 256, 200, 190), kCasing);
  EXPECT_PRED2(near, rgb_at(*px, 256, 200, 193), kCasing);
  EXPECT_PRED2(near, rgb_at(*px, 256, 200, 188), kBackdrop);
  EXPECT_PRED2(near, rgb_at(*px, 256, 200, 195), kBackdrop);
}

// The tile index failing says how: the status, or that the page is no index.
TEST_F(VectorBasemap, NoTemplateIsAnErrorThatSaysWhy) {
  struct Case {
    FixtureResponse answer;
    std::string error;
  };
  const Case cases[] = {
      {{404, {}, "<html>Not Found</html>"}, "vector basemap: https://tiles.openfreemap.org/planet answered HTTP 404"},
      {{503, {}, "busy"}, "vector basemap: https://tiles.openfreemap.org/planet answered HTTP 503"},
      {{200, {}, "<html>maintenance</html>"}, "vector basemap: https://tiles.openfreemap.org/planet is no tile index"},
  };
  for (const auto& c : cases) {
    server.route("GET", "/planet", [&](const FixtureRequest&) { return c.answer; });
    const auto basemap =
        fetch_headless_vector_basemap(client, VectorStyle::Dark, HeadlessView{0.5, 0.5, 3}, 256);
    ASSERT_FALSE(basemap);
    EXPECT_EQ(basemap.error(), c.error);
  }
}

}  // namespace
}  // namespace gustline
