// The single-radar grids on synthetic volumes whose every gate holds one
// value per sweep, worked out from the column formulas at chosen cells.

#include "dezova/analysis/local_grids.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/tests/sweep_fixtures.hpp"

namespace dezova {
namespace {

using test::blank_image;
using test::code_value;
using test::fill_codes;
using test::lowest_code_at_least;

constexpr double kDeg = std::numbers::pi / 180.0;

SweepImage uniform_sweep(float elevation, float dbz) {
  auto im = blank_image(Moment::Reflectivity, {.elevation_deg = elevation});
  fill_codes(im, 0, im.az_bins, 0, im.gate_count, lowest_code_at_least(Moment::Reflectivity, dbz));
  return im;
}
float stored(float dbz) {
  return code_value(Moment::Reflectivity, lowest_code_at_least(Moment::Reflectivity, dbz));
}

struct Cell {
  std::uint64_t row, col;
  double range_km;
};

// The cell `cols_east` columns east of the radar's column on its row, with
// its ground range from the radar by the spherical rule.
Cell cell_east(const ModelGrid& g, std::uint64_t cols_east) {
  const double lat0 = test::kSiteLat, lon0 = test::kSiteLon;
  const auto row = static_cast<std::uint64_t>((g.north - lat0) / kLocalGridStepDeg);
  const auto col = static_cast<std::uint64_t>((lon0 - g.west) / kLocalGridStepDeg) + cols_east;
  const double lat = (g.north - (row + 0.5) * kLocalGridStepDeg) * kDeg;
  const double dlon = (g.west + (col + 0.5) * kLocalGridStepDeg - lon0) * kDeg;
  const double cos_d =
      std::cos(lat0 * kDeg) * std::cos(lat) * std::cos(dlon) + std::sin(lat0 * kDeg) * std::sin(lat);
  return {row, col, 6371.0 * std::acos(std::clamp(cos_d, -1.0, 1.0))};
}

double local_grids_height_at(double range_km, float elevation) {
  return beam_height_km(slant_range_km(range_km, elevation), elevation);
}

float local_grids_at(const ModelGrid& g, const Cell& c) {
  return g.values[c.row * g.nx + c.col];
}

const ModelGrid* grid_of(const std::vector<std::pair<LocalGridKind, ModelGrid>>& grids, LocalGridKind k) {
  for (const auto& [kind, grid] : grids)
    if (kind == k) return &grid;
  return nullptr;
}

std::vector<float> grids_values(const std::vector<std::pair<LocalGridKind, ModelGrid>>& grids,
                                LocalGridKind k) {
  const ModelGrid* g = grid_of(grids, k);
  EXPECT_TRUE(g);
  std::vector<float> out;
  if (g)
    for (float v : g->values)
      if (!std::isnan(v)) out.push_back(v);
  return out;
}

double vil_layer(double dh_m, float z1, float z2) {
  const auto term = [](float z) { return std::pow(10.0, std::min(z, 56.0f) / 10.0); };
  return dh_m * 3.44e-6 * std::pow((term(z1) + term(z2)) / 2.0, 4.0 / 7.0);
}

TEST(LocalGrids, OneSweepGivesTheCompositeOnly) {
  const std::vector<SweepImage> sweeps{uniform_sweep(0.5f, 30.0f)};
  LocalGridRequest req;
  req.wanted = 0x3F;  // all six, but no freezing levels
  const auto grids = derive_local_radar_grids(sweeps, req);
  ASSERT_EQ(grids.size(), 4u);  // no hail grids without freezing levels
  const ModelGrid& comp = grids[0].second;
  EXPECT_EQ(grids[0].first, LocalGridKind::CompositeLocal);
  // Reach 2.125 + 600 x 0.25 km: the lattice's half sizes in degrees.
  const double reach = 152.125, w = reach / (111.0 * std::cos(35.0 * kDeg)), h = reach / 111.0;
  EXPECT_EQ(comp.nx, static_cast<std::uint64_t>(std::ceil(2 * w / 0.01)));
  EXPECT_EQ(comp.ny, static_cast<std::uint64_t>(std::ceil(2 * h / 0.01)));
  EXPECT_NEAR(comp.west, -97.0 - w, 1e-9);
  EXPECT_NEAR(comp.north, 35.0 + h, 1e-9);
  const Cell c = cell_east(comp, 50);
  EXPECT_FLOAT_EQ(local_grids_at(comp, c), stored(30.0f));
  // Corners lie beyond the reach: no value.
  EXPECT_TRUE(std::isnan(comp.values[0]));
  for (std::size_t k = 1; k < 4; ++k)
    for (float v : grids[k].second.values) ASSERT_TRUE(std::isnan(v)) << k;
}

TEST(LocalGrids, TwoSweepsVilEchoTopAndDensity) {
  const std::vector<SweepImage> sweeps{uniform_sweep(3.5f, 70.0f), uniform_sweep(0.5f, 40.0f)};  // any order
  LocalGridRequest req;
  req.wanted = 0x0F;
  req.echo_top_dbz = 18.0f;
  const auto grids = derive_local_radar_grids(sweeps, req);
  ASSERT_EQ(grids.size(), 4u);
  const ModelGrid& vil = *grid_of(grids, LocalGridKind::VilLocal);
  const Cell c = cell_east(vil, 80);
  const double h1 = local_grids_height_at(c.range_km, 0.5f), h2 = local_grids_height_at(c.range_km, 3.5f);
  const double want = vil_layer((h2 - h1) * 1000.0, stored(40.0f), stored(70.0f));
  EXPECT_NEAR(local_grids_at(vil, c), want, want * 1e-3);
  // Above 56 dBZ counts as 56: the same layer at 60 dBZ gives the same VIL.
  const std::vector<SweepImage> less{uniform_sweep(0.5f, 40.0f), uniform_sweep(3.5f, 60.0f)};
  const auto capped = derive_local_radar_grids(less, req);
  EXPECT_FLOAT_EQ(local_grids_at(*grid_of(capped, LocalGridKind::VilLocal), c), local_grids_at(vil, c));
  // The top sweep is above threshold: the echo top is its beam height exactly.
  const float top = local_grids_at(*grid_of(grids, LocalGridKind::EtopLocal), c);
  EXPECT_NEAR(top, h2 * 3.28084, 1e-4);
  EXPECT_NEAR(local_grids_at(*grid_of(grids, LocalGridKind::VilDensity), c), want / h2, want / h2 * 1e-3);
  EXPECT_FLOAT_EQ(local_grids_at(*grid_of(grids, LocalGridKind::CompositeLocal), c), stored(70.0f));
}

TEST(LocalGrids, EchoTopBetweenTwoSweeps) {
  const std::vector<SweepImage> sweeps{uniform_sweep(0.5f, 40.0f), uniform_sweep(4.5f, 10.0f)};
  LocalGridRequest req;
  req.wanted = 1u << 3;  // echo tops alone
  const auto grids = derive_local_radar_grids(sweeps, req);
  ASSERT_EQ(grids.size(), 1u);
  ASSERT_EQ(grids[0].first, LocalGridKind::EtopLocal);
  const Cell c = cell_east(grids[0].second, 120);
  const double h1 = local_grids_height_at(c.range_km, 0.5f), h2 = local_grids_height_at(c.range_km, 4.5f);
  const double z1 = stored(40.0f), z2 = stored(10.0f);
  const double f = (z1 - 18.0) / (z1 - z2);
  EXPECT_NEAR(local_grids_at(grids[0].second, c), (h1 + f * (h2 - h1)) * 3.28084, 1e-4);
  // Nothing reaches 45 dBZ: no echo top anywhere.
  req.echo_top_dbz = 45.0f;
  const auto none = derive_local_radar_grids(sweeps, req);
  for (float v : none[0].second.values) ASSERT_TRUE(std::isnan(v));
}

TEST(LocalGrids, HailSizeAndProbability) {
  const std::vector<SweepImage> sweeps{uniform_sweep(0.5f, 55.0f), uniform_sweep(6.0f, 60.0f),
                                       uniform_sweep(12.0f, 50.0f)};
  LocalGridRequest req;
  req.wanted = 0x30;
  req.site_elevation_m = 200;
  req.freezing_levels = std::pair{1200.0, 3200.0};  // 1 and 3 km above the radar
  const auto grids = derive_local_radar_grids(sweeps, req);
  ASSERT_EQ(grids.size(), 2u);
  const Cell c = cell_east(grids[0].second, 60);
  const double h[3] = {local_grids_height_at(c.range_km, 0.5f), local_grids_height_at(c.range_km, 6.0f),
                       local_grids_height_at(c.range_km, 12.0f)};
  const float z[3] = {stored(55.0f), stored(60.0f), stored(50.0f)};
  const auto e = [](float v) {
    return 5e-6 * std::pow(10.0, 0.084 * std::min(v, 56.0f)) * std::clamp((v - 40.0) / 10.0, 0.0, 1.0);
  };
  double shi = 0;
  for (int k = 0; k < 2; ++k) {
    const double w = std::clamp(((h[k] + h[k + 1]) / 2 - 1.0) / 2.0, 0.0, 1.0);
    shi += (h[k + 1] - h[k]) * 1000.0 * w * 0.1 * (e(z[k]) + e(z[k + 1])) / 2;
  }
  ASSERT_GT(shi, 0);
  const double wt = std::max(57.5 * 1.0 - 121.0, 1.0);  // 1
  EXPECT_EQ(grids[0].first, LocalGridKind::HailMehs);
  EXPECT_NEAR(local_grids_at(grids[0].second, c), 2.54 * std::sqrt(shi), 1e-3 * 2.54 * std::sqrt(shi));
  EXPECT_NEAR(local_grids_at(grids[1].second, c), std::clamp(29 * std::log(shi / wt) + 50, 0.0, 100.0), 0.05);

  // The probability saturates both ways: a low freezing level with strong echo
  // at 100, a high one (WT 224) at 0.
  float lo = 100, hi = 0;
  req.freezing_levels = std::pair{200.0, 2200.0};
  for (float v : grids_values(derive_local_radar_grids(sweeps, req), LocalGridKind::HailPosh))
    hi = std::max(hi, v);
  req.freezing_levels = std::pair{6200.0, 6300.0};
  const std::vector<SweepImage> weak{uniform_sweep(0.5f, 41.0f), uniform_sweep(40.0f, 41.0f)};
  for (float v : grids_values(derive_local_radar_grids(weak, req), LocalGridKind::HailPosh))
    lo = std::min(lo, v);
  EXPECT_EQ(hi, 100.0f);
  EXPECT_EQ(lo, 0.0f);
}

TEST(LocalGrids, NothingWithoutSweepsAndShrunkToTheLimit) {
  LocalGridRequest req;
  req.wanted = 0x3F;
  EXPECT_TRUE(derive_local_radar_grids({}, req).empty());
  req.wanted = 0;
  const std::vector<SweepImage> sweeps{uniform_sweep(0.5f, 30.0f), uniform_sweep(1.5f, 20.0f)};
  EXPECT_TRUE(derive_local_radar_grids(sweeps, req).empty());
  req.wanted = 1;
  req.grid_limit = 100;
  const auto grids = derive_local_radar_grids(sweeps, req);
  ASSERT_EQ(grids.size(), 1u);
  const auto& g = grids[0].second;
  EXPECT_LE(g.nx, 100u);
  EXPECT_LE(g.ny, 100u);
  EXPECT_EQ(g.values.size(), g.nx * g.ny);
  // The smallest whole factor that brings the longer side within the limit:
  // one less would not.
  req.grid_limit = 0;
  const auto whole = derive_local_radar_grids(sweeps, req);
  const auto& full = whole.at(0).second;
  ASSERT_GT(full.nx, std::max<std::uint64_t>(full.ny, 100));
  const std::uint64_t factor = (full.nx + 99) / 100;
  EXPECT_EQ(g.nx, (full.nx + factor - 1) / factor);
  EXPECT_EQ(g.ny, (full.ny + factor - 1) / factor);
  EXPECT_GT((full.nx + factor - 2) / (factor - 1), 100u);
  EXPECT_FLOAT_EQ(g.values[(g.ny / 2) * g.nx + g.nx / 2], stored(30.0f));
}

}  // namespace
}  // namespace dezova

