// Finished gridded fields into the record's overlay map: codes, colour tables
// and placement of the reflectivity-like fields, the model difference and the
// precipitation-type raster; results for fields switched off are dropped.

#include "app/frame/grid_overlays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/render/grid_overlay.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/test_record.hpp"

namespace gustline {
namespace {

constexpr float kGridOverlaysNan = std::numeric_limits<float>::quiet_NaN();
using K = GridOverlayKind;

// The grid spans 10 by 10 degrees whatever its cell count, so placement checks can use the same
// four edges throughout. Nothing here compares the length of `values` with nx * ny; a caller has
// to pass matching numbers.
dezova::ModelGrid grid_overlays_grid(std::vector<float> values, std::uint64_t nx, std::uint64_t ny) {
  dezova::ModelGrid g;
  g.values = std::move(values);
  g.nx = nx;
  g.ny = ny;
  g.west = -100;
  g.east = -90;
  g.north = 40;
  g.south = 30;
  return g;
}

// A table holds four bytes per code in the order red, green, blue, alpha, so code 66 starts at
// byte 264. `i` must stay below 256.
std::array<std::uint8_t, 4> grid_overlays_entry(const Lut256& lut, std::size_t i) {
  return {lut[4 * i], lut[4 * i + 1], lut[4 * i + 2], lut[4 * i + 3]};
}

// A reflectivity table: a flat half-transparent blue from 0 dBZ, opaque red
// from 50, no colour below 0.
ColorTable reflectivity_table() {
  ColorTable t;
  t.stops = {{0.0f, Rgba{0, 0, 255, 128}, std::nullopt, true}, {50.0f, Rgba{255, 0, 0, 255}, std::nullopt, true}};
  // The range-fold colour carries no alpha of its own, so the overlay table has to supply one.
  t.range_fold_color = {120, 30, 200};
  return t;
}

// A load of the colour tables whose reflectivity table is `reflectivity`.
std::shared_ptr<const MomentColorTables> grid_overlays_tables(ColorTable reflectivity) {
  MomentColorTables tables;
  tables.tables[0] = std::move(reflectivity);
  return std::make_shared<const MomentColorTables>(std::move(tables));
}

TEST(GridOverlays, ReflectivityFieldsAreCodedPlacedAndColoured) {
  TestRecord app;
  app.color_tables = grid_overlays_tables(reflectivity_table());
  // Indexing creates an empty entry, which is how a field counts as switched on and waiting.
  // Without it the result below would be dropped.
  app.grid_overlays[K::Mrms];
  apply_grid_result(app, app, K::Mrms, grid_overlays_grid({95, 20, kGridOverlaysNan, -40, 200, 0}, 3, 2));
  const auto& stored = app.grid_overlays.at(K::Mrms);
  ASSERT_TRUE(stored);
  // Codes 2 to 255 spread over -32 to 95 dBZ and are cut to whole numbers: 20 dBZ gives 2 + 52 *
  // 253 / 127 = 105.6, so 105. Values beyond either end are clamped (-40 to 2, 200 to 255), and
  // NaN takes 0.
  EXPECT_EQ(stored->codes, (std::vector<std::uint8_t>{255, 105, 0, 2, 255, 65}));
  EXPECT_EQ(stored->nx, 3u);
  EXPECT_EQ(stored->ny, 2u);
  EXPECT_EQ(stored->mrms.nx, 3.0f);
  EXPECT_EQ(stored->mrms.opacity, 1.0f);
  EXPECT_EQ((std::array{stored->mrms.lon_west, stored->mrms.lat_north, stored->mrms.lon_east,
                        stored->mrms.lat_south}),
            (std::array{-100.0f, 40.0f, -90.0f, 30.0f}));
  // The quad is in world fractions, longitude running from 0 at -180 to 1 at 180, so the west edge
  // at -100 lands at 0.222.
  EXPECT_FLOAT_EQ(stored->quad[0], static_cast<float>((-100.0 + 180) / 360));
  EXPECT_FLOAT_EQ(stored->quad[1], static_cast<float>(mercator_y(40)));
  EXPECT_FLOAT_EQ(stored->quad[3], static_cast<float>(mercator_y(30)));

  const Lut256& lut = stored->lut;
  EXPECT_EQ(grid_overlays_entry(lut, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  // Code 1 is kept for range folding; none of the values above produces it, so only the table
  // shows it.
  EXPECT_EQ(grid_overlays_entry(lut, 1), (std::array<std::uint8_t, 4>{120, 30, 200, 179}))
      << "the range-folded colour always at alpha 179";
  EXPECT_EQ(grid_overlays_entry(lut, 2)[3], 0) << "-32 dBZ has no colour in the table";
  EXPECT_EQ(grid_overlays_entry(lut, 255), (std::array<std::uint8_t, 4>{255, 0, 0, 217}))
      << "alpha 255 becomes 217";
  // Code 65 stands for -0.38 dBZ (no colour), 66 for 0.13 dBZ.
  EXPECT_EQ(grid_overlays_entry(lut, 65)[3], 0);
  EXPECT_EQ(grid_overlays_entry(lut, 66), (std::array<std::uint8_t, 4>{0, 0, 255, 108}))
      << "alpha 128 x 217/255, rounded down";
}

TEST(GridOverlays, FieldsSwitchedOffAreDropped) {
  TestRecord app;
  app.grid_overlays[K::Mrms];
  // A result must not insert its own kind, or a late answer would bring back a field the user has
  // switched off.
  apply_grid_result(app, app, K::Hrrr, grid_overlays_grid({10}, 1, 1));
  EXPECT_EQ(app.grid_overlays.size(), 1u);
  EXPECT_FALSE(app.grid_overlays.at(K::Mrms)) << "another kind's result leaves the entry waiting";
  apply_model_diff_result(app, app, grid_overlays_grid({1}, 1, 1), "HRRR 12Z minus RAP 12Z");
  EXPECT_FALSE(app.grid_overlays.contains(K::ModelDiff));
  EXPECT_TRUE(app.model_diff_grid) << "the difference grid is kept for the legend all the same";
  EXPECT_EQ(app.model_diff_description, "HRRR 12Z minus RAP 12Z");
}

TEST(GridOverlays, PrecipitationTypeRasterIsReplacedWhole) {
  TestRecord app;
  app.grid_overlays[K::PrecipType];
  apply_grid_result(app, app, K::PrecipType,
                    grid_overlays_grid({6.0f, 3.7f, -1, 9, kGridOverlaysNan, 1e12f}, 3, 2));
  ASSERT_TRUE(app.precip_type_raster);
  // This copy keeps the first raster alive past its replacement, so the second cannot reuse its
  // address and the identity check below means something.
  const auto first = app.precip_type_raster;
  // 6 falls in class 2 and 3.7 in class 1. Negative, unlisted and missing values fall to 0, as
  // does 1e12, which no 32-bit integer can hold.
  EXPECT_EQ(first->classes, (std::vector<std::uint8_t>{2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(first->width, 3.0f);
  EXPECT_EQ(first->height, 2.0f);
  EXPECT_EQ((std::array{first->west, first->north, first->east, first->south}),
            (std::array{-100.0f, 40.0f, -90.0f, 30.0f}));
  ASSERT_TRUE(app.grid_overlays.at(K::PrecipType)) << "the field is drawn too";

  apply_grid_result(app, app, K::PrecipType, grid_overlays_grid({3, 3}, 2, 1));
  EXPECT_NE(app.precip_type_raster, first) << "a new raster is a new identity";
  EXPECT_EQ(first->classes.size(), 6u) << "a reader of the previous raster keeps it unchanged";
  EXPECT_EQ(app.precip_type_raster->classes, (std::vector<std::uint8_t>{1, 1}));
}

TEST(GridOverlays, ModelDifferenceBySelector) {
  TestRecord app;
  app.grid_overlays[K::ModelDiff];
  app.model_diff_selector = 0;  // range 8, scale 0.01
  apply_model_diff_result(
      app, app,
      grid_overlays_grid({800, 0, -800, kGridOverlaysNan, std::numeric_limits<float>::infinity(), 400}, 3, 2),
      "");
  const auto& stored = app.grid_overlays.at(K::ModelDiff);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->kind, K::ModelDiff);
  // Each value is scaled, divided by the range and mapped from -1..1 to 0..255: 400 * 0.01 = 4,
  // half of 8, gives 0.75 * 255 = 191.25, so 191. Zero gives 127.5, cut to 127. NaN and infinity
  // take 128, which lies in the clear middle of the ramp.
  EXPECT_EQ(stored->codes, (std::vector<std::uint8_t>{255, 127, 0, 128, 128, 191}));
  EXPECT_EQ(stored->lut, build_difference_ramp_lut(8, 0.5));
  EXPECT_EQ(stored->lut[4 * stored->codes[3] + 3], 0) << "a cell with no value is drawn clear";
  ASSERT_TRUE(app.model_diff_grid);
  // The kept grid holds the raw difference, before the selector's scale is applied.
  EXPECT_EQ(app.model_diff_grid->values[0], 800);

  app.model_diff_selector = 200;  // past the table: the last row (range 150)
  apply_model_diff_result(app, app, grid_overlays_grid({150}, 1, 1), "");
  EXPECT_EQ(app.grid_overlays.at(K::ModelDiff)->codes, (std::vector<std::uint8_t>{255}));
}

TEST(GridOverlays, DifferenceRamp) {
  const Lut256 lut = build_difference_ramp_lut(10, 1);
  EXPECT_EQ(grid_overlays_entry(lut, 0), (std::array<std::uint8_t, 4>{0, 140, 255, 255})) << "strongest blue";
  EXPECT_EQ(grid_overlays_entry(lut, 255), (std::array<std::uint8_t, 4>{255, 63, 0, 255})) << "strongest red";
  // Zero difference falls between codes 127 and 128, each 1/255 of the range away: 0.04 here, well
  // under the dead zone of 1.
  EXPECT_EQ(grid_overlays_entry(lut, 127)[3], 0) << "inside the dead zone";
  EXPECT_EQ(grid_overlays_entry(lut, 128)[3], 0);
  // Entry 140: s = 25/255, a = 0.98 (inside); entry 145: a = 1.37, f = 0.041.
  EXPECT_EQ(grid_overlays_entry(lut, 140)[3], 0);
  const auto e = grid_overlays_entry(lut, 145);
  EXPECT_EQ(e[0], 255);
  EXPECT_GT(e[1], 240);
  // Alpha starts at 60 on leaving the dead zone and reaches 255 at full range, f being the share
  // of the way between. For entry 145 that is 60 + 195 * 0.041 = 68.
  EXPECT_EQ(e[3], static_cast<std::uint8_t>(60.0f + 195.0f * ((145.0f / 255.0f * 2 - 1) * 10 - 1) / 9));
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST(GridOverlays, EveryReflectivityLikeFieldTakesTheReflectivityTable) {
  TestRecord app;
  app.color_tables = grid_overlays_tables(reflectivity_table());
  for (const K kind : {K::Mrms, K::Hrrr, K::Mosaic, K::CompositeLocal}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // One record serves all four kinds, so entries filled by earlier rounds stay in the map while
    // the next is applied.
    app.grid_overlays[kind];
    apply_grid_result(app, app, kind, grid_overlays_grid({20, kGridOverlaysNan}, 2, 1));
    const auto& stored = app.grid_overlays.at(kind);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->codes, (std::vector<std::uint8_t>{105, 0}));
    EXPECT_EQ(stored->lut, reflectivity_overlay_lut(reflectivity_table()));
    // Code 105 stands for about 19.7 dBZ, inside the table's flat blue, so its alpha is 108 rather
    // than 0.
    EXPECT_NE(stored->lut[4 * 105 + 3], 0) << "20 dBZ shows";
  }
}

}  // namespace
}  // namespace gustline
