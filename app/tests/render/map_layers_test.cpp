// Tiles with their fallbacks, gridded fields, overlays and the stacking order,
// rendered off screen and checked against the fragment maths and hand-worked colours.

#include <gtest/gtest.h>

#include "app/render/grid_draw_order.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/render/fragment_reference.hpp"
#include "app/tests/render/gl_fixture.hpp"

namespace gustline {
namespace {

using test::Rgba;

// Row by row, four bytes a pixel. With every texel alike, filtering between texels returns the
// same colour, so tests using this image can compare pixels exactly and at any place inside the
// tile.
RgbaImage solid_image(Rgba c, std::uint32_t w = 4, std::uint32_t h = 4) {
  RgbaImage img;
  img.width = w;
  img.height = h;
  for (std::uint32_t i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), c.begin(), c.end());
  return img;
}

// 4 x 4 texels, each its own colour: (40 + 50x, 30 + 60y, 200, 255).
RgbaImage grid_image() {
  RgbaImage img;
  img.width = img.height = 4;
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) {
      // The largest values, 40 + 150 = 190 and 30 + 180 = 210, still fit a byte. Red gives the
      // column and green the row, so a wrong texel or a flipped image shows up in the colour read
      // back.
      const Rgba c{static_cast<std::uint8_t>(40 + 50 * x), static_cast<std::uint8_t>(30 + 60 * y), 200, 255};
      img.pixels.insert(img.pixels.end(), c.begin(), c.end());
    }
  return img;
}

// The world rectangle of tile (z, x, y).
TileQuad tile_rect(std::uint8_t z, std::uint32_t x, std::uint32_t y) {
  // A zoom level has 2^z tiles a side and the world is 1 wide: tile (3, 2, 5) gives n = 8 and the
  // rectangle 0.25..0.375 by 0.625..0.75. Dividing by a power of two adds no rounding, so
  // neighbouring tiles share exact edges.
  const float n = static_cast<float>(1u << z);
  return {x / n, y / n, (x + 1) / n, (y + 1) / n, z, x, y};
}

// A camera whose image shows exactly the world rectangle of a tile.
Camera camera_on(const TileQuad& t) {
  const float w = t.max_x - t.min_x, h = t.max_y - t.min_y;
  // Clip space is 2 wide, hence 2 / w; the y scale is negative because world y grows southwards
  // and clip y upwards. Tile (3, 2, 5) is 1/8 wide, so its camera is centred on (0.3125, 0.6875)
  // with scales 16 and -16.
  return {(t.min_x + t.max_x) / 2, (t.min_y + t.max_y) / 2, 2 / w, -2 / h};
}

TileUpload tile_upload(std::uint8_t z, std::uint32_t x, std::uint32_t y, RgbaImage img) {
  // TileKey takes x before z, unlike this function's own parameters: tile_upload(2, 1, 0, ...)
  // makes the key {0, 1, 2, 0}. Swapping the two would still compile and store the image under
  // another tile.
  return {TileKey{0, x, z, y}, std::move(img)};
}

TEST(TileLayer, OwnTileFillsItsRectangle) {
  // 36 pixels over 4 texels are 9 pixels a texel. The odd number puts each texel's centre on a
  // pixel's centre: texel 1 covers pixels 9 to 17, with pixel 13 in the middle.
  GUSTLINE_OFFSCREEN(off, 36);
  MapFrame f;
  f.tile_uploads.push_back(tile_upload(3, 2, 5, solid_image({10, 200, 30, 255})));
  f.visible_tiles = {tile_rect(3, 2, 5)};
  f.camera = camera_on(f.visible_tiles[0]);
  const auto px = off.render(f);
  EXPECT_EQ(off.at(px, 0, 0), (Rgba{10, 200, 30, 255}));
  EXPECT_EQ(off.at(px, 35, 35), (Rgba{10, 200, 30, 255}));
  // Texel (1, 2) of a 4 x 4 tile over 36 pixels has its centre at pixel (13, 22)'s
  // centre, where linear filtering gives its colour unchanged.
  f.tile_uploads = {tile_upload(3, 2, 5, grid_image())};
  // The second upload has the key of the first and must replace the texture held under it; if the
  // old one stayed, the pixel read below would still be the flat green.
  const auto px2 = off.render(f);
  EXPECT_LE(test::max_channel_diff(off.at(px2, 13, 22), Rgba{90, 150, 200, 255}), 1);
}