namespace dezova {
namespace {

// A hail core a few cells across, far smaller than one block of the shrink:
// the shrunk grid keeps it, because each cell is the largest value of its
// block; and the limit is capped at the display limit.
TEST(LocalGrids, ShrinkKeepsTheLargestValueOfEachBlock) {
  auto low = test::blank_image(Moment::Reflectivity, {.elevation_deg = 0.5f});
  test::fill_codes(low, 0, low.az_bins, 0, low.gate_count,
                   test::lowest_code_at_least(Moment::Reflectivity, 20));
  test::fill_codes(low, 100, 3, 300, 8, test::lowest_code_at_least(Moment::Reflectivity, 65));
  const std::vector<SweepImage> sweeps{low, uniform_sweep(1.5f, 10.0f)};
  LocalGridRequest req;
  req.wanted = 0x01;
  req.grid_limit = 0;  // the cap
  const auto full = derive_local_radar_grids(sweeps, req);
  req.grid_limit = 20;
  const auto small = derive_local_radar_grids(sweeps, req);
  ASSERT_EQ(full.size(), 1u);
  ASSERT_EQ(small.size(), 1u);
  const auto& f = full[0].second;
  const auto& s = small[0].second;
  ASSERT_GT(std::max(f.nx, f.ny), 20u);
  const auto expected = resample_mrms_grid_parallel(f, 20);
  ASSERT_EQ(s.nx, expected.nx);
  ASSERT_EQ(s.ny, expected.ny);
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    if (std::isnan(expected.values[i]))
      EXPECT_TRUE(std::isnan(s.values[i])) << i;
    else
      EXPECT_EQ(s.values[i], expected.values[i]) << i;
  }
  const auto peak = [](const ModelGrid& g) {
    float m = -1000;
    for (float v : g.values)
      if (!std::isnan(v)) m = std::max(m, v);
    return m;
  };
  EXPECT_EQ(peak(f), stored(65.0f));
  EXPECT_EQ(peak(s), peak(f));
  EXPECT_EQ(s.west, f.west);
  EXPECT_EQ(s.north, f.north);
  // Above the cap: the cap.
  req.grid_limit = 100000;
  const auto capped = derive_local_radar_grids(sweeps, req);
  EXPECT_EQ(capped[0].second.nx, f.nx);
}

}  // namespace
}  // namespace dezova
