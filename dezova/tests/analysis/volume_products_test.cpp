#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/cross_section.hpp"
#include "dezova/analysis/volume_products.hpp"
#include "dezova/tests/radar_scan_fixtures.hpp"
#include "test-support/data.hpp"

namespace dezova {
namespace {

// A reflectivity image at 35 N 100 W whose code at (row, gate) is `code`.
SweepImage volume_products_image(float elevation_deg,
                                 std::function<std::uint8_t(std::size_t, std::size_t)> code,
                                 std::size_t gates = 800, float first_km = 2.125f, float spacing_km = 0.25f) {
  SweepImage img;
  img.gate_count = gates;
  img.first_gate_km = first_km;
  img.gate_interval_km = spacing_km;
  img.radar_lat = 35.0f;
  img.radar_lon = -100.0f;
  img.elevation_deg = elevation_deg;
  std::tie(img.value_min, img.value_max) = value_range(Moment::Reflectivity);
  img.codes.resize(720 * gates);
  for (std::size_t r = 0; r < 720; ++r)
    for (std::size_t g = 0; g < gates; ++g) img.codes[r * gates + g] = code(r, g);
  return img;
}

auto uniform(std::uint8_t c) {
  return [c](std::size_t, std::size_t) { return c; };
}

float value_of(std::uint8_t code) {
  return *decode_sweep_code(code, -32.0f, 95.0f);
}

// ---------------------------------------------------------------- cross-section

TEST(CrossSection, NoImagesNoSection) {
  EXPECT_EQ(build_cross_section(SweepImageRefs{}, -100, 35, -99, 35), std::nullopt);
}

TEST(CrossSection, ShapeLengthAndColumnsAlongTheParallelInDegrees) {
  // Codes follow the row, so each column shows the bearing it was sampled at.
  const std::vector<SweepImage> images = {volume_products_image(
      0.5f, [](std::size_t r, std::size_t) { return static_cast<std::uint8_t>(2 + r % 250); })};
  auto x = build_cross_section(images, -100, 35, -98, 35);
  ASSERT_TRUE(x);
  EXPECT_EQ(x->columns, 300u);
  EXPECT_EQ(x->rows, 120u);
  EXPECT_EQ(x->cells.size(), 36000u);
  EXPECT_FLOAT_EQ(x->top_km, 18.0f);
  // 2 degrees of longitude at 35 N, on the 6371 km sphere (haversine).
  const double h =
      std::pow(std::sin(1.0 * base::kRadPerDeg), 2) * std::pow(std::cos(35 * base::kRadPerDeg), 2);
  EXPECT_NEAR(x->length_km, 2 * 6371 * std::asin(std::sqrt(h)), 1e-6);
  // The path runs along the parallel: near the site its bearing is almost 90
  // (row 179); at the far end the site sees it at 89.43 (row 178). A great
  // circle from the site would keep one bearing all the way.
  const auto bottom = [&](std::size_t j) { return x->cells[119 * 300 + j]; };
  ASSERT_TRUE(bottom(20));
  EXPECT_FLOAT_EQ(*bottom(20), value_of(2 + 179));
  // At 182 km the 0.5-degree beam is 3.5 km up: ground level is out of reach,
  // but 3 km is within its 1.5 km.
  EXPECT_FALSE(bottom(299));
  const auto at3km = x->cells[std::size_t(std::lround(119 * (1 - 3.0 / 18))) * 300 + 299];
  ASSERT_TRUE(at3km);
  EXPECT_FLOAT_EQ(*at3km, value_of(2 + 178));
}

TEST(CrossSection, SamePointTwiceGivesIdenticalColumns) {
  const std::vector<SweepImage> images = {volume_products_image(0.5f, uniform(120)),
                                          volume_products_image(1.5f, uniform(140))};
  auto x = build_cross_section(images, -99.5, 35.2, -99.5, 35.2);
  ASSERT_TRUE(x);
  EXPECT_EQ(x->length_km, 0.0);
  for (std::size_t k = 0; k < 120; ++k)
    for (std::size_t j = 1; j < 300; ++j)
      ASSERT_EQ(x->cells[k * 300 + j], x->cells[k * 300]) << k << " " << j;
  EXPECT_TRUE(std::ranges::any_of(x->cells, [](auto c) { return c.has_value(); }));
}

TEST(CrossSection, ColumnsAtTheSiteStayEmpty) {
  const std::vector<SweepImage> images = {volume_products_image(0.5f, uniform(120)),
                                          volume_products_image(1.5f, uniform(140))};
  // Through the radar, from 50 km west to 50 km east.
  const double dlon = 50.0 / (111.195 * std::cos(35 * base::kRadPerDeg));
  auto x = build_cross_section(images, -100 - dlon, 35, -100 + dlon, 35);
  ASSERT_TRUE(x);
  const auto column_empty = [&](std::size_t j) {
    for (std::size_t k = 0; k < 120; ++k)
      if (x->cells[k * 300 + j]) return false;
    return true;
  };
  EXPECT_TRUE(column_empty(149));  // 0.17 km from the site, before the first gate
  EXPECT_TRUE(column_empty(150));
  EXPECT_FALSE(column_empty(100));
  EXPECT_FALSE(column_empty(0));
}

TEST(CrossSection, TopRowAndGapsBetweenBeams) {
  // Beams at 0.5 and 12 degrees: at 60 km they are about 0.7 and 13 km up.
  const std::vector<SweepImage> images = {volume_products_image(0.5f, uniform(100)),
                                          volume_products_image(12.0f, uniform(200))};
  const double dlon = 60.0 / (111.195 * std::cos(35 * base::kRadPerDeg));
  auto x = build_cross_section(images, -100 + dlon, 35, -100 + dlon, 35);
  ASSERT_TRUE(x);
  const auto cell = [&](double height_km) {
    return x->cells[std::size_t(std::lround(119 * (1 - height_km / 18))) * 300];
  };
  std::vector<ColumnSample> column;
  sweep_beam_heights_at_range(images, 60.0, 90.0, column);
  ASSERT_EQ(column.size(), 2u);
  const double top_beam = column[1].height_km;
  EXPECT_GT(top_beam, 12.0);
  EXPECT_LT(top_beam, 16.5);  // more than 1.5 km below 18 km: the top row stays empty
  EXPECT_FALSE(cell(18.0));
  ASSERT_TRUE(cell(top_beam + 1.0));
  EXPECT_FLOAT_EQ(*cell(top_beam + 1.0), value_of(200));
  EXPECT_FALSE(cell(top_beam + 2.0));
  EXPECT_FALSE(cell(6.0));  // between beams more than 4 km apart
  ASSERT_TRUE(cell(0.0));
  EXPECT_FLOAT_EQ(*cell(0.0), value_of(100));
}

// ---------------------------------------------------------------- constant-altitude slice

TEST(CappiGrid, NoImagesNoGrid) {
  EXPECT_EQ(build_cappi_grid(SweepImageRefs{}, 2.0f), std::nullopt);
  EXPECT_EQ(build_volume_texture(SweepImageRefs{}), std::nullopt);
}

TEST(CappiGrid, CellNextToTheRadarIsSampledAndRowZeroIsNorth) {
  // Data only in the northern half of the sweep (azimuths 270 to 90).
  const std::vector<SweepImage> images = {volume_products_image(
      0.5f, [](std::size_t r, std::size_t) -> std::uint8_t { return (r < 180 || r >= 540) ? 150 : 0; }, 800,
      0.0f)};
  auto grid = build_cappi_grid(images, 0.5f);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->size, 256u);
  EXPECT_EQ(grid->cells.size(), 65536u);
  EXPECT_FLOAT_EQ(grid->half_extent_km, 150.0f);
  EXPECT_FLOAT_EQ(grid->height_km, 0.5f);
  // Row 127, column 128: 0.59 km north and east, 0.83 km away.
  ASSERT_TRUE(grid->cells[127 * 256 + 128]);
  EXPECT_FLOAT_EQ(*grid->cells[127 * 256 + 128], value_of(150));
  EXPECT_TRUE(grid->cells[100 * 256 + 128]);   // 32 km north
  EXPECT_FALSE(grid->cells[155 * 256 + 128]);  // 32 km south
  // The corners lie 212 km out, past the 200 km of gates.
  EXPECT_FALSE(grid->cells[0]);
  EXPECT_FALSE(grid->cells[255]);
}

TEST(CappiGrid, GateFoundAtTheFlatSlantRange) {
  // Gate codes count the gates (0.1 km apart), so the value tells which gate was read.
  const std::vector<SweepImage> images = {volume_products_image(
      10.0f, [](std::size_t, std::size_t g) { return static_cast<std::uint8_t>(2 + g % 250); }, 2000, 0.0f,
      0.1f)};
  // Row 0, column 128: 150 km north, 0.59 km east.
  const double x = 128 * 300.0 / 255.0 - 150, y = 150.0;
  const double d = std::hypot(x, y);
  const auto flat_gate = static_cast<std::size_t>(std::lround(d / std::cos(10 * base::kRadPerDeg) / 0.1));
  const auto curved_gate = static_cast<std::size_t>(std::lround(slant_range_km(d, 10.0) / 0.1));
  ASSERT_NE(flat_gate % 250, curved_gate % 250);
  // Sliced at the height of the beam there, the cell holds that one sample.
  auto grid =
      build_cappi_grid(images, static_cast<float>(beam_height_km(d / std::cos(10 * base::kRadPerDeg), 10.0)));
  ASSERT_TRUE(grid);
  ASSERT_TRUE(grid->cells[128]);
  EXPECT_FLOAT_EQ(*grid->cells[128], value_of(static_cast<std::uint8_t>(2 + flat_gate % 250)));
}

// ---------------------------------------------------------------- volume texture

TEST(VolumeTexture, CodesLayersAndRowZeroIsSouth) {
  // Low beam coded at the range maximum in the north, minimum elsewhere.
  const std::vector<SweepImage> images = {volume_products_image(
      0.5f, [](std::size_t r, std::size_t) -> std::uint8_t { return (r < 180 || r >= 540) ? 255 : 2; })};
  auto tex = build_volume_texture(images);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->codes.size(), 1769472u);
  EXPECT_EQ(tex->size, 192u);
  EXPECT_EQ(tex->layers, 48u);
  EXPECT_FLOAT_EQ(tex->top_km, 18.0f);
  EXPECT_EQ(tex->value_min, -32.0f);
  EXPECT_EQ(tex->value_max, 95.0f);
  const auto voxel = [&](std::size_t k, std::size_t i, std::size_t q) {
    return tex->codes[k * 36864 + i * 192 + q];
  };
  // Rows near the radar, 30 km south (row 76) and north (row 115), ground layer.
  EXPECT_EQ(voxel(0, 76, 96), 2);
  EXPECT_EQ(voxel(0, 115, 96), 255);
  // One beam: only layers within 1.5 km of its height get values.
  const double d = std::hypot(115 * 300.0 / 191 - 150, 96 * 300.0 / 191 - 150);
  const double beam = beam_height_km(d / std::cos(0.5 * base::kRadPerDeg), 0.5);
  for (std::size_t k = 0; k < 48; ++k) EXPECT_EQ(voxel(k, 115, 96) != 0, k * 18.0 / 47 < beam + 1.5) << k;
  EXPECT_TRUE(std::ranges::none_of(tex->codes, [](auto c) { return c == 1; }));
}

