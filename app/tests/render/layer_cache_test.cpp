// A view's map layers kept as a picture of their own: when a frame asks for
// them to be drawn again, and the picture off screen standing for the view
// until it must go (a forced redraw, another camera, another view's upload).
// While a loop plays, each frame's picture is kept: a step onto a frame shown
// before draws nothing and shows what drawing it again would.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <optional>
#include <vector>

#include <epoxy/gl.h>

#include "app/render/mercator.hpp"
#include "app/render/radar_lut.hpp"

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

// The window warms its radar draws before its first frame: each look asked
// for is built and drawn, and nothing of it stays where a pane looks (its
// view, its picture, the bound framebuffer's binding and viewport).
TEST(LayerCache, WarmingTheRadarDrawsLeavesThePanesAsTheyWere) {
  GUSTLINE_OFFSCREEN(off, 32);
  MapRenderer& r = off.renderer();
  MapFrame f = layer_cache_view();
  f.tile_uploads.push_back({TileKey{0, 2, 3, 5}, layer_cache_solid({10, 200, 30, 255})});
  off.prepare(f);
  off.paint_with([&] { paint_map_view_cached(r, f, 0, 0, 32, 32); });
  const MapFrame idle = layer_cache_view();
  ASSERT_FALSE(layers_need_redraw(r, idle, 32, 32));
  const std::uint64_t drawn = r.layer_draws;

  gl::Handle target = gl::make_texture_2d(GL_SRGB8_ALPHA8, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::Handle fb = gl::make_framebuffer(target);
  glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
  glViewport(1, 2, 13, 11);
  const std::uint8_t looks[] = {0, 1, 6};
  warm_radar_draws(r, looks);

  for (const std::uint8_t look : looks) EXPECT_TRUE(r.radar_looks[look]) << "look " << unsigned{look};
  EXPECT_FALSE(r.radar_looks[2]) << "a look not asked for is left to its first sweep";
  EXPECT_EQ(r.layer_draws, drawn + std::size(looks) * kWarmRadarLayers) << "each warm layer is drawn";
  ASSERT_EQ(r.views.size(), 1u);
  EXPECT_TRUE(r.views.contains(0));
  ASSERT_EQ(r.layer_caches.size(), 1u);
  EXPECT_TRUE(r.layer_caches.contains(0));
  EXPECT_FALSE(r.views.at(0).radar) << "the pane holds no radar layer of the warm-up";
  GLint bound = 0, viewport[4] = {};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(bound, static_cast<GLint>(fb.id()));
  EXPECT_EQ((std::array{viewport[0], viewport[1], viewport[2], viewport[3]}), (std::array{1, 2, 13, 11}));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  EXPECT_FALSE(layers_need_redraw(r, idle, 32, 32)) << "the pane's picture still stands";
  const auto px = off.paint_with([&] { paint_map_view_cached(r, idle, 0, 0, 32, 32); });
  EXPECT_EQ(off.at(px, 16, 16), (Rgba{10, 200, 30, 255}));
}

// Every blit the picture's copy makes, with the scissor test as it stood.
struct SeenBlit {
  std::array<GLint, 8> rects{};
  bool scissored = false;
};
std::vector<SeenBlit> g_seen_blits;
decltype(epoxy_glBlitFramebuffer) g_real_blit = nullptr;

void spy_blit(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
              GLbitfield mask, GLenum filter) {
  g_seen_blits.push_back({{sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1}, glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE});
  g_real_blit(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
}

// A software rasteriser copies an unscissored blit between pictures as
// memory and draws a scissored one fragment by fragment: the copy of a
// clipped area is a blit of that rectangle alone, and shows what the
// scissored copy of the whole picture showed.
TEST(LayerCache, AClippedCopyIsABlitOfTheClipsRectangleNeverAScissoredOne) {
  GUSTLINE_OFFSCREEN(off, 32);
  // Half a tile east: the tile on the west half of the view, the clear colour east.
  MapFrame f = layer_cache_view();
  f.camera.center_x += 0.5f / 8;
  f.tile_uploads.push_back({TileKey{0, 2, 3, 5}, layer_cache_solid({10, 200, 30, 255})});
  off.prepare(f);
  MapFrame idle = f;
  idle.tile_uploads.clear();
  // The view 20 x 24 pixels at (6, 4) from the bottom left of the target.
  const auto copy = [&](std::optional<PixelBox> clip) {
    return off.paint_with([&] { paint_map_view_cached(off.renderer(), idle, 6, 4, 20, 24, clip); });
  };
  ASSERT_TRUE(layers_need_redraw(off.renderer(), idle, 20, 24));
  const auto whole = copy(std::nullopt);
  const auto cleared = off.paint_with([] {});
  ASSERT_FALSE(layers_need_redraw(off.renderer(), idle, 20, 24));
  ASSERT_NE(off.at(whole, 8, 16), off.at(whole, 24, 16)) << "a picture with a west and an east half";

  g_real_blit = epoxy_glBlitFramebuffer;  // resolved by the paints above
  epoxy_glBlitFramebuffer = spy_blit;
  const struct {
    const char* name;
    std::optional<PixelBox> clip;
    std::optional<std::array<GLint, 4>> copied;  // x0, y0, x1, y1 on the target
  } cases[] = {
      {"no clip", std::nullopt, {{6, 4, 26, 28}}},
      {"a clip inside the view, across both halves", PixelBox{10, 8, 12, 9}, {{10, 8, 22, 17}}},
      {"a clip over the view's south-west corner", PixelBox{0, 0, 9, 7}, {{6, 4, 9, 7}}},
      {"a clip over the whole target", PixelBox{0, 0, 32, 32}, {{6, 4, 26, 28}}},
      {"a clip beside the view", PixelBox{27, 0, 5, 32}, std::nullopt},
      {"an empty clip", PixelBox{10, 10, 0, 5}, std::nullopt},
  };
  for (const auto& c : cases) {
    g_seen_blits.clear();
    const auto px = copy(c.clip);
    ASSERT_EQ(g_seen_blits.size(), c.copied ? 1u : 0u) << c.name;
    if (c.copied) {
      const auto& [x0, y0, x1, y1] = *c.copied;
      const SeenBlit& b = g_seen_blits[0];
      EXPECT_FALSE(b.scissored) << c.name;
      EXPECT_EQ(b.rects, (std::array<GLint, 8>{x0 - 6, y0 - 4, x1 - 6, y1 - 4, x0, y0, x1, y1})) << c.name;
    }
    // Each pixel shows the picture inside the clip's part of the view and
    // what the target held elsewhere; the read-back's first row is the top.
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 0; x < 32; ++x) {
        const auto gx = static_cast<GLint>(x), gy = static_cast<GLint>(31 - y);
        const bool in = c.copied && gx >= (*c.copied)[0] && gx < (*c.copied)[2] && gy >= (*c.copied)[1] &&
                        gy < (*c.copied)[3];
        ASSERT_EQ(off.at(px, x, y), off.at(in ? whole : cleared, x, y)) << c.name << " at " << x << ", " << y;
      }
    // The scissor is left as the contract says: on with the clip's box, off without one.
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, c.clip.has_value()) << c.name;
    if (c.clip) {
      GLint box[4] = {};
      glGetIntegerv(GL_SCISSOR_BOX, box);
      EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}),
                (std::array<GLint, 4>{c.clip->x, c.clip->y, c.clip->width, c.clip->height}))
          << c.name;
    }
    glDisable(GL_SCISSOR_TEST);
  }
  epoxy_glBlitFramebuffer = g_real_blit;
  EXPECT_EQ(off.renderer().layer_draws, 1u) << "every copy came from the one picture";
}

