// The offline pack of the view: the tile lists of a box, the start (refused
// past 80,000 tiles, dropped while one runs, nothing when all is on disk),
// the drain (a closed channel ends the job, the shortfall failed), and a
// real pack against a loopback tile server.

#include "app/frame/tile_pack.hpp"

#include <gtest/gtest.h>

#include <set>

#include "app/icon/codec.hpp"
#include "app/state/app.hpp"
#include "app/state/view_bounds.hpp"
#include "app/tests/test_record.hpp"
#include "app/tiles/elevation.hpp"
#include "app/tiles/region.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/ui/panel/map_section.hpp"
#include "base/runtime.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
using B = BasemapKind;

const ViewBounds kPackWorld{-180, -85, 180, 85};

std::set<int> pack_zooms(const std::vector<TileDownloadRequest>& list) {
  std::set<int> z;
  for (const auto& r : list) {
    // .../z/x/y[.ext]: the zoom is three folders up from the file.
    z.insert(std::stoi(r.cache_path.parent_path().parent_path().filename().string()));
  }
  return z;
}

struct PackRecord {
  test_support::TempDir home;
  TestRecord app{{.panes = {"KLOT"}, .view = {0.2559, 0.3725, 10}, .runtime = RuntimeThreads{1, 2}}};  // near Chicago
  PackRecord() {
    app.panes[0].basemap = B::osm;
    app.map_viewport_size = {64, 64};
    auto store = std::make_shared<TileStore>();
    store->tile_folder = home.path() / "tiles";
    app.tile_store = store;
  }
  ~PackRecord() { set_terrain_detail(0); }
};

TEST(TilePack, TileListsOfABox) {
  TileStore store;
  store.tile_folder = std::filesystem::path("/cache/tiles");
  // The whole world at zoom 0 is one tile for each builder.
  EXPECT_EQ(basemap_pack_requests(store, B::osm, kPackWorld, 0, 0).size(), 1u);
  EXPECT_EQ(vector_pack_requests("https://v.example/{z}/{x}/{y}.pbf", std::filesystem::path("/cache/vector"),
                                 kPackWorld, 0, 0)
                .size(),
            1u);
  const ViewBounds box{-88.2, 41.6, -87.5, 42.1};
  // A kind's own limit caps the range; the satellite loops are not tiled.
  EXPECT_EQ(pack_zooms(basemap_pack_requests(store, B::esri_ocean, box, 8, 14)), (std::set<int>{8, 9, 10}));
  EXPECT_TRUE(basemap_pack_requests(store, B::goes_east, box, 8, 14).empty());
  EXPECT_TRUE(basemap_pack_requests(TileStore{}, B::osm, box, 8, 9).empty()) << "no cache folder, no list";
  const auto vector =
      vector_pack_requests("https://v.example/{z}/{x}/{y}.pbf", std::filesystem::path("/v"), box, 12, 16);
  EXPECT_EQ(*pack_zooms(vector).rbegin(), 14);
  EXPECT_EQ(vector.front().url.rfind("https://v.example/12/", 0), 0u);
  EXPECT_EQ(vector.front().cache_path.extension(), ".pbf");
  EXPECT_TRUE(vector_pack_requests(std::nullopt, std::filesystem::path("/v"), box, 12, 14).empty());
  // High-detail terrain: zoom 12, filed under terrarium/default/12.
  set_terrain_detail(1);
  const auto terrain = terrain_pack_requests(store.tile_folder, box);
  set_terrain_detail(0);
  ASSERT_FALSE(terrain.empty());
  for (const auto& r : terrain) {
    const auto rel = r.cache_path.lexically_relative("/cache/tiles");
    EXPECT_EQ(rel.begin()->string(), "terrarium");
    EXPECT_EQ(std::next(rel.begin())->string(), "default");
    EXPECT_EQ(std::next(rel.begin(), 2)->string(), "12");
  }
  // North of the Mercator square counts as its edge.
  EXPECT_EQ(basemap_pack_requests(store, B::osm, {-10, 80, 10, 89}, 4, 4).size(),
            basemap_pack_requests(store, B::osm, {-10, 80, 10, 85.05112878}, 4, 4).size());
}

TEST(TilePack, AViewOfMoreThanEightyThousandTilesIsRefusedBeforeAnyList) {
  PackRecord r;
  r.app.map_viewport_size = {6000, 6000};
  r.app.panes[0].zoom = 8;
  const ViewBounds v = active_pane_view_bounds(r.app);
  const auto [lo, hi] = active_pane_tile_zoom_range(r.app, r.app, r.app);
  ASSERT_GT(count_tiles_covering_bbox(v.west, v.south, v.east, v.north, lo, hi), kMaxPackTiles);
  EXPECT_EQ(start_offline_pack(r.app, r.app, r.app, r.app), TilePackStart::too_large);
  EXPECT_FALSE(r.app.tile_pack.job);
  ASSERT_FALSE(r.app.toasts.empty());
  EXPECT_NE(r.app.toasts.back().text.find("too large"), std::string::npos);
}

// A pane on "auto" is packed as the theme shows it: the dark basemap under
// a dark style, the light one under a light style, and the start says which.
TEST(TilePack, AnAutoBasemapIsPackedAsTheThemeShowsIt) {
  test_support::FixtureServer server;  // answers nothing it is not asked; the job is cancelled at once
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark style" : "light style");
    PackRecord r;
    r.app.panes[0].basemap = B::automatic;
    r.app.style_dark = dark;
    test_support::LogCapture log("info");
    PrefetchConfig config;
    config.rewrites = {{"https://", server.base_url() + "/"}, {"http://", server.base_url() + "/"}};
    ASSERT_EQ(start_offline_pack(r.app, r.app, r.app, r.app, config), TilePackStart::started);
    EXPECT_EQ(r.app.tile_pack.kind, dark ? B::dark : B::light);
    EXPECT_EQ(log.count(dark ? "the Dark basemap's" : "the Light basemap's"), 1u);
    EXPECT_EQ(log.count(dark ? "the Light basemap's" : "the Dark basemap's"), 0u);
    cancel_offline_pack(r.app);
  }
}