TEST(TileLayer, MissingTileUsesItsLoadedChildren) {
  GUSTLINE_OFFSCREEN(off, 32);
  MapFrame f;
  // Zoom 10 tile (300, 400) is missing; only its children (601, 800) and (601, 801) are loaded.
  f.tile_uploads.push_back(tile_upload(11, 601, 800, solid_image({250, 0, 0, 255})));
  // The children of tile (x, y) are 2x and 2x + 1 by 2y and 2y + 1. Here 601 = 2 * 300 + 1 is the
  // east column, and 800 and 801 are its north and south rows.
  f.tile_uploads.push_back(tile_upload(11, 601, 801, solid_image({0, 0, 250, 255})));
  f.visible_tiles = {tile_rect(10, 300, 400)};
  f.camera = camera_on(f.visible_tiles[0]);
  const auto px = off.render(f);
  ASSERT_EQ(off.renderer().views.at(0).tile_draws.size(), 2u);  // two quads
  EXPECT_EQ(off.at(px, 24, 8), (Rgba{250, 0, 0, 255}));         // north-east quarter
  EXPECT_EQ(off.at(px, 24, 24), (Rgba{0, 0, 250, 255}));        // south-east quarter
  EXPECT_EQ(off.at(px, 8, 8), test::kBackground);               // west half: nothing loaded
  EXPECT_EQ(off.at(px, 8, 24), test::kBackground);
}

TEST(TileLayer, MissingTileFallsBackToThePartOfAnAncestor) {
  // An odd edge gives the image a middle pixel: the centre of pixel 16 is at 16.5 of 33. That is u
  // 0.875, v 0.375 of the zoom-0 tile, exactly the centre of texel (3, 1), so no neighbour is
  // filtered in.
  GUSTLINE_OFFSCREEN(off, 33);
  MapFrame f;
  // Only the zoom-0 tile is loaded; zoom-2 tile (3, 1) draws u 0.75..1, v 0.25..0.5 of it,
  // which is texel (3, 1) of the 4 x 4 image: (190, 90, 200).
  f.tile_uploads.push_back(tile_upload(0, 0, 0, grid_image()));
  f.visible_tiles = {tile_rect(2, 3, 1)};
  f.camera = camera_on(f.visible_tiles[0]);
  const auto px = off.render(f);
  ASSERT_EQ(off.renderer().views.at(0).tile_draws.size(), 1u);
  // The draw is recorded under the key of the texture it reads, the ancestor's, and not under that
  // of the tile in view.
  EXPECT_EQ(off.renderer().views.at(0).tile_draws[0], (TileKey{0, 0, 0, 0}));
  // Pixel (16, 16) is the centre of the image and so of texel (3, 1).
  EXPECT_LE(test::max_channel_diff(off.at(px, 16, 16), Rgba{190, 90, 200, 255}), 1);
}