// The warm-up before a window's first frame draws one layer of its starting
// look, the rest later: each warm draws the layers asked for, and copies a
// picture whose edges are no power of two, as a pane's are (a software
// rasteriser keeps the copy's compiled code by that too, so a picture of 4 x 4
// left the first frame's copy to compile).
TEST(LayerCache, AWarmDrawsTheLayersAskedForAndCopiesAPictureOfNoPowerOfTwo) {
  GUSTLINE_OFFSCREEN(off, 32);
  MapRenderer& r = off.renderer();
  gl::Handle target = gl::make_texture_2d(GL_SRGB8_ALPHA8, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::Handle fb = gl::make_framebuffer(target);
  // One blit first, so the spy wraps the resolved call.
  gl::Handle source = gl::make_texture_2d(GL_SRGB8_ALPHA8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::Handle source_fb = gl::make_framebuffer(source);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source_fb.id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb.id());
  glBlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
  glViewport(0, 0, 16, 16);
  g_real_blit = epoxy_glBlitFramebuffer;
  epoxy_glBlitFramebuffer = spy_blit;
  const struct {
    const char* name;
    std::vector<std::uint8_t> looks;
    int layers;
  } cases[] = {
      {"before the first frame: one layer of the starting look", {1}, 1},
      {"after the first sweep: the starting look's later layers", {1}, kWarmRadarLayers - 1},
      {"and the other look whole", {0}, kWarmRadarLayers},
  };
  for (const auto& c : cases) {
    g_seen_blits.clear();
    const std::uint64_t drawn = r.layer_draws;
    warm_radar_draws(r, c.looks, c.layers);
    EXPECT_EQ(r.layer_draws, drawn + c.looks.size() * static_cast<std::size_t>(c.layers)) << c.name;
    for (const std::uint8_t look : c.looks) EXPECT_TRUE(r.radar_looks[look]) << c.name;
    ASSERT_EQ(g_seen_blits.size(), c.looks.size() * static_cast<std::size_t>(c.layers)) << c.name;
    for (const SeenBlit& b : g_seen_blits) {
      const auto w = static_cast<unsigned>(b.rects[2] - b.rects[0]), h = static_cast<unsigned>(b.rects[3] - b.rects[1]);
      EXPECT_FALSE(std::has_single_bit(w)) << c.name << ": a picture " << w << " wide";
      EXPECT_FALSE(std::has_single_bit(h)) << c.name << ": a picture " << h << " high";
    }
  }
  epoxy_glBlitFramebuffer = g_real_blit;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_TRUE(r.views.empty() && r.layer_caches.empty()) << "nothing of the warm-up stays";
}

// A sweep of 36 rows by 40 gates around a site under the tile, its codes
// shifted by `frame` so every frame of a loop draws other pixels.
RadarUpload layer_cache_sweep(int frame) {
  RadarUpload up;
  up.rows = 36;
  up.gates = 40;
  for (std::uint32_t i = 0; i < up.rows * up.gates; ++i)
    up.codes.push_back(static_cast<std::uint8_t>(2 + (i / up.gates * 7 + i % up.gates + frame * 40) % 250));
  for (int i = 2; i < 256; ++i) {
    std::uint8_t* e = &up.lut[i * 4];
    e[0] = static_cast<std::uint8_t>(i);
    e[1] = static_cast<std::uint8_t>(255 - i);
    e[2] = static_cast<std::uint8_t>(i * 37 % 256);
    e[3] = 200;
  }
  Radar& r = up.radar;
  r.radar_lat = 41.6f;
  r.radar_lon = -88.1f;
  r.first_gate_km = 1;
  r.gate_interval_km = 2;
  r.az_bins = 36;
  r.gate_count = 40;
  up.quad = radar_map_quad(1, 2, 40, 41.6, -88.1);
  up.picture_key = radar_picture_key(up);
  return up;
}

// The view over that site, 200 km across.
MapFrame layer_cache_loop_view() {
  MapFrame f;
  const float x = static_cast<float>(mercator_x(-88.1)), y = static_cast<float>(mercator_y(41.6));
  const float s = static_cast<float>(2.0 / (200 / 40030.1736));
  f.camera = {x, y, s, -s};
  f.draw_radar = true;
  return f;
}

TEST(LayerCache, ALoopStepOntoAFrameShownBeforeDrawsNothingAndShowsWhatARedrawShows) {
  GUSTLINE_OFFSCREEN(off, 48);
  MapRenderer& r = off.renderer();
  constexpr int kFrames = 3;
  const auto step = [&](int frame, std::uint8_t pictures) {
    MapFrame f = layer_cache_loop_view();
    f.radar = layer_cache_sweep(frame);
    f.radar_pictures = pictures;
    off.prepare(f);
    return off.paint_with([&] { paint_map_view_cached(r, f, 0, 0, 48, 48); });
  };
  // What each frame shows when everything is drawn for it.
  std::vector<std::vector<std::uint8_t>> drawn;
  for (int i = 0; i < kFrames; ++i) {
    force_layer_redraw(r);
    drawn.push_back(step(i, 1));
  }
  ASSERT_NE(drawn[0], drawn[1]) << "the frames show other pixels";
  ASSERT_NE(drawn[1], drawn[2]);
  force_layer_redraw(r);

  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kFrames; ++i) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", frame " << i);
      const std::uint64_t draws = r.layer_draws;
      MapFrame f = layer_cache_loop_view();
      f.radar = layer_cache_sweep(i);
      f.radar_pictures = kFrames;
      EXPECT_EQ(layers_need_redraw(r, f, 48, 48), round == 0);
      EXPECT_TRUE(layer_picture_changes(r, f, 48, 48)) << "every step shows another picture";
      EXPECT_EQ(step(i, kFrames), drawn[i]);
      EXPECT_EQ(r.layer_draws - draws, round == 0 ? 1u : 0u);
      EXPECT_LE(r.layer_caches[0].held.size(), std::size_t{kFrames - 1});
    }
  }

  // The frame's own radar layer again (a build key forgotten): the same picture.
  {
    MapFrame f = layer_cache_loop_view();
    f.radar = layer_cache_sweep(2);
    f.radar_pictures = kFrames;
    EXPECT_FALSE(layer_picture_changes(r, f, 48, 48));
  }

  // The view moves: the loop's other pictures can show it no more and go.
  {
    const std::uint64_t draws = r.layer_draws;
    MapFrame f = layer_cache_loop_view();
    f.camera.center_x += 1e-5f;
    f.radar_pictures = kFrames;
    off.prepare(f);
    off.paint_with([&] { paint_map_view_cached(r, f, 0, 0, 48, 48); });
    EXPECT_EQ(r.layer_draws - draws, 1u);
    EXPECT_TRUE(r.layer_caches[0].held.empty());
  }

  // The loop stops: only the picture shown stays.
  for (int i = 0; i < kFrames; ++i) step(i, kFrames);
  ASSERT_EQ(r.layer_caches[0].held.size(), std::size_t{kFrames - 1});
  step(0, 1);
  EXPECT_TRUE(r.layer_caches[0].held.empty());

  // A longer loop than a view keeps pictures of: at most that many, and the
  // frames still show what a redraw shows.
  for (int i = 0; i < kMostViewPictures + 4; ++i) {
    const auto px = step(i, 255);
    EXPECT_LE(r.layer_caches[0].held.size() + 1, std::size_t{kMostViewPictures});
    if (i < kFrames) {
      EXPECT_EQ(px, drawn[i]) << "frame " << i;
    }
  }

  // An upload whose picture is not known is always drawn.
  MapFrame unknown = layer_cache_loop_view();
  unknown.radar = layer_cache_sweep(0);
  unknown.radar->picture_key = 0;
  unknown.radar_pictures = kFrames;
  EXPECT_TRUE(layers_need_redraw(r, unknown, 48, 48));
}