TEST(TilePack, AClosedChannelEndsTheJobAndTheShortfallCountsAsFailed) {
  TestRecord app;
  auto progress = base::make_channel<PrefetchOutcome>();
  app.tile_pack.job = TilePackJob{progress, std::make_shared<std::atomic<bool>>(false)};
  app.tile_pack.total = 5;
  EXPECT_TRUE(drain_offline_pack(app)) << "nothing arrived yet: the job runs";
  progress->send({true, 100, ""});
  progress->send({false, 0, "HTTP 500"});
  EXPECT_TRUE(drain_offline_pack(app));
  EXPECT_EQ(app.tile_pack.received, 2u);
  EXPECT_EQ(app.tile_pack.failed, 1u);
  progress->send({true, 50, ""});
  progress->close();  // the workers ended with two tiles unanswered
  EXPECT_FALSE(drain_offline_pack(app));
  EXPECT_FALSE(app.tile_pack.job);
  EXPECT_EQ(app.tile_pack.received, 5u);
  EXPECT_EQ(app.tile_pack.failed, 3u);
  EXPECT_EQ(app.tile_pack.bytes, 150u);
  cancel_offline_pack(app);  // no job: nothing happens
  EXPECT_EQ(app.tile_pack.total, 5u) << "the counters stay";
}

TEST(TilePack, APackFetchesEachTileOnceThenFindsTheViewCached) {
  PackRecord r;
  RgbaImage tile{std::vector<std::uint8_t>(256 * 256 * 4, 200), 256, 256};
  const std::string png = encode_image(tile, ImageFormat::png).value();
  test_support::FixtureServer server;
  server.route_prefix("GET", "/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, png};
  });
  PrefetchConfig config;
  config.rewrites = {{"https://tile.openstreetmap.org", server.base_url()},
                     {std::string(terrain_tile_host()), server.base_url()}};
  r.app.settings.pack_include_vector = false;
  ASSERT_EQ(start_offline_pack(r.app, r.app, r.app, r.app, config), TilePackStart::started);
  EXPECT_EQ(start_offline_pack(r.app, r.app, r.app, r.app, config), TilePackStart::running)
      << "a second ask while one runs is dropped";
  const std::uint64_t total = r.app.tile_pack.total;
  ASSERT_GT(total, 4u);
  ASSERT_TRUE(test_support::wait_until([&] { return !drain_offline_pack(r.app); }, 60s));
  EXPECT_EQ(r.app.tile_pack.received, total);
  EXPECT_EQ(r.app.tile_pack.failed, 0u);
  const auto requests = server.requests();
  std::set<std::string> paths;
  for (const auto& q : requests) paths.insert(q.path);
  EXPECT_EQ(requests.size(), total);
  EXPECT_EQ(paths.size(), total) << "each tile is asked for once";
  // Everything is on disk now: no job, the last counters stand.
  EXPECT_EQ(start_offline_pack(r.app, r.app, r.app, r.app, config), TilePackStart::nothing);
  EXPECT_EQ(r.app.tile_pack.total, total);
  EXPECT_EQ(server.request_count(), total);
}

// The panel's estimate is the number the download then fetches, for the same
// view: raster alone, with the satellite imagery beside it (which a raster
// basemap packs too), with the high-resolution terrain, and an Esri
// reference style that packs only the rest.
TEST(TilePack, TheEstimateCountsWhatTheDownloadFetches) {
  struct Case {
    B kind;
    bool satellite, hires;
  };
  const Case cases[] = {{B::osm, false, false},
                        {B::osm, true, false},
                        {B::osm, false, true},
                        {B::esri_ocean, true, false},
                        {B::esri_ocean, false, false}};
  test_support::FixtureServer server;  // answers nothing it is not asked; the job is cancelled at once
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " satellite " << c.satellite << " hires "
                                    << c.hires);
    PackRecord r;
    r.app.panes[0].basemap = c.kind;
    r.app.settings.pack_include_vector = false;
    r.app.settings.pack_include_satellite = c.satellite;
    r.app.settings.pack_hires_dem = c.hires;
    PackInputs in;
    in.kind = c.kind;
    in.bounds = active_pane_view_bounds(r.app);
    in.zooms = active_pane_tile_zoom_range(r.app, r.app, r.app);
    in.hires_dem = c.hires;
    in.include_vector = false;
    in.include_satellite = c.satellite;
    const OfflinePackEstimate estimate = offline_pack_estimate(in);
    PrefetchConfig config;
    config.rewrites = {{"https://", server.base_url() + "/"}, {"http://", server.base_url() + "/"}};
    if (!estimate.available) continue;
    ASSERT_EQ(start_offline_pack(r.app, r.app, r.app, r.app, config), TilePackStart::started);
    EXPECT_EQ(r.app.tile_pack.total, estimate.tiles);
    cancel_offline_pack(r.app);
  }
  // Satellite imagery beside a raster basemap adds its tiles.
  PackInputs osm;
  osm.kind = B::osm;
  osm.bounds = kPackWorld;
  osm.zooms = {2, 3};
  const auto plain = offline_pack_estimate(osm).tiles;
  osm.include_satellite = true;
  EXPECT_GT(offline_pack_estimate(osm).tiles, plain);
}

}  // namespace
}  // namespace gustline