TEST(TileLayer, AncestorsAreSoughtAtMostThreeLevelsUpAndNeverBelowZoomZero) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame f;
  f.tile_uploads.push_back(tile_upload(1, 0, 0, solid_image({1, 2, 3, 255})));
  // Each level up halves x and y: (3, 2) at zoom 5 becomes (1, 1), (0, 1), (0, 0) and, only at the
  // fourth step, (0, 0) at zoom 1, where the one loaded tile is.
  f.visible_tiles = {tile_rect(5, 3, 2)};  // its zoom-1 ancestor is four levels up
  f.camera = camera_on(f.visible_tiles[0]);
  off.prepare(f);
  EXPECT_TRUE(off.renderer().views.at(0).tile_draws.empty());
  MapFrame g;
  // This frame uploads nothing: the zoom-1 tile is still held from the first preparation, so the
  // only thing that differs is the distance to it, 4 - 1 = 3 levels.
  g.visible_tiles = {tile_rect(4, 3, 2)};  // three levels up: drawn
  off.prepare(g);
  EXPECT_EQ(off.renderer().views.at(0).tile_draws.size(), 1u);
}

TEST(TileLayer, QuadsStopAtTheBufferCapacity) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame f;
  for (std::uint32_t i = 0; i < 600; ++i) {
    // Zoom 10 has 1024 columns, so all 600 tiles are real and distinct. Each has its own texture,
    // so none falls back to another and each would need a quad; 1 x 1 images keep the uploads
    // small.
    f.tile_uploads.push_back(tile_upload(10, i, 7, solid_image({9, 9, 9, 255}, 1, 1)));
    f.visible_tiles.push_back(tile_rect(10, i, 7));
  }
  off.prepare(f);
  const auto& draws = off.renderer().views.at(0).tile_draws;
  ASSERT_EQ(draws.size(), 512u);
  // Quads are taken in the order of visible_tiles, so it is the tail that is dropped: tiles 0 to
  // 511 are drawn and 512 to 599 are not.
  EXPECT_EQ(draws.back().x, 511u);
}

TEST(TileLayer, EvictedTileLeavesAHoleUntilTheNextPreparation) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame f;
  f.tile_uploads.push_back(tile_upload(0, 0, 0, solid_image({5, 6, 7, 255})));
  f.tile_uploads.push_back(tile_upload(1, 1, 1, solid_image({200, 200, 0, 255})));
  f.visible_tiles = {tile_rect(1, 1, 1)};
  f.camera = camera_on(f.visible_tiles[0]);
  off.prepare(f);
  // Preparation stores only keys, and the paint looks the textures up. A key whose texture has
  // gone must be skipped there; the fallback to an ancestor is chosen in preparation and so not
  // until the next one.
  off.renderer().tile_textures.erase(TileKey{0, 1, 1, 1});  // gone between preparation and paint
  auto px = off.paint();
  EXPECT_EQ(off.at(px, 8, 8), test::kBackground);
  MapFrame next;
  next.visible_tiles = f.visible_tiles;
  next.camera = f.camera;
  off.prepare(next);
  px = off.paint();
  EXPECT_EQ(off.at(px, 8, 8), (Rgba{5, 6, 7, 255}));  // the parent now
}

TEST(TileLayer, ClearingWithUploadsKeepsOnlyTheNewTilesLessEvictions) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame a;
  a.tile_uploads.push_back(tile_upload(2, 0, 0, solid_image({1, 1, 1, 255})));
  off.prepare(a);
  MapFrame b;
  b.clear_tiles = true;
  b.tile_uploads.push_back(tile_upload(2, 1, 0, solid_image({2, 2, 2, 255})));
  b.tile_uploads.push_back(tile_upload(2, 2, 0, solid_image({3, 3, 3, 255})));
  // The order within one preparation is clear, upload, evict. Were evictions done first, the tile
  // (2, 2, 0) uploaded in this same frame would stay and the cache would hold two; were the
  // clearing done last, it would hold none.
  b.tile_evictions.push_back(TileKey{0, 2, 2, 0});
  off.prepare(b);
  const auto& cache = off.renderer().tile_textures;
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.contains(TileKey{0, 1, 2, 0}));
}