// ---------------------------------------------------------------- real volumes

std::vector<SweepImage> reflectivity_images(const radar_archive::RadarScan& scan) {
  std::vector<SweepImage> images;
  for (std::size_t t = 0; t < radar_archive::scan_tilt_angles(scan.sweeps).size(); ++t)
    if (auto img = build_sweep_image(scan, Moment::Reflectivity, t, nullptr))
      images.push_back(std::move(*img));
  return images;
}

TEST(RealVolumeProducts, KlbbSectionSliceAndTexture) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLBB20160601_150025_V06");
  const auto* scan = scan_fixtures::real_volume("KLBB20160601_150025_V06");
  ASSERT_NE(scan, nullptr) << path;
  const auto images = reflectivity_images(*scan);
  ASSERT_EQ(images.size(), radar_archive::scan_tilt_angles(scan->sweeps).size());

  // A section from 20 km to 140 km east of the radar.
  const double lat = images[0].radar_lat, lon = images[0].radar_lon;
  const double km_per_deg = 111.195 * std::cos(lat * base::kRadPerDeg);
  auto x = build_cross_section(images, lon + 20 / km_per_deg, lat, lon + 140 / km_per_deg, lat);
  ASSERT_TRUE(x);
  std::size_t filled = 0;
  for (std::size_t k = 0; k < 120; ++k) {
    for (std::size_t j = 0; j < 300; ++j) {
      if (!x->cells[k * 300 + j]) continue;
      ++filled;
      EXPECT_GE(*x->cells[k * 300 + j], -32.0f);
      EXPECT_LE(*x->cells[k * 300 + j], 95.0f);
    }
  }
  EXPECT_GT(filled, 1000u);

  auto cappi = build_cappi_grid(images, 2.0f);
  ASSERT_TRUE(cappi);
  const auto cappi_filled = std::ranges::count_if(cappi->cells, [](auto c) { return c.has_value(); });
  EXPECT_GT(cappi_filled, 1000);
  // 212 km out the lowest beam is 4.5 km up, more than 1.5 km above 2 km.
  EXPECT_FALSE(cappi->cells[0]);
  EXPECT_FALSE(cappi->cells[65535]);

  auto tex = build_volume_texture(images);
  ASSERT_TRUE(tex);
  std::size_t voxels = 0, top = 0;
  for (std::size_t i = 0; i < tex->codes.size(); ++i) {
    if (tex->codes[i] == 0) continue;
    ASSERT_GE(tex->codes[i], 2);
    ++voxels;
    top += i / 36864 == 47;
  }
  EXPECT_GT(voxels, 10000u);
  EXPECT_LT(top * 20, voxels / 48);  // the 18 km layer holds far less than an average layer
}

}  // namespace
}  // namespace dezova
