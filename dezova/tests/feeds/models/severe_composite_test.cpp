// Severe-parameter grids from synthetic ingredient grids whose cells hold
// hand-worked cases, and the source rules of the composite fetch.

#include <gtest/gtest.h>

#include <cmath>

#include "dezova/feeds/models/severe_composite.hpp"
#include "dezova/feeds/models/sounding_indices.hpp"

namespace {

using dezova::RegionalModel;
using dezova::SevereParam;

constexpr float kSevereCompositeNaN = std::numeric_limits<float>::quiet_NaN();

// One grid per ingredient, cell i holding cells[i][ingredient].
std::vector<dezova::ModelGrid> grids_of(const std::vector<std::vector<float>>& cells,
                                        std::size_t ingredients) {
  std::vector<dezova::ModelGrid> out(ingredients);
  for (std::size_t k = 0; k < ingredients; ++k) {
    out[k].nx = cells.size();
    out[k].ny = 1;
    out[k].west = -100 + static_cast<double>(k);  // only the first grid's bounds count
    out[k].east = -90;
    out[k].north = 40;
    out[k].south = 39;
    for (const auto& c : cells) out[k].values.push_back(c[k]);
  }
  return out;
}

const base::SysTime kRun{std::chrono::hours(24 * 19860 + 12)};

TEST(SevereComposite, FixedLayerCellsMatchHandWorkedValues) {
  struct Case {
    SevereParam p;
    std::vector<float> x;  // ingredient values in request order
    float want;            // NaN: no value
  } cases[] = {
      // CAPE 3000, 0-1 km helicity 300, shear (15, 20) = 25 m/s, LCL 800 m up: 2 x 2 x 1 x 1.
      {SevereParam::Stp, {3000, 300, 15, 20, 1300, 500}, 4.0f},
      {SevereParam::Stp, {3000, 300, 9, 0, 1300, 500}, 0.0f},     // shear below 10 m/s
      {SevereParam::Stp, {3000, 300, 15, 20, 3000, 500}, 0.0f},   // LCL 2500 m up
      {SevereParam::Stp, {3000, 300, 15, 20, 1000, 1500}, 4.0f},  // LCL below ground counts as 0
      {SevereParam::Scp, {2000, -50, 15, 0}, 0.0f},
      {SevereParam::Scp, {2000, 200, 15, 0}, 6.0f},  // 2 x 4 x 0.75
      {SevereParam::Ehi, {1600, 200}, 2.0f},
      {SevereParam::Ehi, {1600, -200}, -2.0f},
      {SevereParam::Ehi, {kSevereCompositeNaN, 200}, kSevereCompositeNaN},
      {SevereParam::Lapse700500, {268.15f, 3000, 253.15f, 5700}, 15.0f / 2.7f},
      {SevereParam::Lapse850500, {268.15f, 3000, 253.15f, 3000}, kSevereCompositeNaN},  // no depth
  };
  for (const auto& c : cases) {
    const auto g =
        dezova::combine_severe_ingredients(c.p, RegionalModel::Hrrr, grids_of({c.x}, c.x.size()), kRun);
    ASSERT_TRUE(g) << g.error();
    ASSERT_EQ(g->values.size(), 1u);
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(g->values[0])) << dezova::severe_param_name(c.p);
    else
      EXPECT_NEAR(g->values[0], c.want, 1e-5) << dezova::severe_param_name(c.p) << " " << c.x[0];
    EXPECT_EQ(g->west, -100.0);
    EXPECT_EQ(g->valid_time, dezova::GridTime{kRun});
  }
}

TEST(SevereComposite, GridsOfDifferentSizesDisagree) {
  auto grids = grids_of({{1600, 200}, {1600, 200}}, 2);
  grids[1].ny = 2;
  const auto g = dezova::combine_severe_ingredients(SevereParam::Ehi, RegionalModel::Rap, grids, kRun);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(), "RAP ingredient grids disagree");
  auto lapse = grids_of({{1, 2, 3, 4}}, 4);
  lapse[2].nx = 5;
  EXPECT_EQ(
      dezova::combine_severe_ingredients(SevereParam::Lapse850500, RegionalModel::Nbm, lapse, kRun).error(),
      "NBM lapse-rate grids disagree");
}