TEST(TileLayer, VectorTilesLieUnderRasterTilesUnlessAskedOver) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame f;
  const TileQuad t = tile_rect(4, 5, 6);
  f.tile_uploads.push_back(tile_upload(4, 5, 6, solid_image({0, 90, 0, 255})));
  f.visible_tiles = {t};
  f.camera = camera_on(t);
  VectorTileUpload v;
  // This key is in the order z, x, y, unlike TileKey.
  v.key = {4, 5, 6};
  // Vertices are in world coordinates. The three corners, north-west, north-east and south-east,
  // cover the half of the tile above its falling diagonal: pixel (14, 1) lies inside and (1, 14)
  // outside.
  v.vertices = {{{t.min_x, t.min_y}, {1, 1, 1, 1}},
                {{t.max_x, t.min_y}, {1, 1, 1, 1}},
                {{t.max_x, t.max_y}, {1, 1, 1, 1}}};
  v.indices = {0, 1, 2};
  f.vector_uploads.push_back(v);
  f.vector_draw_list = {v.key};
  auto px = off.render(f);
  EXPECT_EQ(off.at(px, 14, 1), (Rgba{0, 90, 0, 255}));  // the satellite image hides the road
  f.vector_above_tiles = true;
  px = off.render(f);
  EXPECT_EQ(off.at(px, 14, 1), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(off.at(px, 1, 14), (Rgba{0, 90, 0, 255}));  // outside the triangle
}

