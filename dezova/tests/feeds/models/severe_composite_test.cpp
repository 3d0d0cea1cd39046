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
  // Transposes the table: out[k].values[i] is cells[i][k], laid out as a single row of cells.
  // Every inner vector must hold at least `ingredients` values, since c[k] is read unchecked.
  std::vector<dezova::ModelGrid> out(ingredients);
  for (std::size_t k = 0; k < ingredients; ++k) {
    out[k].nx = cells.size();
    out[k].ny = 1;
    // West moves one degree per ingredient (-100, -99, ...), so a result whose west is -100 took
    // its bounds from grid 0.
    out[k].west = -100 + static_cast<double>(k);  // only the first grid's bounds count
    out[k].east = -90;
    out[k].north = 40;
    out[k].south = 39;
    for (const auto& c : cells) out[k].values.push_back(c[k]);
  }
  return out;
}

// Day 19860 after the Unix epoch at noon, 2024-05-17 12:00 UTC.
const base::SysTime kRun{std::chrono::hours(24 * 19860 + 12)};

TEST(SevereComposite, FixedLayerCellsMatchHandWorkedValues) {
  // SCP is 2000/1000 x 200/50 x 15/20 = 6 and falls to 0 for negative helicity, while EHI keeps
  // the sign: 1600 x -200 / 160000 = -2. The 700-500 hPa lapse rate is 15 K over 2.7 km, about
  // 5.56 K/km; two equal heights leave no depth to divide by, so that cell is NaN.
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
    // EXPECT_NEAR fails when either side is NaN, so a cell expected to be empty needs its own
    // branch.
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
  // The third of four grids is the odd one out, so comparing just the first two would miss it.
  // Lapse rates report the mismatch in their own words.
  lapse[2].nx = 5;
  EXPECT_EQ(
      dezova::combine_severe_ingredients(SevereParam::Lapse850500, RegionalModel::Nbm, lapse, kRun).error(),
      "NBM lapse-rate grids disagree");
}