// The loop's sweep at a row a degree, with echoes in rows [r0, r1) and
// gates [g0, g1) only (a sweep of fewer rows is one quad over its range).
RadarUpload layer_cache_patch(std::uint32_t r0, std::uint32_t r1, std::uint32_t g0, std::uint32_t g1) {
  RadarUpload up = layer_cache_sweep(0);
  up.rows = 360;
  up.radar.az_bins = 360;
  up.codes.assign(std::size_t{up.rows} * up.gates, 120);
  for (std::uint32_t row = 0; row < up.rows; ++row)
    for (std::uint32_t gate = 0; gate < up.gates; ++gate)
      if (row < r0 || row >= r1 || gate < g0 || gate >= g1) up.codes[row * up.gates + gate] = 0;
  up.picture_key = radar_picture_key(up);
  return up;
}

// A step onto a held picture changes the screen only within both radar
// layers' box: the window paints that again, not the view. Anything else
// than another held radar picture changes the whole view.
TEST(LayerCache, AStepOntoAHeldPictureChangesOnlyWhereEitherRadarLayerColours) {
  constexpr std::uint32_t kEdge = 48;
  GUSTLINE_OFFSCREEN(off, kEdge);
  MapRenderer& r = off.renderer();
  // Two frames with echoes in two small patches: north-east and south of the site.
  const RadarUpload north = layer_cache_patch(10, 50, 4, 10), south = layer_cache_patch(170, 210, 4, 10);
  const auto frame_of = [&](const RadarUpload& up) {
    MapFrame f = layer_cache_loop_view();
    f.radar = up;
    f.radar_pictures = 2;
    return f;
  };
  const auto step = [&](const MapFrame& f) {
    off.prepare(f);
    return off.paint_with([&] { paint_map_view_cached(r, f, 0, 0, kEdge, kEdge); });
  };
  const PixelBox whole{0, 0, int(kEdge), int(kEdge)};
  EXPECT_EQ(layer_picture_change(r, frame_of(north), kEdge, kEdge), whole) << "never drawn";
  EXPECT_EQ(layer_picture_serial(r, frame_of(north), kEdge, kEdge), 0u);
  step(frame_of(north));
  step(frame_of(south));
  const auto on_north = step(frame_of(north));
  const std::uint64_t north_serial = layer_picture_serial(r, frame_of(north), kEdge, kEdge);
  const std::uint64_t south_serial = layer_picture_serial(r, frame_of(south), kEdge, kEdge);
  EXPECT_NE(north_serial, 0u);
  EXPECT_NE(south_serial, 0u);
  EXPECT_NE(north_serial, south_serial);
  EXPECT_EQ(layer_picture_change(r, frame_of(north), kEdge, kEdge), std::nullopt) << "the picture shown";

  const auto change = layer_picture_change(r, frame_of(south), kEdge, kEdge);
  ASSERT_TRUE(change);
  EXPECT_GT(change->width * change->height, 0);
  EXPECT_LT(change->width * change->height, int(kEdge * kEdge) / 2) << "the step changes the whole view";
  const std::uint64_t draws = r.layer_draws;
  const auto on_south = step(frame_of(south));
  EXPECT_EQ(r.layer_draws, draws) << "the held picture was drawn again";
  std::size_t differ = 0;
  for (std::uint32_t top = 0; top < kEdge; ++top)
    for (std::uint32_t x = 0; x < kEdge; ++x) {
      if (off.at(on_north, x, top) == off.at(on_south, x, top)) continue;
      ++differ;
      const int y = int(kEdge - 1 - top);  // from the bottom, as the box is
      EXPECT_TRUE(int(x) >= change->x && int(x) < change->x + change->width && y >= change->y &&
                  y < change->y + change->height)
          << "pixel " << x << ", " << y << " changed outside the box";
    }
  EXPECT_GT(differ, 0u) << "the frames show the same pixels";

  // Made the one shown without a paint (the window showed it from its own
  // kept picture): nothing drawn, and stepping back changes the same box.
  show_layer_picture(r, frame_of(north), kEdge, kEdge);
  EXPECT_EQ(r.layer_draws, draws);
  EXPECT_EQ(layer_picture_change(r, frame_of(north), kEdge, kEdge), std::nullopt);
  EXPECT_EQ(layer_picture_change(r, frame_of(south), kEdge, kEdge), change);

  const struct {
    const char* name;
    void (*change)(MapFrame&);
  } anew[] = {
      {"the view moved", [](MapFrame& f) { f.camera.center_x += 1e-5f; }},
      {"a tile arrived", [](MapFrame& f) { f.tile_uploads.push_back({TileKey{0, 1, 3, 1}, {}}); }},
      {"a sweep no picture holds", [](MapFrame& f) { f.radar = layer_cache_patch(90, 120, 4, 10); }},
      {"the wind moves", [](MapFrame& f) { f.wind_params = WindParams{}; }},
  };
  for (const auto& c : anew) {
    MapFrame f = frame_of(south);
    c.change(f);
    EXPECT_EQ(layer_picture_change(r, f, kEdge, kEdge), whole) << c.name;
    EXPECT_EQ(layer_picture_serial(r, f, kEdge, kEdge), 0u) << c.name;
  }
}

