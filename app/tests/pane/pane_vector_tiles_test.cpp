// The vector basemap of the panes: the walk's style and settled-zoom upkeep,
// each tile's geometry handed to the renderer once, evicted tiles released,
// and which panes draw vector tiles.

#include <gtest/gtest.h>

#include "app/frame/map_area.hpp"
#include "app/pane/pane_vector_tiles.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/pane/pane_at.hpp"
#include "app/tests/test_record.hpp"

namespace gustline {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A pipeline without downloads: the tests hand it decoded tiles.
VectorTilePipeline quiet_pipeline() {
  VectorTilePipeline p;
  p.tiles_channel = base::make_channel<VectorTileMessage>();
  p.failures = base::make_channel<VectorTileFailed>();
  p.template_channel = base::make_channel<base::Result<std::string>>();
  p.template_requested = true;
  return p;
}

void arrive(VectorTilePipeline& p, TileId tile, float red) {
  DecodedVectorTile t;
  t.vertices = {{0.1f, 0.2f, red, 0, 0, 1}, {0.3f, 0.2f, red, 0, 0, 1}, {0.2f, 0.4f, red, 0, 0, 1}};
  t.indices = {0, 1, 2};
  p.tiles_channel->send(VectorTileMessage{std::move(t), tile});
}

TEST(VectorBasemapUpkeep, ANewStyleResetsAtOnceAWholeZoomOnceSettled) {
  VectorTilePipeline p = quiet_pipeline();
  VectorFrameState state;
  const Clock::time_point t0{std::chrono::seconds(50)};
  p.style = VectorStyle::Liberty;
  p.display_zoom = 7;
  EXPECT_FALSE(update_vector_basemap(p, state, VectorStyle::Liberty, 7.4, t0));
  // Zooming steadily from 7.4 to 8.6: level 8 passes in under 0.7 s and resets nothing.
  EXPECT_FALSE(update_vector_basemap(p, state, VectorStyle::Liberty, 7.8, t0 + milliseconds(100)));
  EXPECT_FALSE(update_vector_basemap(p, state, VectorStyle::Liberty, 8.4, t0 + milliseconds(500)));
  EXPECT_FALSE(update_vector_basemap(p, state, VectorStyle::Liberty, 8.6, t0 + milliseconds(900)));
  EXPECT_FALSE(update_vector_basemap(p, state, VectorStyle::Liberty, 8.6, t0 + milliseconds(1590)));
  EXPECT_TRUE(update_vector_basemap(p, state, VectorStyle::Liberty, 8.6, t0 + milliseconds(1600)));
  EXPECT_EQ(p.display_zoom, 9);
  EXPECT_FALSE(update_vector_basemap(p, state, VectorStyle::Liberty, 8.6, t0 + milliseconds(3000)));

  // Liberty to positron: at once, and what the renderer held is forgotten.
  state.uploaded.insert(TileId{1, 2, 9});
  state.releases.push_back(VectorTileKey{9, 5, 5});
  EXPECT_TRUE(update_vector_basemap(p, state, VectorStyle::Positron, 8.6, t0 + milliseconds(3100)));
  EXPECT_EQ(p.style, VectorStyle::Positron);
  EXPECT_TRUE(state.uploaded.empty());
  EXPECT_TRUE(state.releases.empty());
}

TEST(VectorBasemapUpkeep, PaneRequestsNeitherStartNorCancelAZoomChange) {
  VectorTilePipeline p = quiet_pipeline();
  VectorFrameState state;
  const Clock::time_point t0{std::chrono::seconds(50)};
  p.display_zoom = 7;
  const Pane other = pane_at(-88, 41.6, 7.1);  // a second pane still at level 7
  for (int ms = 0; ms <= 700; ms += 100) {
    const bool reset = update_vector_basemap(p, state, VectorStyle::Dark, 8.2, t0 + milliseconds(ms));
    EXPECT_EQ(reset, ms == 700) << ms;
    pane_vector_tiles(p, state, other, 400, 300, t0 + milliseconds(ms));
  }
  EXPECT_EQ(p.display_zoom, 8);
}

TEST(PaneVectorTiles, EachTileIsUploadedOnceAndEvictedTilesAreReleased) {
  VectorTilePipeline p = quiet_pipeline();
  p.tiles = LruMap<TileId, HeldVectorTile>{2};
  VectorFrameState state;
  const Clock::time_point now{std::chrono::seconds(5)};
  // A view at zoom 16 is drawn from zoom 14 tiles.
  const Pane pane = pane_at(-88.0, 41.6, 16);
  update_vector_basemap(p, state, VectorStyle::Dark, pane.zoom, now);
  PaneVectorTiles first = pane_vector_tiles(p, state, pane, 300, 200, now);
  ASSERT_FALSE(first.draw_list.empty());
  for (const VectorTileKey& k : first.draw_list) EXPECT_EQ(k.z, 14);
  EXPECT_TRUE(first.uploads.empty());
  const VectorTileKey shown = first.draw_list.front();
  const TileId tile{static_cast<std::uint32_t>(shown.x), static_cast<std::uint32_t>(shown.y), shown.z};

  arrive(p, tile, 0.5f);
  PaneVectorTiles second = pane_vector_tiles(p, state, pane, 300, 200, now);
  ASSERT_EQ(second.uploads.size(), 1u);
  EXPECT_EQ(second.uploads[0].key, shown);
  ASSERT_EQ(second.uploads[0].vertices.size(), 3u);
  EXPECT_EQ(second.uploads[0].vertices[2].world[1], 0.4f);
  EXPECT_EQ(second.uploads[0].vertices[0].color[0], 0.5f);
  EXPECT_EQ(second.uploads[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
  // The same pane again, or another pane over the same tile: nothing new.
  EXPECT_TRUE(pane_vector_tiles(p, state, pane, 300, 200, now).uploads.empty());

  // Two more tiles push the held one out of the two-tile store: released once.
  arrive(p, TileId{1, 1, 14}, 0);
  arrive(p, TileId{2, 1, 14}, 0);
  update_vector_basemap(p, state, VectorStyle::Dark, pane.zoom, now);
  PaneVectorTiles third = pane_vector_tiles(p, state, pane, 300, 200, now);
  ASSERT_EQ(third.releases.size(), 1u);
  EXPECT_EQ(third.releases[0], shown);
  EXPECT_TRUE(pane_vector_tiles(p, state, pane, 300, 200, now).releases.empty());
  // Tiles never handed to the renderer are not released.
  arrive(p, TileId{3, 1, 14}, 0);
  EXPECT_TRUE(pane_vector_tiles(p, state, pane, 300, 200, now).releases.empty());
}

TEST(PaneVectorTiles, ThePaneWalkKeepsTheActiveVectorBasemap) {
  EXPECT_EQ(vector_basemap_pane({BasemapKind::dark, BasemapKind::positron}, 1), 1u);
  EXPECT_EQ(vector_basemap_pane({BasemapKind::esri_imagery, BasemapKind::positron}, 0), 1u);
  EXPECT_EQ(vector_basemap_pane({BasemapKind::esri_imagery}, 0), std::nullopt);
  EXPECT_EQ(vector_basemap_pane({BasemapKind::liberty}, 4), 0u);

  TestRecord app({.panes = {std::nullopt, std::nullopt}});
  app.vector_tiles = quiet_pipeline();
  app.panes[0].basemap = BasemapKind::liberty;
  app.panes[1].basemap = BasemapKind::midnight;
  app.active_pane = 1;
  const Clock::time_point now = Clock::now();
  EXPECT_TRUE(update_vector_tile_state(app, true, now));  // dark to midnight
  EXPECT_EQ(app.vector_tiles->style, VectorStyle::Midnight);
  EXPECT_FALSE(update_vector_tile_state(app, true, now));

  const PaneRect rect{0, 0, 400, 300};
  const MapFrame vector =
      assemble_map_frame(app, 1, rect, BasemapKind::midnight, {false, false, true, false}, 1);
  EXPECT_FALSE(vector.vector_draw_list.empty());
  EXPECT_FALSE(vector.vector_above_tiles);
  const MapFrame hybrid =
      assemble_map_frame(app, 0, rect, BasemapKind::hybrid_satellite, {false, false, false, false}, 1);
  EXPECT_TRUE(hybrid.vector_above_tiles);
  EXPECT_EQ(hybrid.vector_draw_list.size(), vector.vector_draw_list.size());
  const MapFrame raster =
      assemble_map_frame(app, 0, rect, BasemapKind::esri_imagery, {false, false, false, false}, 1);
  EXPECT_TRUE(raster.vector_draw_list.empty());
}

// A tile carrying place names, fetched in the held tiles' current state.
void arrive_named(VectorTilePipeline& p, TileId tile, std::vector<std::string> names) {
  DecodedVectorTile t;
  for (std::string& n : names) t.labels.push_back(VectorLabel{std::move(n), 0.5f, 0.5f, 10, 0, true});
  p.tiles_channel->send(VectorTileMessage{std::move(t), tile, p.epoch});
}

std::vector<std::string> names_of(const std::vector<VectorLabel>& labels) {
  std::vector<std::string> out;
  for (const VectorLabel& l : labels) out.push_back(l.text);
  return out;
}

using Names = std::vector<std::string>;

TEST(ViewLabels, GatheredInTileAndLabelOrderAndRebuiltOnlyOnChange) {
  VectorTilePipeline p = quiet_pipeline();
  VectorFrameState state;
  const Clock::time_point now{std::chrono::seconds(5)};
  const std::vector<TileId> view = {{10, 20, 6}, {11, 20, 6}, {10, 21, 6}};
  arrive_named(p, view[2], {"Joliet"});
  arrive_named(p, view[0], {"Chicago", "Evanston"});
  arrive_named(p, TileId{40, 40, 6}, {"Elsewhere"});
  update_vector_tiles(p, p.style, p.display_zoom, {}, now);

  ViewLabels labels;
  EXPECT_TRUE(update_view_labels(labels, p, view));
  // View order, then each tile's own order; the tile not held gives none.
  EXPECT_EQ(names_of(labels.labels), (Names{"Chicago", "Evanston", "Joliet"}));
  // The same tiles, as when panning within them: the list is kept.
  EXPECT_FALSE(update_view_labels(labels, p, view));
  // The same tiles in another order make another list.
  const std::vector<TileId> reordered = {view[2], view[0], view[1]};
  EXPECT_TRUE(update_view_labels(labels, p, reordered));
  EXPECT_EQ(names_of(labels.labels), (Names{"Joliet", "Chicago", "Evanston"}));

  // One more tile of the view arrives: rebuilt once.
  arrive_named(p, view[1], {"Oak Park"});
  update_vector_tiles(p, p.style, p.display_zoom, {}, now);
  EXPECT_TRUE(update_view_labels(labels, p, view));
  EXPECT_EQ(names_of(labels.labels), (Names{"Chicago", "Evanston", "Oak Park", "Joliet"}));
  EXPECT_FALSE(update_view_labels(labels, p, view));
  // An empty view has no labels.
  EXPECT_TRUE(update_view_labels(labels, p, {}));
  EXPECT_TRUE(labels.labels.empty());
}

TEST(ViewLabels, HeldTilesKeepTheirLabelsStaleAndEvictedOnesGoAway) {
  VectorTilePipeline p = quiet_pipeline();
  p.tiles = LruMap<TileId, HeldVectorTile>{2};
  const Clock::time_point now{std::chrono::seconds(5)};
  const TileId a{1, 1, 5}, b{2, 1, 5}, c{3, 1, 5};
  arrive_named(p, a, {"Aurora"});
  update_vector_tiles(p, p.style, p.display_zoom, {}, now);
  const HeldVectorTile held = *p.tiles.peek(a);

  // A second result for a held tile changes nothing.
  arrive_named(p, a, {"Not Aurora"});
  update_vector_tiles(p, p.style, p.display_zoom, {}, now);
  EXPECT_EQ(*p.tiles.peek(a), held) << "the held tile was replaced";
  EXPECT_EQ(names_of(gather_visible_tile_labels(p, std::vector{a})), (Names{"Aurora"}));

  // A tile fetched before the tiles were emptied (another style) is dropped.
  arrive_named(p, b, {"Old style"});
  const VectorTileEpochRef old_style = p.epoch;
  update_vector_tiles(p, VectorStyle::Midnight, p.display_zoom, {}, now);
  EXPECT_FALSE(p.tiles.contains(b));
  EXPECT_FALSE(p.tiles.contains(a));
  EXPECT_TRUE(gather_visible_tile_labels(p, std::vector{a, b}).empty());
  // So is a failure of such a download: the key asked again stays asked.
  p.requested.insert(c);
  p.failures->send(VectorTileFailed{c, old_style});
  update_vector_tiles(p, p.style, p.display_zoom, {}, now);
  EXPECT_TRUE(p.requested.contains(c));
  p.requested.erase(c);

  // Three tiles through a store of two: the oldest goes with its labels.
  ViewLabels labels;
  arrive_named(p, a, {"Aurora"});
  arrive_named(p, b, {"Batavia"});
  update_vector_tiles(p, p.style, p.display_zoom, {}, now);
  const std::vector<TileId> view = {a, b, c};
  update_view_labels(labels, p, view);
  EXPECT_EQ(names_of(labels.labels), (Names{"Aurora", "Batavia"}));
  std::vector<TileId> released;
  arrive_named(p, c, {"Carol Stream"});
  update_vector_tiles(p, p.style, p.display_zoom, {}, now, [&](TileId t) { released.push_back(t); });
  EXPECT_EQ(released, std::vector{a});
  EXPECT_FALSE(p.requested.contains(a));
  EXPECT_TRUE(update_view_labels(labels, p, view));
  EXPECT_EQ(names_of(labels.labels), (Names{"Batavia", "Carol Stream"}));
}

TEST(ViewLabels, TheFirstPaneKeepsItsVisibleTilesHeld) {
  VectorTilePipeline p = quiet_pipeline();
  VectorFrameState state;
  const Clock::time_point now{std::chrono::seconds(5)};
  const Pane pane = pane_at(-88.0, 41.6, 14);
  const std::vector<TileId> shown = pane_vector_tiles(p, state, pane, 200, 200, now).visible;
  ASSERT_FALSE(shown.empty());
  // The visible tiles arrive first, then enough others to fill the store.
  for (const TileId& t : shown) arrive_named(p, t, {"Shown"});
  for (std::uint32_t i = 0; i < kVectorTileCapacity - shown.size(); ++i) arrive_named(p, TileId{i, 0, 3}, {});
  update_vector_tiles(p, p.style, p.display_zoom, {}, now);
  ASSERT_EQ(p.tiles.size(), kVectorTileCapacity);
  // The first pane's frame makes them the most recent: a new tile pushes out
  // one the pane does not show.
  pane_vector_tiles(p, state, pane, 200, 200, now, {true, true});
  arrive_named(p, TileId{9, 9, 4}, {});
  pane_vector_tiles(p, state, pane, 200, 200, now, {true, true});
  for (const TileId& t : shown) EXPECT_TRUE(p.tiles.contains(t));
  EXPECT_TRUE(p.tiles.contains(TileId{9, 9, 4}));
  EXPECT_EQ(p.tiles.size(), kVectorTileCapacity);
}

TEST(ViewLabels, ARasterPaneShowsPlaceNamesWithoutVectorGeometry) {
  TestRecord app;
  app.vector_tiles = quiet_pipeline();
  app.panes = {pane_at(-88.0, 41.6, 9)};
  app.panes[0].basemap = BasemapKind::esri_imagery;
  const Clock::time_point now = Clock::now();
  // No vector basemap in use: the tiles keep the zoom they were built for.
  const std::int32_t zoom = app.vector_tiles->display_zoom;
  EXPECT_FALSE(update_vector_tile_state(app, true, now));
  const PaneRect rect{0, 0, 300, 200};
  const MapFrame first = assemble_map_frame(app, 0, rect, BasemapKind::esri_imagery, {false, false, true, true}, 1);
  EXPECT_TRUE(first.vector_draw_list.empty());
  ASSERT_EQ(app.view_labels.size(), 1u);
  ASSERT_FALSE(app.view_labels[0].keys.empty());
  arrive_named(*app.vector_tiles, app.view_labels[0].keys[0], {"Naperville"});
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_FALSE(update_vector_tile_state(app, true, now + std::chrono::seconds(frame)));
    const MapFrame f = assemble_map_frame(app, 0, rect, BasemapKind::esri_imagery, {false, false, true, true}, 1);
    EXPECT_TRUE(f.vector_draw_list.empty());
    EXPECT_TRUE(f.vector_uploads.empty());
    EXPECT_FALSE(f.vector_above_tiles);
  }
  EXPECT_EQ(names_of(app.view_labels[0].labels), (Names{"Naperville"}));
  EXPECT_EQ(app.vector_tiles->display_zoom, zoom);
  EXPECT_FALSE(app.vector_tiles->zoom_change_target) << "no vector basemap in use starts a zoom change";
}

}  // namespace
}  // namespace gustline
