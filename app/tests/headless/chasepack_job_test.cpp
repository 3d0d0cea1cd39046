// --headless-chasepack through the executable against a loopback tile server:
// the summary line, a second run from the cache, and the refusals.

#include <gtest/gtest.h>

#include <random>

#include <fmt/core.h>

#include "app/icon/codec.hpp"
#include "app/tiles/region.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

class Chasepack : public ::testing::Test {
 protected:
  void SetUp() override {
    // Noise does not compress: each tile is about a quarter of a megabyte.
    gustline::RgbaImage img{std::vector<std::uint8_t>(256 * 256 * 4), 256, 256};
    std::mt19937 rng(7);
    for (auto& b : img.pixels) b = static_cast<std::uint8_t>(rng());
    png = gustline::encode_image(img, gustline::ImageFormat::png).value();
    server.route_prefix("GET", "/", [this](const FixtureRequest& r) {
      if (r.path == "/10/234/404.png") return FixtureResponse{500, {}, "<html>Internal Server Error</html>"};
      if (r.path == "/9/117/202.png")
        return FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html>busy</html>"};
      return FixtureResponse{200, {{"Content-Type", "image/png"}}, png};
    });
  }

  test_support::ProgramResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "--headless-chasepack");
    return test_support::run_gustline(
        args, home.path(),
        {{"XDG_CONFIG_HOME", (home.path() / "config").string()},
         {"XDG_CACHE_HOME", (home.path() / "cache").string()},
         {"GUSTLINE_TEST_REWRITE",
          fmt::format("https://tile.openstreetmap.org={0},https://a.basemaps.cartocdn.com={0}",
                      server.base_url())}});
  }

  test_support::TempDir home;
  test_support::FixtureServer server;
  std::string png;
};

