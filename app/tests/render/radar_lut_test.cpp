/*
 * Checks how radar codes become colours and how a sweep is packed for drawing. A table row holds
 * 256 RGBA entries: 0 is no data, 1 is range folded, and 2 to 255 spread evenly over the value
 * range. The first tests check such a row and the snow and mixed tints made from it. The later
 * ones check the upload that joins three rows with the codes, the uniform record and the map quad,
 * then the quad's geometry and the hand-over of a sweep's memory.
 */
#include "app/render/radar_lut.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/render/mercator.hpp"

namespace gustline {
namespace {

Rgba radar_lut_entry(const std::uint8_t* lut, std::size_t i) {
  return {lut[4 * i], lut[4 * i + 1], lut[4 * i + 2], lut[4 * i + 3]};
}
Rgba radar_lut_entry(const Lut256& lut, std::size_t i) {
  return radar_lut_entry(lut.data(), i);
}

// Gives the value that entry i stands for. i must be at least 2, because the unsigned subtraction
// wraps below that. Entry 2 gives lo and entry 255 gives hi, 253 steps later.
float band_value(std::size_t i, float lo, float hi) {
  return static_cast<float>(i - 2) / 253.0f * (hi - lo) + lo;
}

ColorTable table_of(std::vector<ColorStop> stops, Rgb rf = {128, 128, 128}) {
  ColorTable t;
  t.stops = std::move(stops);
  t.range_fold_color = rf;
  return t;
}

TEST(RadarLut, BuiltinReflectivityRow) {
  const auto& ref = builtin_color_tables()[0].table;
  const auto row = radar_lut_row(ref, -32, 95, std::nullopt);
  EXPECT_EQ(radar_lut_entry(row, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(radar_lut_entry(row, 1), (Rgba{128, 128, 128, 179}));
  EXPECT_FLOAT_EQ(band_value(2, -32, 95), -32.0f);
  EXPECT_FLOAT_EQ(band_value(255, -32, 95), 95.0f);
  for (std::size_t i = 2; i < 256; ++i) {
    const float v = band_value(i, -32, 95);
    const auto c = color_table_lookup(ref.stops, v);
    // A step is 127 / 253 = 0.502, so entry 85 stands for 9.66 and stays clear, while entry 86 at
    // 10.17 is the first one drawn.
    if (v < 10.0f) {
      EXPECT_EQ(radar_lut_entry(row, i), (Rgba{0, 0, 0, 0})) << v;  // below the first stop
    } else {
      ASSERT_TRUE(c);
      EXPECT_EQ(radar_lut_entry(row, i), (Rgba{(*c)[0], (*c)[1], (*c)[2], 217})) << v;
    }
  }
}

TEST(RadarLut, AlphaThresholdAndRangeFold) {
  // Stops with alpha 255, 128 and 1 over 0..253, so entry i stands for value i - 2.
  auto t = table_of({{0, {10, 10, 10, 255}, {}, true},
                     {100, {20, 20, 20, 128}, {}, true},
                     {200, {30, 30, 30, 1}, {}, true}},
                    {1, 2, 3});
  const auto row = radar_lut_row(t, 0, 253, std::nullopt);
  EXPECT_EQ(radar_lut_entry(row, 2)[3], 217);
  // A stop's alpha is scaled by 217 / 255 and cut to a whole number: 128 gives 108.9, so 108, and
  // alpha 1 gives 0.85, so 0.
  EXPECT_EQ(radar_lut_entry(row, 102)[3], 108);
  EXPECT_EQ(radar_lut_entry(row, 202)[3], 0);
  EXPECT_EQ(radar_lut_entry(row, 1), (Rgba{1, 2, 3, 179}));  // whatever the stops' alpha

  const auto cut = radar_lut_row(t, 0, 253, 20.0f);
  EXPECT_EQ(radar_lut_entry(cut, 21)[3], 0);    // 19 < 20
  EXPECT_EQ(radar_lut_entry(cut, 22)[3], 217);  // exactly 20 stays visible
  EXPECT_EQ(radar_lut_entry(cut, 21)[0], 10);   // colour kept, only hidden
  EXPECT_EQ(radar_lut_entry(cut, 1)[3], 179);

  // A zero-width range is widened rather than divided by.
  const auto flat = radar_lut_row(t, 5, 5, std::nullopt);
  // Red 10 is the first stop's colour, so even the top of the widened range stays short of the
  // stop at 100.
  EXPECT_EQ(radar_lut_entry(flat, 255)[0], 10);
}

TEST(RadarLut, TintRows) {
  Lut256 row{};
  auto put = [&](std::size_t i, Rgba c) { std::copy(c.begin(), c.end(), row.begin() + 4 * i); };
  // This entry is visible, so its index alone must exempt it from tinting: range-folded gates look
  // the same in all three rows.
  put(1, {9, 9, 9, 179});
  put(2, {0, 0, 0, 200});
  put(3, {255, 255, 255, 100});
  put(4, {200, 50, 50, 0});  // transparent: left alone
  const auto [snow, mixed] = precip_tint_rows(row);
  EXPECT_EQ(radar_lut_entry(snow, 1), (Rgba{9, 9, 9, 179}));
  // Black has w = 0 and so gives the dark end of each tint exactly, with its alpha of 200 carried
  // over.
  EXPECT_EQ(radar_lut_entry(snow, 2), (Rgba{210, 235, 255, 200}));
  EXPECT_EQ(radar_lut_entry(mixed, 2), (Rgba{245, 200, 230, 200}));
  // w = 1 (255 * (0.299+0.587+0.114) may round just under 1): 220, 235, 255 and 215, 30, 190.
  EXPECT_NEAR(radar_lut_entry(snow, 3)[0], 220, 1);
  EXPECT_NEAR(radar_lut_entry(snow, 3)[1], 235, 1);
  EXPECT_EQ(radar_lut_entry(snow, 3)[3], 100);
  EXPECT_NEAR(radar_lut_entry(mixed, 3)[0], 215, 1);
  EXPECT_NEAR(radar_lut_entry(mixed, 3)[1], 30, 1);
  EXPECT_NEAR(radar_lut_entry(mixed, 3)[2], 190, 1);
  EXPECT_EQ(radar_lut_entry(snow, 4), (Rgba{200, 50, 50, 0}));
}

SweepImageView radar_lut_view(bool reflectivity, std::span<const std::uint8_t> codes, float lo, float hi) {
  SweepImageView v;
  v.codes = codes;
  v.az_bins = 2;
  v.gate_count = 3;
  // A view gives the near edge of the first gate, which reaches the record unchanged. A SweepImage
  // gives the gate's centre, and there the builder steps back half a gate.
  v.first_gate_km = 2.125f;
  v.gate_interval_km = 0.25f;
  v.radar_lat = 41.6f;
  v.radar_lon = -88.08f;
  v.value_min = lo;
  v.value_max = hi;
  v.reflectivity = reflectivity;
  return v;
}

TEST(RadarLut, UploadAndUniform) {
  const std::vector<std::uint8_t> codes = {0, 1, 2, 3, 4, 255};
  PrecipFlagGrid flags{{1, 2, 0, 1}, 2, 2, -90, 43, -86, 40};
  const auto& vel = builtin_color_tables()[1].table;
  // Velocity with storm motion and a class grid: the tint stays off.
  auto up = build_radar_uniform_and_lut(radar_lut_view(false, codes, -127, 127), vel, std::nullopt, true,
                                        StormMotion{10, -4}, &flags);
  EXPECT_EQ(up.codes, codes);
  EXPECT_EQ(up.rows, 2u);
  EXPECT_EQ(up.gates, 3u);
  EXPECT_TRUE(up.precip_flags.empty());
  // With the tint off, the rows at bytes 1024 and 2048 repeat the first, so the choice of row
  // cannot change a colour.
  EXPECT_TRUE(std::equal(up.lut.begin(), up.lut.begin() + 1024, up.lut.begin() + 1024));
  EXPECT_TRUE(std::equal(up.lut.begin(), up.lut.begin() + 1024, up.lut.begin() + 2048));
  EXPECT_EQ(up.radar.tint, 0);
  EXPECT_EQ(up.radar.flag_nx, 0);
  EXPECT_EQ(up.radar.flag_west, 0);
  EXPECT_EQ(up.radar.srv, 1);
  // The record holds motion in code steps, not in the units of the value. 253 steps cover a width
  // of 254, so 10 becomes about 9.96.
  EXPECT_FLOAT_EQ(up.radar.motion_e, 10 * 253.0f / 254.0f);
  EXPECT_FLOAT_EQ(up.radar.motion_n, -4 * 253.0f / 254.0f);
  EXPECT_EQ(up.radar.smoothing, 1);
  EXPECT_EQ(up.radar.az_bins, 2);
  EXPECT_EQ(up.radar.gate_count, 3);
  EXPECT_EQ(up.radar.first_gate_km, 2.125f);
  EXPECT_EQ(up.radar.radar_lat, 41.6f);
  EXPECT_EQ(up.radar._pad2, 0);

  const auto& ref = builtin_color_tables()[0].table;
  auto tinted = build_radar_uniform_and_lut(radar_lut_view(true, codes, -32, 95), ref, std::nullopt, false,
                                            std::nullopt, &flags);
  EXPECT_EQ(tinted.radar.tint, 1);
  EXPECT_EQ(tinted.radar.srv, 0);
  EXPECT_EQ(tinted.radar.motion_e, 0);
  EXPECT_EQ(tinted.radar.flag_nx, 2);
  EXPECT_EQ(tinted.radar.flag_north, 43);
  EXPECT_EQ(tinted.radar.flag_south, 40);
  EXPECT_EQ(tinted.precip_flags, flags.classes);
  const auto [snow, mixed] = precip_tint_rows(radar_lut_row(ref, -32, 95, std::nullopt));
  EXPECT_TRUE(std::equal(snow.begin(), snow.end(), tinted.lut.begin() + 1024));
  EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), tinted.lut.begin() + 2048));

