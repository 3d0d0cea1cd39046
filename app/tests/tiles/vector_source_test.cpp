// The vector tile template (TileJSON and its 12-hour cache file) and the
// batch fetch of the renders without a window, against a loopback server.

#include "app/tiles/vector_source.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "base/fs.hpp"
#include "base/http.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/vector_tile_writer.hpp"
#include "tile_fixtures.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

class VectorSource : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("GET", "/planet", [this](const FixtureRequest&) {
      return FixtureResponse{200, {{"Content-Type", "application/json"}}, tilejson};
    });
  }
  test_support::FixtureServer server;
  test_support::TempDir dir;
  std::string tilejson =
      R"({"tilejson":"3.0.0","name":"planet","tiles":["https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf","b"],"maxzoom":14})";

  base::HttpClient make_client() {
    return base::HttpClient(
        test_support::rewritten_client_options({{std::string(vector_tile_host()), server.base_url()}}));
  }
  void age_cache(std::chrono::seconds age) {
    fs::last_write_time(dir.path() / "tilejson.txt", fs::file_time_type::clock::now() - age);
  }
};

TEST_F(VectorSource, TemplateComesFromTheDocumentAndIsCachedForTwelveHours) {
  const auto c = make_client();
  EXPECT_EQ(resolve_vector_tile_template(c, dir.path()),
            "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(base::read_file(dir.path() / "tilejson.txt").value(),
            "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");

  // A hand-edited file with white space around the template, 11 h 59 min old: read, not fetched.
  std::ofstream(dir.path() / "tilejson.txt") << "  cached/{z}/{x}/{y}\n";
  age_cache(std::chrono::minutes(11 * 60 + 59));
  EXPECT_EQ(resolve_vector_tile_template(c, dir.path()), "cached/{z}/{x}/{y}");
  EXPECT_EQ(server.request_count(), 1u);

  // Stale at 12 h, and dated in the future: fetched again and rewritten.
  for (auto age : {std::chrono::seconds(12 * 3600), std::chrono::seconds(-3600)}) {
    std::ofstream(dir.path() / "tilejson.txt") << "old/{z}/{x}/{y}";
    age_cache(age);
    EXPECT_EQ(resolve_vector_tile_template(c, dir.path()),
              "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");
    EXPECT_EQ(base::read_file(dir.path() / "tilejson.txt").value(),
              "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");
  }
  EXPECT_EQ(server.request_count(), 3u);
  EXPECT_FALSE(fs::exists(dir.path() / "tilejson.tmp"));
}

TEST_F(VectorSource, DocumentsWithoutATemplateGiveNoneAndWriteNothing) {
  const auto c = make_client();
  const std::string docs[] = {R"({"tiles":[]})",
                              R"({"tiles":[1]})",
                              R"({"tiles":"x"})",
                              R"(["a"])",
                              "<html><body>Service unavailable</body></html>",
                              R"({"name":"planet"})"};
  for (const std::string& doc : docs) {
    tilejson = doc;
    EXPECT_FALSE(resolve_vector_tile_template(c, dir.path())) << doc;
    EXPECT_FALSE(fs::exists(dir.path() / "tilejson.txt")) << doc;
  }
  server.route("GET", "/planet", [](const FixtureRequest&) {
    return FixtureResponse{503, {}, R"({"tiles":["https://x/{z}/{x}/{y}"]})"};
  });
  EXPECT_FALSE(resolve_vector_tile_template(c, dir.path()));
  EXPECT_FALSE(fs::exists(dir.path() / "tilejson.txt"));
}

TEST_F(VectorSource, WithoutACacheFolderEveryCallAsks) {
  const auto c = make_client();
  EXPECT_TRUE(resolve_vector_tile_template(c, std::nullopt));
  EXPECT_TRUE(resolve_vector_tile_template(c, std::nullopt));
  EXPECT_EQ(server.request_count(), 2u);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(VectorSource, BodyCheckTellsTilesFromErrorPages) {
  const std::string tile = test_support::write_vector_tile({{"water", {}}});
  EXPECT_TRUE(check_vector_tile_body(tile));
  EXPECT_TRUE(check_vector_tile_body(""));  // an empty tile: open sea
  EXPECT_FALSE(check_vector_tile_body("<html><body>Rate limited</body></html>"));
  EXPECT_FALSE(check_vector_tile_body("\x1f\x8b broken"));
}

TEST_F(VectorSource, BatchSkipsFailedTilesWithOneWarningEach) {
  const std::string tile = test_support::write_vector_tile(
      {{"place",
        {test_support::MvtFeature{test_support::MvtGeom::point,
                                  {{{0, 0}}},
                                  {{"class", std::string("city")}, {"name", std::string("Enid")}}}}}});
  server.route_prefix("GET", "/t/", [&](const FixtureRequest& r) {
    if (r.path == "/t/5/8/12.pbf") return FixtureResponse{500, {}, "<html>oops</html>"};
    return FixtureResponse{200, {{"Content-Type", "application/x-protobuf"}}, tile};
  });
  const base::HttpClient c(test_support::rewritten_client_options({{"https://vt.example", server.base_url()}}));
  std::vector<VisibleTile> tiles(3);
  for (std::uint32_t i = 0; i < 3; ++i) tiles[i] = VisibleTile{0, 0, 0, 0, 7 + i, 5, 12};
  tile_fixtures::LogCapture log("warn");
  const auto batch =
      fetch_vector_tiles(c, "https://vt.example/t/{z}/{x}/{y}.pbf?key=SECRET", tiles, VectorStyle::Dark, 5);
  ASSERT_EQ(batch.geometries.size(), 2u);
  EXPECT_EQ(batch.geometries[0].tile, (TileId{7, 12, 5}));
  EXPECT_EQ(batch.geometries[1].tile, (TileId{9, 12, 5}));
  EXPECT_EQ(batch.geometries[0].vertices.size(), 4u);  // the backdrop
  ASSERT_EQ(batch.labels.size(), 2u);
  EXPECT_EQ(batch.labels[1].text, "Enid");
  EXPECT_FLOAT_EQ(batch.labels[1].x, 9 / 32.0f);
  const auto warnings = log.messages("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("vector tile https://vt.example/t/5/8/12.pbf: ")) << warnings[0];
  EXPECT_EQ(warnings[0].find("SECRET"), std::string::npos);
  EXPECT_TRUE(fetch_vector_tiles(c, "https://vt.example/t/{z}/{x}/{y}.pbf", {}, VectorStyle::Dark, 5)
                  .geometries.empty());
}

}  // namespace
}  // namespace gustline