TEST(SevereComposite, EffectiveLayerCellsComeFromTheirColumns) {
  const auto specs = dezova::severe_ingredients(SevereParam::EffSrh);
  ASSERT_EQ(specs.size(), 145u);
  EXPECT_EQ(specs[0].name, "TMP");
  EXPECT_EQ(specs[0].level, "1000 mb");
  EXPECT_EQ(specs[144].name, "VGRD");
  EXPECT_EQ(specs[144].level, "100 mb");
  EXPECT_EQ(specs[5 * 20].level, "500 mb");
  EXPECT_EQ(specs[5 * 21].level, "450 mb");
  EXPECT_EQ(dezova::severe_source(SevereParam::EffSrh, RegionalModel::Nbm), RegionalModel::HrrrPressure);
  EXPECT_EQ(dezova::severe_source(SevereParam::Scp, RegionalModel::Rap), RegionalModel::Rap);

  // Cell 0: a warm moist column; cell 1: the same with only three complete
  // levels; cell 2: a cold dry column with no inflow layer.
  const double p[29] = {1000, 975, 950, 925, 900, 875, 850, 825, 800, 775, 750, 725, 700, 675, 650,
                        625,  600, 575, 550, 525, 500, 450, 400, 350, 300, 250, 200, 150, 100};
  // A warm moist afternoon profile, interpolated in log pressure onto the 29 levels.
  const double tp[] = {1000, 925, 850, 700, 600, 500, 400, 300, 250, 200, 150, 100};
  const double tt[] = {30, 24, 19, 9, 1, -8, -20, -36, -46, -54, -60, -65};
  const double td[] = {23, 20, 16, -1, -14, -24, -35, -50, -60, -70, -75, -80};
  std::vector<dezova::SoundingLevel> moist;
  for (int i = 0; i < 29; ++i) {
    int k = 0;
    while (k < 10 && tp[k + 1] > p[i]) ++k;
    const double f = std::log(tp[k] / p[i]) / std::log(tp[k] / tp[k + 1]);
    const double g = std::log(1000.0 / p[i]);
    moist.push_back(
        {p[i], tt[k] + f * (tt[k + 1] - tt[k]), td[k] + f * (td[k + 1] - td[k]), 12.0 * g, 6.0 * g * g});
  }
  auto heights = dezova::compute_level_heights(moist);
  for (auto& h : heights) h += 350.0;  // geopotential heights over low ground
  std::vector<std::vector<float>> cells(3, std::vector<float>(145));
  for (int i = 0; i < 29; ++i) {
    const float col[5] = {static_cast<float>(moist[i].temp_c + 273.15),
                          static_cast<float>(moist[i].dewpt_c + 273.15), static_cast<float>(heights[i]),
                          static_cast<float>(moist[i].u_ms), static_cast<float>(moist[i].v_ms)};
    for (int k = 0; k < 5; ++k) {
      cells[0][5 * i + k] = col[k];
      cells[1][5 * i + k] = i < 3 ? col[k] : (k == 1 ? kSevereCompositeNaN : col[k]);
      cells[2][5 * i + k] = k == 0 ? 230.0f : k == 1 ? 190.0f : col[k];
    }
  }
  for (auto which : {SevereParam::EffShear, SevereParam::EffSrh, SevereParam::StpEff}) {
    const auto g =
        dezova::combine_severe_ingredients(which, RegionalModel::HrrrPressure, grids_of(cells, 145), kRun);
    ASSERT_TRUE(g) << g.error();
    // The cell is the column's parameter on the grid's own (32-bit) values.
    std::vector<dezova::SoundingLevel> col;
    std::vector<double> z;
    for (int i = 0; i < 29; ++i) {
      col.push_back({p[i], double(cells[0][5 * i]) - 273.15, double(cells[0][5 * i + 1]) - 273.15,
                     double(cells[0][5 * i + 3]), double(cells[0][5 * i + 4])});
      z.push_back(cells[0][5 * i + 2]);
    }
    const auto e = which == SevereParam::EffShear ? dezova::EffectiveParameter::EffShear
                   : which == SevereParam::EffSrh ? dezova::EffectiveParameter::EffSrh
                                                  : dezova::EffectiveParameter::StpEff;
    const auto want = dezova::effective_layer_parameter(col, z, e);
    ASSERT_TRUE(want) << dezova::severe_param_name(which);
    EXPECT_EQ(g->values[0], static_cast<float>(*want)) << dezova::severe_param_name(which);
    EXPECT_TRUE(std::isnan(g->values[1]));
    EXPECT_TRUE(std::isnan(g->values[2]));
  }
}

TEST(SevereComposite, FixedLayerTornadoParameterNeedsTheSurfaceFile) {
  base::HttpClient client;  // never used: the source is refused first
  const auto g = dezova::compute_severe_composite_grids(client, SevereParam::Stp, RegionalModel::Rap);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(), "STP needs an LCL height only the HRRR surface file publishes — use the HRRR source");
}

}  // namespace
