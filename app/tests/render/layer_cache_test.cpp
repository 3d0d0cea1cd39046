// A view's map layers kept as a picture of their own: when a frame asks for
// them to be drawn again, and the picture off screen standing for the view
// until it must go (a forced redraw, another camera, another view's upload).

#include <gtest/gtest.h>

#include "app/tests/render/gl_fixture.hpp"

namespace gustline {
namespace {

using test::Rgba;

RgbaImage layer_cache_solid(Rgba c) {
  RgbaImage img;
  img.width = img.height = 2;
  for (int i = 0; i < 4; ++i) img.pixels.insert(img.pixels.end(), c.begin(), c.end());
  return img;
}

// The tile (3, 2, 5) in view, nothing uploaded.
MapFrame layer_cache_view() {
  MapFrame f;
  const float n = 8;
  f.visible_tiles = {{2 / n, 5 / n, 3 / n, 6 / n, 3, 2, 5}};
  f.camera = {2.5f / n, 5.5f / n, 2 * n, -2 * n};
  f.grid_opacities = {{GridOverlayKind::Mrms, 0.5f}};
  f.draw_radar = true;
  return f;
}

TEST(LayerCache, AFrameRedrawsOnlyWhenWhatTheViewShowsChanged) {
  const MapFrame base = layer_cache_view();
  const struct {
    const char* name;
    void (*change)(MapFrame&);
    std::uint32_t width;
    bool redraw;
  } cases[] = {
      {"the same frame", [](MapFrame&) {}, 100, false},
      {"another pixel size", [](MapFrame&) {}, 101, true},
      {"the camera moved", [](MapFrame& f) { f.camera.center_x += 1e-6f; }, 100, true},
      {"zoomed", [](MapFrame& f) { f.camera.scale_x *= 1.01f; }, 100, true},
      {"another tile in view", [](MapFrame& f) { f.visible_tiles[0].x = 3; }, 100, true},
      {"a field's opacity", [](MapFrame& f) { f.grid_opacities[0].second = 0.6f; }, 100, true},
      {"the radar switched off", [](MapFrame& f) { f.draw_radar = false; }, 100, true},
      {"a tile arrived", [](MapFrame& f) { f.tile_uploads.push_back({TileKey{0, 1, 3, 1}, {}}); }, 100, true},
      {"a tile evicted", [](MapFrame& f) { f.tile_evictions.push_back(TileKey{0, 1, 3, 1}); }, 100, true},
      {"the overlay mesh", [](MapFrame& f) { f.overlay = OverlayGeometry{}; }, 100, true},
      {"a new sweep", [](MapFrame& f) { f.radar = RadarUpload{}; }, 100, true},
      {"the wind moves", [](MapFrame& f) { f.wind_params = WindParams{}; }, 100, true},
  };
  for (const auto& c : cases) {
    MapRenderer r;
    LayerCache& cache = r.layer_caches[0];
    cache.width = 100;
    cache.height = 80;
    cache.key = map_view_key(base, 100, 80);
    cache.drawn = true;
    MapFrame f = base;
    c.change(f);
    EXPECT_EQ(layers_need_redraw(r, f, c.width, 80), c.redraw) << c.name;
  }

  MapRenderer r;
  EXPECT_TRUE(layers_need_redraw(r, base, 100, 80)) << "never drawn";
  for (std::int32_t view : {0, 1}) {
    LayerCache& c = r.layer_caches[view];
    c.width = 100;
    c.height = 80;
    c.key = map_view_key(base, 100, 80);
    c.drawn = true;
  }
  LayerCache& cache = r.layer_caches[0];
  EXPECT_FALSE(layers_need_redraw(r, base, 100, 80));
  note_shared_content_change(r);  // another view changed a shared cache
  EXPECT_TRUE(layers_need_redraw(r, base, 100, 80));
  cache.content = r.shared_content;
  force_layer_redraw(r, 1);
  EXPECT_FALSE(layers_need_redraw(r, base, 100, 80)) << "another view forced";
  force_layer_redraw(r);
  EXPECT_TRUE(layers_need_redraw(r, base, 100, 80));
}

TEST(LayerCache, ThePictureStandsForTheViewUntilItMustGo) {
  GUSTLINE_OFFSCREEN(off, 32);
  MapFrame f = layer_cache_view();
  f.tile_uploads.push_back({TileKey{0, 2, 3, 5}, layer_cache_solid({10, 200, 30, 255})});
  const auto cached_paint = [&](const MapFrame& frame) {
    off.prepare(frame);
    return off.paint_with([&] { paint_map_view_cached(off.renderer(), frame, 0, 0, 32, 32); });
  };
  const Rgba green{10, 200, 30, 255};
  auto px = cached_paint(f);
  EXPECT_EQ(off.at(px, 16, 16), green);

  // The tile's texture goes behind the cache's back: the picture still shows it.
  MapFrame idle = layer_cache_view();
  off.renderer().tile_textures.clear();
  ASSERT_FALSE(layers_need_redraw(off.renderer(), idle, 32, 32));
  px = cached_paint(idle);
  EXPECT_EQ(off.at(px, 16, 16), green) << "an idle frame copies the picture";

  // Forced, the layers are drawn again from what the renderer holds now.
  force_layer_redraw(off.renderer());
  px = cached_paint(idle);
  EXPECT_NE(off.at(px, 16, 16), green);

  // Another view's tile upload reaches this view's picture too.
  MapFrame other = layer_cache_view();
  other.view_id = 1;
  other.tile_uploads.push_back({TileKey{0, 2, 3, 5}, layer_cache_solid({200, 20, 40, 255})});
  off.prepare(other);
  px = cached_paint(idle);
  EXPECT_EQ(off.at(px, 16, 16), (Rgba{200, 20, 40, 255}));

  // A camera half a tile to the east shows the tile on the west half only.
  MapFrame moved = idle;
  moved.camera.center_x += 0.5f / 8;
  px = cached_paint(moved);
  EXPECT_EQ(off.at(px, 4, 16), (Rgba{200, 20, 40, 255}));
  EXPECT_NE(off.at(px, 28, 16), (Rgba{200, 20, 40, 255}));
}

}  // namespace
}  // namespace gustline