TEST(LayerCache, APicturesKeyFollowsEverythingTheRadarLayerDrawsFrom) {
  const RadarUpload base = layer_cache_sweep(0);
  const struct {
    const char* name;
    void (*change)(RadarUpload&);
  } cases[] = {
      {"a code", [](RadarUpload& u) { u.codes[700] ^= 1; }},
      {"the last code", [](RadarUpload& u) { u.codes.back() ^= 1; }},
      {"a colour", [](RadarUpload& u) { u.lut[4 * 9 + 1] ^= 1; }},
      {"a tint row", [](RadarUpload& u) { u.lut[2048 + 4 * 9] ^= 1; }},
      {"the class grid", [](RadarUpload& u) { u.precip_flags = {1}; }},
      {"smoothing", [](RadarUpload& u) { u.radar.smoothing = 1; }},
      {"the storm motion", [](RadarUpload& u) { u.radar.motion_e = 0.5f; }},
      {"the place", [](RadarUpload& u) { u.quad[0] += 1e-6f; }},
      {"rows for gates", [](RadarUpload& u) { std::swap(u.rows, u.gates); }},
  };
  for (const auto& c : cases) {
    RadarUpload u = base;
    c.change(u);
    EXPECT_NE(radar_picture_key(u), base.picture_key) << c.name;
  }
  EXPECT_EQ(radar_picture_key(base), base.picture_key);
  EXPECT_NE(radar_picture_key(RadarUpload{}), 0u);
}

}  // namespace
}  // namespace gustline