TEST(SevereComposite, EffectiveLayerCellsComeFromTheirColumns) {
  const auto specs = dezova::severe_ingredients(SevereParam::EffSrh);
  // 29 pressure levels times 5 fields. Field k of level i sits at 5 * i + k in the order TMP, DPT,
  // HGT, UGRD, VGRD, and the cells filled below rely on it.
  ASSERT_EQ(specs.size(), 145u);
  EXPECT_EQ(specs[0].name, "TMP");
  EXPECT_EQ(specs[0].level, "1000 mb");
  EXPECT_EQ(specs[144].name, "VGRD");
  EXPECT_EQ(specs[144].level, "100 mb");
  // Levels step by 25 hPa as far as 500 and by 50 from there: (1000 - 500) / 25 = 20 puts 500 hPa
  // at level 20.
  EXPECT_EQ(specs[5 * 20].level, "500 mb");
  EXPECT_EQ(specs[5 * 21].level, "450 mb");
  // The effective-layer parameter is computed from whole columns, so an NBM request goes to the
  // HRRR pressure-level source; SCP stays with the model asked for.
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
    // Stops at the first segment whose upper end tp[k + 1] is at or below p[i]. The bound of 10
    // keeps k + 1 inside the 12 entries, so 100 hPa uses the last segment.
    int k = 0;
    while (k < 10 && tp[k + 1] > p[i]) ++k;
    // Share of the segment covered in log pressure. At 975 hPa k is 0 and f = ln(1000/975) /
    // ln(1000/925), about 0.32, which gives 30 - 0.32 x 6, about 28.1 Celsius.
    const double f = std::log(tp[k] / p[i]) / std::log(tp[k] / tp[k + 1]);
    // Zero at 1000 hPa and growing upward, so the wind starts calm, then strengthens and turns
    // with height, giving the column shear and helicity.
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
      // From the fourth level up the dew point is NaN, and one absent field makes a level
      // incomplete, so just 1000, 975 and 950 hPa remain.
      cells[1][5 * i + k] = i < 3 ? col[k] : (k == 1 ? kSevereCompositeNaN : col[k]);
      // A uniform 230 K with a 190 K dew point has no buoyant parcel. Heights and winds stay those
      // of cell 0, so the empty result comes from temperature and moisture.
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
      // Rebuilt from the grid's floats and not from `moist`: the rounding shifts the inputs
      // slightly, and the comparison below is exact.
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

// A 7 x 5 grid of warm-sector columns, varied from cell to cell, for the
// row-block path; `p` chooses fixed-layer or column ingredients.
std::vector<dezova::ModelGrid> severe_block_grids(SevereParam p) {
  const auto specs = dezova::severe_ingredients(p);
  std::vector<std::vector<float>> cells(35, std::vector<float>(specs.size()));
  for (std::size_t c = 0; c < cells.size(); ++c) {
    // Makes neighbouring cells differ, so a value taken from the wrong cell or row shows up in the
    // block comparison.
    const double wobble = std::sin(static_cast<double>(c) * 0.9);
    for (std::size_t k = 0; k < specs.size(); ++k) {
      const auto& f = specs[k];
      // Reads the leading number: "850 mb" gives 850, while "surface" gives 0 and is taken as 1000
      // hPa below.
      const double hpa = std::atof(f.level.c_str());
      // Standard-atmosphere height of a pressure; 500 hPa gives about 5.6 km.
      const double z = 44330.0 * (1.0 - std::pow((hpa > 0 ? hpa : 1000.0) / 1013.25, 0.1903));
      const double t = std::max(300.0 + 3.0 * wobble - 0.0068 * z, 213.0);
      double v = f.name == "TMP"    ? t
                 : f.name == "DPT"  ? t - 2.0 - 0.0025 * z - wobble
                 : f.name == "HGT"  ? z
                 : f.name == "UGRD" ? 4.0 + 0.004 * z + 3.0 * wobble
                 : f.name == "VGRD" ? 8.0 + 0.0015 * z - 2.0 * wobble
                 : f.name == "CAPE" ? 2500.0 + 1500.0 * wobble
                 : f.name == "HLCY" ? 180.0 + 120.0 * wobble
                                    : 18.0 + 6.0 * wobble;
      if (f.name == "HGT" && f.level == "surface") v = 350.0;
      // Cell 17 is row 2, column 3 of the 7 x 5 grid. For EffSrh ingredient 0 is the 1000 hPa
      // temperature, so there the cell loses one level, not its whole column.
      cells[c][k] = static_cast<float>(c == 17 && k == 0 ? std::nan("") : v);  // one cell without data
    }
  }
  auto grids = grids_of(cells, specs.size());
  for (auto& g : grids) g.nx = 7, g.ny = 5;
  return grids;
}

TEST(SevereComposite, RowBlocksGiveTheCellsOfTheWholeGrid) {
  for (const auto p : {SevereParam::Stp, SevereParam::EffSrh, SevereParam::StpEff}) {
    SCOPED_TRACE(dezova::severe_param_name(p));
    const auto grids = severe_block_grids(p);
    const auto whole = dezova::combine_severe_ingredients(p, RegionalModel::HrrrPressure, grids, kRun);
    ASSERT_TRUE(whole) << whole.error();
    std::size_t valid = 0;
    // NaN cells match each other below, so most of the 35 must hold numbers for the comparison to
    // mean anything.
    for (const float v : whole->values) valid += std::isfinite(v);
    EXPECT_GE(valid, 30u);
    // Single rows, an uneven split (2, 2, 1), the whole grid at once, and a block larger than the
    // grid.
    for (const std::uint64_t block : {1u, 2u, 5u, 9u}) {
      std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
      // Each block is copied out, so a cell read from outside its block reads garbage.
      std::vector<std::vector<float>> held;
      const auto rows = [&](std::uint64_t first,
                            std::uint64_t count) -> base::Result<std::vector<std::span<const float>>> {
        asked.emplace_back(first, count);
        // Ends the spans handed out by the previous call, so the combiner must be done with one
        // block before it asks for the next.
        held.clear();
        std::vector<std::span<const float>> out;
        for (const auto& g : grids) {
          held.emplace_back(g.values.begin() + first * 7, g.values.begin() + (first + count) * 7);
          // The span points into the inner vector's buffer, which stays put when `held` grows and
          // moves its elements.
          out.emplace_back(held.back());
        }
        return out;
      };
      const auto got = dezova::combine_severe_ingredient_rows(p, grids.front(), block, rows, kRun);
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->nx, 7u);
      EXPECT_EQ(got->ny, 5u);
      EXPECT_EQ(got->west, grids.front().west);
      ASSERT_EQ(got->values.size(), whole->values.size());
      for (std::size_t i = 0; i < got->values.size(); ++i)
        EXPECT_TRUE(got->values[i] == whole->values[i] ||
                    (std::isnan(got->values[i]) && std::isnan(whole->values[i])))
            << "block " << block << " cell " << i;
      // Blocks must come in order without gap or overlap, the last one cut to the rows left: size
      // 2 asks for (0, 2), (2, 2), (4, 1), and size 9 for (0, 5).
      std::uint64_t next = 0;
      for (const auto& [first, count] : asked) {
        EXPECT_EQ(first, next);
        EXPECT_EQ(count, std::min<std::uint64_t>(block, 5 - first));
        next += count;
      }
      EXPECT_EQ(next, 5u);
    }
  }
  // A block that cannot be had ends the grid with its reason; a short one is refused.
  const auto grids = severe_block_grids(SevereParam::EffSrh);
  const auto failing = dezova::combine_severe_ingredient_rows(
      SevereParam::EffSrh, grids.front(), 2,
      [](std::uint64_t first, std::uint64_t) -> base::Result<std::vector<std::span<const float>>> {
        if (first >= 2) return base::fail("row block 2 lost");
        // Static because the returned spans must outlive the call. 14 values are two rows of 7,
        // shared by the 145 ingredients.
        static const std::vector<float> row(14, 280.0f);
        return std::vector<std::span<const float>>(145, std::span(row));
      },
      kRun);
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error(), "row block 2 lost");
  const auto short_block = dezova::combine_severe_ingredient_rows(
      SevereParam::EffSrh, grids.front(), 2,
      [](std::uint64_t, std::uint64_t) -> base::Result<std::vector<std::span<const float>>> {
        // One value short of the two rows asked for.
        static const std::vector<float> row(13, 280.0f);
        return std::vector<std::span<const float>>(145, std::span(row));
      },
      kRun);
  ASSERT_FALSE(short_block);
  EXPECT_EQ(short_block.error(), "severe composite ingredients are missing");
  // Grids whose values do not fill their size disagree rather than being read past their end.
  auto ragged = severe_block_grids(SevereParam::Scp);
  // The grids still agree with one another at 7 x 6 but hold 35 values where 42 are claimed, so
  // comparing their sizes alone would not find it.
  for (auto& g : ragged) g.ny = 6;
  const auto bad = dezova::combine_severe_ingredients(SevereParam::Scp, RegionalModel::Hrrr, ragged, kRun);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "HRRR ingredient grids disagree");
}

TEST(SevereComposite, FixedLayerTornadoParameterNeedsTheSurfaceFile) {
  base::HttpClient client;  // never used: the source is refused first
  const auto g = dezova::compute_severe_composite_grids(client, SevereParam::Stp, RegionalModel::Rap);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(), "STP needs an LCL height only the HRRR surface file publishes — use the HRRR source");
}

}  // namespace