// A 4 x 2 field over 10° W..10° E, 5° S..5° N.
GridUpload field_upload(GridOverlayKind kind, std::uint8_t base) {
  GridUpload g;
  g.kind = kind;
  g.nx = 4;
  g.ny = 2;
  // Codes run row by row from the north-west cell: base to base + 3 are the north row and base + 4
  // to base + 7 the south row. The tests read the code back from the red byte of the colour.
  for (std::uint8_t i = 0; i < 8; ++i) g.codes.push_back(static_cast<std::uint8_t>(base + i));
  for (int i = 2; i < 256; ++i) {
    g.lut[4 * i] = static_cast<std::uint8_t>(i);
    g.lut[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
    g.lut[4 * i + 2] = 60;
    g.lut[4 * i + 3] = 255;
  }
  g.mrms.lon_west = -10;
  g.mrms.lon_east = 10;
  g.mrms.lat_north = 5;
  g.mrms.lat_south = -5;
  g.mrms.nx = 4;
  g.mrms.ny = 2;
  // The same bounds twice: degrees above, for finding the cell, and here west, north, east, south
  // in Mercator world units, for placing the quad. North comes before south as the smaller y. The
  // two must agree, or cells are drawn off their place.
  g.quad = {static_cast<float>(mercator_x(-10)), static_cast<float>(mercator_y(5)),
            static_cast<float>(mercator_x(10)), static_cast<float>(mercator_y(-5))};
  return g;
}

// 24° of longitude across the image, centred on (0, 0).
Camera equator_camera() {
  // The world's width of 1 is 360°, so 24° is 1/15 of it and the scale is 2 * 15 = 30. On a
  // 96-pixel target that makes 0.25° a pixel.
  const float s = 2.0f / (24.0f / 360.0f);
  return {0.5f, 0.5f, s, -s};
}

TEST(GridLayer, MatchesTheFragmentMaths) {
  GUSTLINE_OFFSCREEN(off, 96);
  MapFrame f;
  f.grid_uploads.push_back(field_upload(GridOverlayKind::Mrms, 40));
  // Index 5 is row 1 * 4 columns + column 1.
  f.grid_uploads[0].codes[5] = 0;  // a cell without data
  f.grid_opacities = {{GridOverlayKind::Mrms, 1.0f}};
  f.camera = equator_camera();
  const GridUpload up = f.grid_uploads[0];
  const auto px = off.render(f);
  std::size_t stable = 0, wrong = 0, drawn = 0;
  auto ref_at = [&](double x, double y) {
    const auto w = test::image_to_world(f.camera, 96, x, y);
    const auto c = test::grid_reference(up.mrms, up.codes, up.lut, float(w[0]), float(w[1]));
    return c ? test::blend_over(*c, test::kBackground) : test::kBackground;
  };
  for (std::uint32_t y = 0; y < 96; ++y)
    for (std::uint32_t x = 0; x < 96; ++x) {
      const Rgba c = ref_at(x + 0.5, y + 0.5);
      // Where the reference differs between two points of one pixel, a cell's edge or the grid's
      // runs through it, and float rounding on the GPU may pick either side. Such pixels are left
      // out rather than allowed a wrong colour.
      if (ref_at(x + 0.3, y + 0.3) != c || ref_at(x + 0.7, y + 0.7) != c) continue;
      ++stable;
      drawn += c != test::kBackground;
      wrong += test::max_channel_diff(off.at(px, x, y), c) > 1;
    }
  // These two bounds keep the test from passing on nothing: few pixels may be skipped, and enough
  // must show the field. The grid covers about 80 x 40 pixels less an empty cell of 20 x 20, some
  // 2800, against the 2304 asked for.
  EXPECT_GT(stable, 96u * 96u * 9 / 10);
  EXPECT_GT(drawn, 96u * 96u / 4);
  EXPECT_EQ(wrong, 0u);
  // By hand, at 0.25° a pixel: pixel (24, 60) is centred at 5.875° W, about 3.125° S:
  // fu = 4.125 / 20 = 0.21 -> column 0, fv = 8.125 / 10 = 0.81 -> row 1: code 40 + 4 = 44,
  // entry (44, 211, 60).
  EXPECT_EQ(off.at(px, 24, 60), (Rgba{44, 211, 60, 255}));
  // The cell without data (column 1, row 1) shows the background.
  EXPECT_EQ(off.at(px, 40, 60), test::kBackground);
  // 11° E lies east of the grid.
  EXPECT_EQ(off.at(px, 92, 40), test::kBackground);
}

TEST(GridLayer, OpacityScalesAlphaAndZeroLeavesTheTarget) {
  GUSTLINE_OFFSCREEN(off, 96);
  MapFrame f;
  f.grid_uploads.push_back(field_upload(GridOverlayKind::Cape, 40));
  f.grid_opacities = {{GridOverlayKind::Cape, 0.0f}};
  f.camera = equator_camera();
  auto px = off.render(f);
  EXPECT_EQ(off.at(px, 24, 60), test::kBackground);
  // Opacity 0.5: (44, 211, 60) over (63, 63, 80) in linear light:
  // R 0.0252 x 0.5 + 0.0497 x 0.5 = 0.0375 -> 54; G 0.6515 x 0.5 + 0.0497 x 0.5 = 0.3506 -> 160;
  // B 0.0452 x 0.5 + 0.0802 x 0.5 = 0.0627 -> 71.
  MapFrame g;
  // The field is not uploaded again. The layer kept from the first frame is drawn at the new
  // opacity, which shows that opacity 0 only hid it.
  g.grid_opacities = {{GridOverlayKind::Cape, 0.5f}};
  g.camera = f.camera;
  px = off.render(g);
  const Rgba got = off.at(px, 24, 60);
  EXPECT_LE(test::max_channel_diff(got, Rgba{54, 160, 71, 255}), 1)
      << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << "," << int(got[3]);
}

TEST(GridLayer, KindsWithoutALayerAreLeftOutUntilUploaded) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame f;
  f.grid_opacities = {{GridOverlayKind::Vil, 1.0f}};
  off.prepare(f);
  EXPECT_TRUE(off.renderer().views.at(0).grid_draws.empty());
  f.grid_uploads.push_back(field_upload(GridOverlayKind::Vil, 10));
  // The same frame, now with the field, draws it at once: uploads must be taken in before the list
  // of draws is built, or the layer would be missing for one frame.
  off.prepare(f);
  EXPECT_EQ(off.renderer().views.at(0).grid_draws, std::vector{GridOverlayKind::Vil});
}