  // Reflectivity without a class grid: no tint either.
  auto plain = build_radar_uniform_and_lut(radar_lut_view(true, codes, -32, 95), ref, std::nullopt, false,
                                           std::nullopt, nullptr);
  EXPECT_EQ(plain.radar.tint, 0);
}

TEST(RadarLut, MapQuad) {
  // 70° N: the longitude half-width is about 1 / cos(70°) ≈ 2.92 times the latitude one.
  const auto q = radar_map_quad(0, 1, 100, 70, 10);
  const double dlat = 100 / 111.32;
  EXPECT_NEAR((q[2] - q[0]) * 360 / 2, dlat / std::cos(70 * std::numbers::pi / 180), 1e-4);
  EXPECT_NEAR((q[2] - q[0]) * 360 / 2 / dlat, 2.92, 0.01);
  EXPECT_FLOAT_EQ(q[1], static_cast<float>(mercator_y(70 + dlat)));
  EXPECT_FLOAT_EQ(q[3], static_cast<float>(mercator_y(70 - dlat)));
  // At the pole the cosine floor of 0.01 keeps it finite; the top clamps to the Mercator edge.
  const auto p = radar_map_quad(0, 1, 100, 90, 0);
  // Each side spans 0.898 / 0.01 = 89.8 degrees of longitude.
  EXPECT_NEAR((p[2] - p[0]) * 360 / 2, dlat / 0.01, 1e-2);
  EXPECT_NEAR(p[1], 0.0, 1e-6);
  for (float v : p) EXPECT_TRUE(std::isfinite(v));
}

TEST(RadarLut, AnImageHandedOverGivesItsCodesWithoutACopy) {
  dezova::SweepImage img;
  img.gate_count = 3;
  // The extra bytes must be dropped by shrinking the vector in place, since a fresh one would fail
  // the pointer check below.
  img.codes.resize(img.az_bins * 3 + 2, 7);  // two bytes past the last row
  img.codes[5] = 200;
  img.value_min = -32, img.value_max = 95;
  img.first_gate_km = 2, img.gate_interval_km = 1;
  const ColorTable& ref = builtin_color_tables()[0].table;
  // This build has to come before the move, while img still owns its codes.
  const RadarUpload copied = build_radar_uniform_and_lut(img, ref, 10.0f, true, std::nullopt, nullptr);
  const std::uint8_t* held = img.codes.data();
  const RadarUpload moved =
      build_radar_uniform_and_lut(std::move(img), ref, 10.0f, true, std::nullopt, nullptr);
  EXPECT_EQ(moved.codes.data(), held);
  EXPECT_EQ(moved.codes, copied.codes);
  EXPECT_EQ(moved.codes.size(), std::size_t{720} * 3);
  EXPECT_EQ(moved.lut, copied.lut);
  // Compares raw bytes, padding fields included, so the builder must set every field to the same
  // bits on both paths.
  EXPECT_EQ(std::memcmp(&moved.radar, &copied.radar, sizeof(Radar)), 0);
  EXPECT_EQ(moved.quad, copied.quad);
  EXPECT_EQ(moved.rows, copied.rows);
}

}  // namespace
}  // namespace gustline