TEST_F(Chasepack, PacksTheBoxThenFindsItCached) {
  // 35.3 N 97.5 W, 5 km: z6..10. The box is 0.045 deg of latitude and 0.0553 deg of longitude each way.
  const std::uint64_t n = gustline::count_tiles_covering_bbox(
      -97.5 - 5 / (111 * std::cos(35.3 * M_PI / 180)), 35.3 - 5 / 111.0,
      -97.5 + 5 / (111 * std::cos(35.3 * M_PI / 180)), 35.3 + 5 / 111.0, 6, 10);
  ASSERT_GE(n, 5u);
  const auto first = run({"35.3", "-97.5", "5", "10", "--basemap", "osm"});
  ASSERT_EQ(first.status, 0) << first.err;
  const double mb = static_cast<double>((n - 2) * png.size()) / 1e6;
  EXPECT_EQ(test_support::lines_of(first.out),
            std::vector<std::string>{fmt::format(
                "{} tiles (z6-10, osm): 0 cached, {} fetched, 2 errors, {:.1f} MB", n, n - 2, mb)});
  EXPECT_EQ(server.request_count(), n);
  // Every tile that decoded is on disk where the map looks for it; the two failures are not.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(home.path() / "cache"))
    if (e.is_regular_file()) {
      ++files;
      EXPECT_NE(e.path().string().find("/tiles/osm/default/"), std::string::npos) << e.path();
    }
  EXPECT_EQ(files, n - 2);

  server.clear_requests();
  const auto second = run({"35.3", "-97.5", "5", "10", "--basemap", "osm"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(test_support::lines_of(second.out),
            std::vector<std::string>{
                fmt::format("{} tiles (z6-10, osm): {} cached, 0 fetched, 2 errors, 0.0 MB", n, n - 2)});
  EXPECT_EQ(server.request_count(), 2u);  // only the two that failed are asked again
}

// A pack of which no tile could be had made nothing: it fails with the last
// tile's error after its count line.
TEST_F(Chasepack, EveryTileFailingIsAFailure) {
  server.route_prefix("GET", "/", [](const FixtureRequest&) {
    return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html>Service Unavailable</html>"};
  });
  const auto r = run({"41.6", "-88.1", "5", "8", "--basemap", "osm"});
  EXPECT_EQ(r.status, 1);
  const auto out = test_support::lines_of(r.out);
  ASSERT_EQ(out.size(), 1u) << r.out;
  EXPECT_TRUE(
      out[0].ends_with(" 0 cached, 0 fetched, " + out[0].substr(0, out[0].find(' ')) + " errors, 0.0 MB"))
      << out[0];
  const auto last = test_support::lines_of(r.err).back();
  EXPECT_TRUE(last.starts_with("headless chasepack failed: none of the ")) << last;
  EXPECT_NE(last.find("503"), std::string::npos) << last;
}

TEST_F(Chasepack, RefusalsComeBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string hint = " (pick a raster basemap slug, e.g. carto-dark)\n";
  const Case cases[] = {
      {{"35", "-97", "5", "10", "--basemap", "liberty"},
       "headless chasepack failed: no jobs for style 'liberty'" + hint},
      {{"35", "-97", "5", "10", "--basemap", "dark"},
       "headless chasepack failed: no jobs for style 'dark'" + hint},
      {{"35", "-97", "5", "10", "--basemap", "goes-east"},
       "headless chasepack failed: no jobs for style 'goes-east'" + hint},
      {{"35", "-97", "5", "10", "--basemap", "mapbox-streets"},
       "headless chasepack failed: no jobs for style 'mapbox-streets'" + hint},
      {{"35", "-97", "5", "1", "--basemap", "osm"},
       "headless chasepack failed: no jobs for style 'osm'" + hint},
      {{"35", "-97", "5", "18", "--basemap", "esri-ocean"},
       "headless chasepack failed: no jobs for style 'esri-ocean'" + hint},
      {{"35", "-97", "2000", "18"},
       fmt::format(
           "headless chasepack failed: {} tiles (z14-18) are more than the 100000 one pack may hold: pick a "
           "smaller radius or zoom\n",
           gustline::count_tiles_covering_bbox(
               -97 - 2000 / (111 * std::cos(35 * M_PI / 180)), 35 - 2000 / 111.0,
               -97 + 2000 / (111 * std::cos(35 * M_PI / 180)), 35 + 2000 / 111.0, 14, 18))},
  };
  for (const Case& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << testing::PrintToString(c.args);
    const auto err = test_support::lines_of(r.err);  // after the rewrite seam's warning
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back() + "\n", c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(server.request_count(), 0u);
}

// Values that are no centre, radius or zoom end the job with status 2 before
// the tile store is even opened.
TEST_F(Chasepack, ValuesOutOfRangeAreRefusedNotClamped) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"nan", "-97", "5", "10"}, "--headless-chasepack LAT: 'nan' is not a latitude, a number from -90 to 90"},
      {{"35", "-97", "inf", "10"},
       "--headless-chasepack RADIUS_KM: 'inf' is not a radius in km, a number from 0 to 2000"},
      {{"35", "-97", "5", "25"}, "--headless-chasepack MAX_ZOOM: '25' is not a map zoom, a whole number from 0 to 18"},
      {{"35", "-97", "5", "10", "--basemap", "carto-drak"}, ""},
      {{"35", "-97", "5", "10", "--basemap", "Carto-Dark"}, ""},
  };
  for (const auto& [args, line] : cases) {
    const auto r = run(args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(r.out, "");
    const auto err = test_support::lines_of(r.err);
    ASSERT_FALSE(err.empty());
    if (line.empty())
      EXPECT_TRUE(err.back().starts_with("--basemap: '" + args.back() + "' is not a basemap (dark, light, "))
          << err.back();
    else
      EXPECT_EQ(err.back(), line);
  }
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "cache"));
}

// A pack runs for minutes: it says how far it is on standard error, n of N
// and the bytes so far, while standard output keeps its one summary line.
TEST_F(Chasepack, ProgressGoesToStandardErrorOnly) {
  const auto r = run({"35.3", "-97.5", "5", "10", "--basemap", "osm"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(test_support::lines_of(r.out).size(), 1u) << r.out;
  const std::string total = r.out.substr(0, r.out.find(' '));
  std::vector<std::string> shown;
  for (const auto& line : test_support::lines_of(r.err))
    if (line.starts_with("osm tiles: ")) shown.push_back(line);
  // Not on a terminal: whole lines, the first at once and the last at the end.
  ASSERT_GE(shown.size(), 2u) << r.err;
  EXPECT_TRUE(shown.front().starts_with("osm tiles: 1 of " + total)) << shown.front();
  EXPECT_TRUE(shown.back().starts_with("osm tiles: " + total + " of " + total + ", ")) << shown.back();
  EXPECT_TRUE(shown.back().ends_with(" MB")) << shown.back();
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
}

}  // namespace