TEST(StackingOrder, GridDrawOrderHoldsEveryKindOnceInItsStage) {
  std::vector<bool> seen(kGridOverlayKindCount, false);
  for (const auto k : GRID_DRAW_ORDER) {
    ASSERT_FALSE(seen[static_cast<std::size_t>(k)]);
    seen[static_cast<std::size_t>(k)] = true;
  }
  EXPECT_EQ(grid_draw_position(GridOverlayKind::Mrms), 7u);
  // One place after Mrms, and later places are painted over earlier ones; MosaicIsDrawnOverMrms
  // checks the same by colour.
  EXPECT_EQ(grid_draw_position(GridOverlayKind::Mosaic), 8u);
  EXPECT_EQ(grid_draw_position(GridOverlayKind::GlobalMslp), 1u);
  EXPECT_EQ(grid_draw_position(GridOverlayKind::GlmFed), 37u);
  EXPECT_EQ(grid_stage(GridOverlayKind::ThunderProb), GridStage::under);
  EXPECT_EQ(grid_stage(GridOverlayKind::SnowBands), GridStage::over);
  EXPECT_EQ(grid_stage(GridOverlayKind::Hrrr), GridStage::under);
  EXPECT_EQ(grid_stage(GridOverlayKind::Rotation), GridStage::over);
  EXPECT_EQ(display_grid_overlay_kind(GridOverlayKind::GlmFed), "GlmFed");
  EXPECT_EQ(display_grid_overlay_kind(static_cast<GridOverlayKind>(36)), "ModelDiff");
}

// One colour over the whole field, at the given alpha.
GridUpload flat_field(GridOverlayKind kind, Rgba c) {
  GridUpload g = field_upload(kind, 0);
  // Every cell is given code 2, whose four bytes start at 2 * 4 = 8 in the table. The line below
  // overwrites that entry, alpha included, so the whole field shows one colour.
  std::fill(g.codes.begin(), g.codes.end(), 2);
  std::copy(c.begin(), c.end(), g.lut.begin() + 8);
  return g;
}

RadarUpload flat_radar(Rgba c) {
  RadarUpload r;
  r.rows = 4;
  r.gates = 10;
  // 4 rows * 10 gates = 40 codes, all pointing at the table entry at byte 8. The counts in `radar`
  // below repeat rows and gates and must change along with them.
  r.codes.assign(40, 2);
  std::copy(c.begin(), c.end(), r.lut.begin() + 8);
  r.radar.gate_count = 10;
  r.radar.az_bins = 4;
  r.radar.first_gate_km = 0;
  r.radar.gate_interval_km = 200;
  r.quad = {static_cast<float>(mercator_x(-10)), static_cast<float>(mercator_y(5)),
            static_cast<float>(mercator_x(10)), static_cast<float>(mercator_y(-5))};
  return r;
}

test::Linear linear_of(Rgba c) {
  return test::decode_entry(c.data());
}

TEST(StackingOrder, UnderGridsThenRadarThenOverGridsThenOverlay) {
  GUSTLINE_OFFSCREEN(off, 32);
  // All three are half transparent, so each layer leaves a trace in the final colour and swapping
  // any two would change it; opaque colours would show only the top one.
  const Rgba hrrr{200, 0, 0, 128}, radar{0, 200, 0, 128}, rotation{0, 0, 200, 128};
  MapFrame f;
  f.grid_uploads = {flat_field(GridOverlayKind::Hrrr, hrrr), flat_field(GridOverlayKind::Rotation, rotation)};
  f.grid_opacities = {{GridOverlayKind::Rotation, 1.0f}, {GridOverlayKind::Hrrr, 1.0f}};  // listed over first
  f.radar = flat_radar(radar);
  f.draw_radar = true;
  const float o[4] = {250 / 255.0f, 250 / 255.0f, 0, 100 / 255.0f};
  OverlayGeometry g;
  // The square spans 0.45..0.55 of the world, while the camera shows 1/15 of it, about
  // 0.467..0.533, so the overlay covers the whole image and the pixel checked is well inside.
  for (const auto& [x, y] : {std::pair{0.45f, 0.45f}, {0.55f, 0.45f}, {0.55f, 0.55f}, {0.45f, 0.55f}})
    g.vertices.push_back({{x, y}, {o[0], o[1], o[2], o[3]}});
  g.indices = {0, 1, 2, 0, 2, 3};
  f.overlay = g;
  f.draw_overlay = true;
  f.camera = equator_camera();
  const auto px = off.render(f);
  // The overlay's colour is linear already; the layers' bytes are sRGB.
  Rgba want = test::blend_over(linear_of(hrrr), test::kBackground);
  // Each step blends over the result of the one before, so the order of these statements is the
  // stacking order under test. Results are rounded to bytes after every layer, which is why the
  // comparison allows a difference of 2.
  want = test::blend_over(linear_of(radar), want);
  want = test::blend_over(linear_of(rotation), want);
  want = test::blend_over({o[0], o[1], o[2], o[3]}, want);
  EXPECT_LE(test::max_channel_diff(off.at(px, 16, 16), want), 2);
}

TEST(StackingOrder, MosaicIsDrawnOverMrms) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame f;
  // Mosaic comes first both here and in the opacities, so drawing in either list's order would
  // leave the red Mrms on top. Blue shows that the fixed draw order decides.
  f.grid_uploads = {flat_field(GridOverlayKind::Mosaic, {0, 0, 255, 255}),
                    flat_field(GridOverlayKind::Mrms, {255, 0, 0, 255})};
  f.grid_opacities = {{GridOverlayKind::Mosaic, 1.0f}, {GridOverlayKind::Mrms, 1.0f}};
  f.camera = equator_camera();
  const auto px = off.render(f);
  EXPECT_EQ(off.at(px, 8, 8), (Rgba{0, 0, 255, 255}));
}

TEST(OverlayLayer, HalfTransparentRedOverTheBackground) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame f;
  OverlayGeometry g;
  g.vertices = {{{0, 0}, {1, 0, 0, 0.5f}}, {{1, 0}, {1, 0, 0, 0.5f}}, {{1, 1}, {1, 0, 0, 0.5f}}};
  g.indices = {0, 1, 2};
  f.overlay = g;
  f.draw_overlay = true;
  f.camera = {0.5f, 0.5f, 2, -2};  // the whole world
  auto px = off.render(f);
  // Linear (1, 0, 0) at alpha 0.5 over (63, 63, 80): R 0.5 + 0.0497 x 0.5 = 0.525 -> 192,
  // G 0.0248 -> 44, B 0.0401 -> 56.
  EXPECT_LE(test::max_channel_diff(off.at(px, 14, 1), Rgba{192, 44, 56, 255}), 1);
  EXPECT_EQ(off.at(px, 1, 14), test::kBackground);  // the lower-left half is outside

  // Absent overlay keeps the mesh; present without indices removes it.
  MapFrame keep;
  keep.draw_overlay = true;
  keep.camera = f.camera;
  px = off.render(keep);
  EXPECT_LE(test::max_channel_diff(off.at(px, 14, 1), Rgba{192, 44, 56, 255}), 1);
  keep.overlay = OverlayGeometry{g.vertices, {}};
  px = off.render(keep);
  EXPECT_FALSE(off.renderer().overlay_mesh.has_value());
  // The frame still asks for the overlay; the view's flag turns false because there is no mesh
  // left to draw.
  EXPECT_FALSE(off.renderer().views.at(0).draw_overlay);
  EXPECT_EQ(off.at(px, 14, 1), test::kBackground);
}

}  // namespace
}  // namespace gustline
