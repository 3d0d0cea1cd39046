// Sounding indices on profiles worked out by hand: an isothermal column with a
// straight hodograph (heights, helicity and shear in closed form; its dry
// parcel is never buoyant, so it has no CIN), a dry parcel with planted
// buoyancy crossings, the pseudo-adiabat against a fine independent
// integration, and the effective inflow layer of a moist column.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "dezova/feeds/models/severe_composite.hpp"
#include "dezova/feeds/models/sounding_indices.hpp"
#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"

namespace {

using dezova::EffectiveParameter;
using dezova::SevereParam;
using dezova::SoundingLevel;

constexpr double kR = 287.04, kG = 9.80665;
const double kScaleHeight = 273.15 * kR / kG;  // of a 0 degC column

// Levels every 1000 m of a 0 degC column, the wind `shear` m/s per km from the west.
std::vector<SoundingLevel> isothermal(int n, double shear, double dewpt = -80.0) {
  std::vector<SoundingLevel> out;
  for (int i = 0; i < n; ++i)
    out.push_back({1000.0 * std::exp(-1000.0 * i / kScaleHeight), 0.0, dewpt, shear * i, 0.0});
  return out;
}

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SoundingIndices, IsothermalColumnWithAStraightHodographMatchesTheGoldenCsv) {
  dezova::ModelSounding s;
  s.levels = isothermal(8, 6.0);
  const auto heights = dezova::compute_level_heights(s.levels);
  for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], 1000.0 * i, 1e-6);
  // Storm motion: the 0-6 km mean (18, 0) turned 7.5 m/s to the right of the
  // eastward shear, so v = -7.5 and the helicity is 7.5 x the wind gained.
  const auto motion = dezova::bunkers_right_motion(s.levels);
  ASSERT_TRUE(motion);
  EXPECT_NEAR(motion->u, 18.0, 1e-9);
  EXPECT_NEAR(motion->v, -7.5, 1e-9);
  EXPECT_NEAR(*dezova::storm_relative_helicity(s.levels, 1000.0), 45.0, 1e-6);
  EXPECT_NEAR(*dezova::storm_relative_helicity(s.levels, 3000.0), 135.0, 1e-6);
  const auto golden = test_support::source_dir() / "dezova/tests/fixtures/soundings/isothermal-dry.csv";
  EXPECT_EQ(dezova::format_sounding_csv(s), read_text(golden));
}

TEST(SoundingIndices, SurfaceParcelOfThirtyOverTwentyCondensesNear1265m) {
  std::vector<SoundingLevel> l = {{1000, 30, 20, 0, 0}, {900, 22, 10, 0, 0}, {800, 15, 0, 0, 0}};
  const auto p = dezova::lift_parcel(l, 0);
  ASSERT_TRUE(p);
  // e = 23.37 hPa, TL = 290.81 K, pL = 864.5 hPa.
  const double tl = 2840.0 / (3.5 * std::log(303.15) - std::log(23.37) - 4.805) + 55.0;
  EXPECT_NEAR(tl, 290.81, 0.01);
  EXPECT_NEAR(p->lcl_m, 1265.0, 1.5);
  // Below the condensation level the parcel follows the dry adiabat exactly.
  EXPECT_NEAR(p->parcel_temp_c[1], 303.15 * std::pow(0.9, 0.2854) - 273.15, 1e-9);
}

TEST(SoundingIndices, PseudoAdiabatAgreesWithAFineIntegration) {
  // Saturated at 20 degC, 1000 hPa: the condensation level is the start.
  std::vector<SoundingLevel> l = {{1000, 20, 20, 0, 0}, {850, 0, -20, 0, 0}, {500, -30, -50, 0, 0}};
  const auto p = dezova::lift_parcel(l, 0);
  ASSERT_TRUE(p);
  // Runge-Kutta with 0.01 hPa steps on the same saturated lapse rate.
  const auto rate = [](double pr, double t) {
    const double tc = t - 273.15, es = 6.112 * std::exp(17.67 * tc / (tc + 243.5));
    const double rs = 0.622 * es / std::max(pr - es, 1.0);
    return (kR * t + 2.501e6 * rs) / (pr * (1005.7 + 2.501e6 * 2.501e6 * 0.622 * rs / (kR * t * t)));
  };
  const double tl = p->parcel_temp_c[0] + 273.15;
  double t = tl, pr = l[0].pressure_hpa * std::pow(1.0, 1.0);
  // The parcel condenses a little below 1000 hPa; integrate from there.
  const double e = 6.112 * std::exp(17.67 * 20.0 / 263.5);
  const double tlcl = 2840.0 / (3.5 * std::log(293.15) - std::log(e) - 4.805) + 55.0;
  pr = 1000.0 * std::pow(tlcl / 293.15, 3.5038542396636303);
  t = tlcl;
  const double h = 0.01;
  for (const double target : {850.0, 500.0}) {
    while (pr - h >= target) {
      const double k1 = rate(pr, t), k2 = rate(pr - h / 2, t - h / 2 * k1);
      const double k3 = rate(pr - h / 2, t - h / 2 * k2), k4 = rate(pr - h, t - h * k3);
      t -= h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
      pr -= h;
    }
    const double expect = t - 273.15;
    const double got = p->parcel_temp_c[target == 850.0 ? 1 : 2];
    EXPECT_NEAR(got, expect, 0.02) << target;
  }
  EXPECT_GT(p->cape_jkg, 0.0);
}

TEST(SoundingIndices, DryParcelWithPlantedCrossingsGivesItsAreasAndLevels) {
  // A parcel far too dry to condense; the environment is set against its dry
  // adiabat: level 1 a kelvin warmer than the parcel, levels 2 and 3 a kelvin
  // cooler, level 4 a kelvin warmer again.
  const double p[] = {1000, 900, 800, 700, 600};
  const double offset[] = {0, 1, -1, -1, 1};  // environment minus parcel, K
  std::vector<SoundingLevel> l;
  for (int i = 0; i < 5; ++i) {
    const double parcel = 303.15 * std::pow(p[i] / 1000.0, 0.2854);
    l.push_back({p[i], parcel + offset[i] - 273.15, -60.0, 0, 0});
  }
  const auto r = dezova::lift_parcel(l, 0);
  ASSERT_TRUE(r);
  std::vector<double> h{0};
  for (int i = 1; i < 5; ++i)
    h.push_back(h.back() +
                std::log(p[i - 1] / p[i]) * ((l[i - 1].temp_c + l[i].temp_c) / 2 + 273.15) * kR / kG);
  const auto d = [&](int k) { return std::log(p[k] / p[k + 1]); };
  EXPECT_NEAR(r->cape_jkg, kR * (0.5 * d(1) + d(2) + 0.5 * d(3)), 1e-6);
  ASSERT_TRUE(r->cin_jkg);
  EXPECT_NEAR(*r->cin_jkg, -kR * (0.5 * d(0) + 0.5 * d(1)), 1e-6);
  ASSERT_TRUE(r->lfc_m && r->el_m);
  EXPECT_NEAR(*r->lfc_m, h[1] + 0.5 * (h[2] - h[1]), 1e-6);
  EXPECT_NEAR(*r->el_m, h[3] + 0.5 * (h[4] - h[3]), 1e-6);

  // Buoyant from the start and never crossing upward: LFC 0, no EL.
  std::vector<SoundingLevel> warm;
  for (int i = 0; i < 5; ++i)
    warm.push_back({p[i], 303.15 * std::pow(p[i] / 1000.0, 0.2854) - (i ? 2.0 : 0.0) - 273.15, -60, 0, 0});
  const auto w = dezova::lift_parcel(warm, 0);
  ASSERT_TRUE(w);
  EXPECT_GT(w->cape_jkg, 0);
  EXPECT_EQ(w->lfc_m, 0.0);
  EXPECT_FALSE(w->el_m);
  EXPECT_EQ(w->cin_jkg, 0.0);

  // Never buoyant: no CAPE and no LFC, so nothing inhibits convection that cannot
  // happen: the parcel has no CIN (rather than the negative area of the whole column).
  const auto cold = dezova::lift_parcel(isothermal(5, 0.0), 0);
  ASSERT_TRUE(cold);
  EXPECT_EQ(cold->cape_jkg, 0.0);
  EXPECT_FALSE(cold->lfc_m);
  EXPECT_FALSE(cold->cin_jkg);
}

TEST(SoundingIndices, ShortOrShallowProfilesHaveNoIndices) {
  const auto two = isothermal(2, 6.0);
  EXPECT_FALSE(dezova::lift_parcel(two, 0));
  EXPECT_FALSE(dezova::lift_parcel(isothermal(8, 6.0), 6));  // two levels left
  EXPECT_FALSE(dezova::compute_sounding_indices(two));
  dezova::ModelSounding s{two, 0, 0, {}, 0};
  EXPECT_EQ(dezova::format_sounding_csv(s),
            "index,value\nesrh_m2s2,\nebwd_kt,\nstp_effective,\n\n"
            "pressure_hpa,height_m,temp_c,dewpt_c,u_ms,v_ms\n1000,0,0.0,-80.0,0.0,0.0\n"
            "882,1000,0.0,-80.0,6.0,0.0\n");
  // Top below 6 km: no storm motion, so no helicity and no indices.
  EXPECT_FALSE(dezova::bunkers_right_motion(isothermal(6, 6.0)));
  EXPECT_FALSE(dezova::compute_sounding_indices(isothermal(6, 6.0)));
}

TEST(SoundingIndices, HelicityLayersCountWholeStepsOnly) {
  const auto l = isothermal(8, 6.0);
  const auto h = dezova::compute_level_heights(l);
  // 7.5 m/s x the wind gained over the whole 250 m steps of the layer.
  struct Case {
    double bottom, top, expect;
  } cases[] = {{0, 900, 7.5 * 6.0 * 0.75}, {0, 1000, 7.5 * 6.0}, {500, 700, 0.0}, {1200, 1450, 7.5 * 1.5}};
  for (const auto& c : cases)
    EXPECT_NEAR(*dezova::layer_storm_relative_helicity(l, h, c.bottom, c.top), c.expect, 1e-6) << c.top;
  // Above the top there is no wind, so no helicity.
  EXPECT_FALSE(dezova::layer_storm_relative_helicity(l, h, 6000, 7500));
  // Winds: below the lowest level the lowest wind, above the top none, and
  // two levels at one height do not divide by zero.
  EXPECT_EQ(dezova::wind_at_height(l, h, -50)->u, 0.0);
  EXPECT_FALSE(dezova::wind_at_height(l, h, 7000.5));
  const std::vector<double> flat{0, 0, 1000};
  const auto w = dezova::wind_at_height(std::span(l).first(3), flat, 0.0);
  EXPECT_EQ(w->u, 0.0);
  const auto w2 = dezova::wind_at_height(std::span(l).first(3), flat, 500.0);
  EXPECT_NEAR(w2->u, 9.0, 1e-9);
}

// A warm moist column with veering wind; `dry_surface` makes the lowest level
// too dry to feed a storm, so the inflow layer starts above it.
std::vector<SoundingLevel> moist_column(bool dry_surface) {
  const double p[] = {1000, 925, 850, 700, 600, 500, 400, 300, 250, 200, 150, 100};
  const double t[] = {30, 24, 19, 9, 1, -8, -20, -36, -46, -54, -60, -65};
  const double td[] = {23, 20, 16, -1, -14, -24, -35, -50, -60, -70, -75, -80};
  std::vector<SoundingLevel> out;
  for (int i = 0; i < 12; ++i) out.push_back({p[i], t[i], td[i], 2.0 * i, 1.0 * i});
  if (dry_surface) {
    out[0].temp_c = 24;
    out[0].dewpt_c = -25;
  }
  return out;
}

TEST(SoundingIndices, EffectiveLayerOfAnElevatedBaseKeepsItsEquilibriumLevelOnce) {
  const auto l = moist_column(true);
  // Geopotential-like heights: the column stands on 1500 m of terrain.
  auto h = dezova::compute_level_heights(l);
  for (auto& z : h) z += 1500.0;
  std::vector<std::optional<dezova::ParcelResult>> parcels;
  for (std::size_t i = 0; i < l.size(); ++i) parcels.push_back(dezova::lift_parcel(l, i));
  ASSERT_TRUE(parcels[0]);
  EXPECT_LT(parcels[0]->cape_jkg, 100.0);  // the dry surface does not qualify
  ASSERT_TRUE(parcels[1] && parcels[1]->cape_jkg >= 100 && *parcels[1]->cin_jkg >= -250);
  std::size_t top = 1;
  while (parcels[top + 1] && parcels[top + 1]->cape_jkg >= 100 && *parcels[top + 1]->cin_jkg >= -250) ++top;
  std::size_t best = 1;
  for (std::size_t i = 1; i <= top; ++i)
    if (parcels[i]->cape_jkg >= parcels[best]->cape_jkg) best = i;
  ASSERT_TRUE(parcels[best]->el_m);
  const double base_h = h[1];
  const double mid = base_h + 0.5 * (h[0] + *parcels[best]->el_m - base_h);
  const auto lo = dezova::wind_at_height(l, h, base_h);
  const auto up = dezova::wind_at_height(l, h, mid);
  const auto ebwd = dezova::effective_layer_parameter(l, h, EffectiveParameter::EffShear);
  ASSERT_TRUE(ebwd);
  EXPECT_NEAR(*ebwd, std::hypot(up->u - lo->u, up->v - lo->v) * 1.943844, 1e-9);
  const auto esrh = dezova::effective_layer_parameter(l, h, EffectiveParameter::EffSrh);
  EXPECT_NEAR(*esrh, *dezova::layer_storm_relative_helicity(l, h, base_h, h[top]), 1e-9);
  const auto stp = dezova::effective_layer_parameter(l, h, EffectiveParameter::StpEff);
  ASSERT_TRUE(stp);
  EXPECT_GE(*stp, 0.0);
}

TEST(SoundingIndices, EffectiveIndicesNeedAnInflowLayerAndNeverGoNegative) {
  // No level with CAPE: nothing at all.
  dezova::ModelSounding stable{isothermal(8, 6.0), 0, 0, {}, 0};
  EXPECT_FALSE(dezova::compute_effective_indices(stable));
  for (auto which : {EffectiveParameter::EffShear, EffectiveParameter::EffSrh, EffectiveParameter::StpEff})
    EXPECT_FALSE(dezova::effective_layer_parameter(stable.levels,
                                                   dezova::compute_level_heights(stable.levels), which));
  dezova::ModelSounding moist{moist_column(false), 0, 0, {}, 0};
  const auto e = dezova::compute_effective_indices(moist);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->ebwd_kt);
  // A wind that backs with height (a counter-clockwise hodograph round the
  // storm) gives negative helicity, and STP is then 0, not negative.
  const auto h = dezova::compute_level_heights(moist.levels);
  for (std::size_t i = 0; i < moist.levels.size(); ++i) {
    const double a = 4.71238898 * std::min(h[i] / 6000.0, 1.0);
    moist.levels[i].u_ms = 20.0 * std::cos(a);
    moist.levels[i].v_ms = 20.0 * std::sin(a);
  }
  const auto back = dezova::compute_effective_indices(moist);
  ASSERT_TRUE(back);
  EXPECT_LT(back->esrh_m2s2, 0.0);
  EXPECT_EQ(back->stp_effective, 0.0);
  const auto fixed = dezova::compute_sounding_indices(moist.levels);
  ASSERT_TRUE(fixed);
  EXPECT_GT(fixed->sbcape_jkg, 1000.0);
  EXPECT_EQ(fixed->ehi_0_1, fixed->sbcape_jkg * fixed->srh_0_1_m2s2 / 160000.0);
}

// A profile of test-support/sounding-reference.py and the figures its
// independent computation gives.
struct SoundingReference {
  std::vector<SoundingLevel> levels;
  std::map<std::string, double> ref;
};

SoundingReference read_sounding_reference(const std::filesystem::path& file) {
  SoundingReference r;
  std::ifstream in(file);
  std::string kind;
  while (in >> kind) {
    if (kind == "level") {
      SoundingLevel l;
      in >> l.pressure_hpa >> l.temp_c >> l.dewpt_c;
      r.levels.push_back(l);
    } else {
      std::string key;
      double value = 0;
      in >> key >> value;
      r.ref[key] = value;
    }
  }
  return r;
}

// The lapse rate between a level and 500 hPa as the grid parameter computes
// it, from the profile's temperatures and its hypsometric heights.
double sounding_lapse_rate(const std::vector<SoundingLevel>& levels, double low_hpa, SevereParam p) {
  const auto h = dezova::compute_level_heights(levels);
  const auto at = [&](double hpa) {
    for (std::size_t i = 0; i < levels.size(); ++i)
      if (std::abs(levels[i].pressure_hpa - hpa) < 1e-6) return i;
    ADD_FAILURE() << "no level at " << hpa;
    return std::size_t{0};
  };
  const std::size_t lo = at(low_hpa), top = at(500.0);
  std::vector<dezova::ModelGrid> grids(4);
  const double values[4] = {levels[lo].temp_c + 273.15, h[lo], levels[top].temp_c + 273.15, h[top]};
  for (int k = 0; k < 4; ++k) grids[k] = {{static_cast<float>(values[k])}, 1, 1, -1, 0, 1, 0, {}};
  const auto g = dezova::combine_severe_ingredients(p, dezova::RegionalModel::Hrrr, grids, {});
  EXPECT_TRUE(g) << g.error();
  return g ? g->values[0] : std::nan("");
}

// The analytic convective sounding and a capped moist profile against a
// second computation from the standard formulas (Bolton's condensation
// level and equivalent potential temperature, areas on a 0.25 hPa grid).
// The tolerances allow for what the two methods may honestly differ in:
// the pseudo-adiabat by integration against Bolton's fit (a few tenths of a
// kelvin aloft, a few per cent of CAPE), areas from the levels against a
// fine grid, and crossings interpolated within a 25 hPa layer.
TEST(SoundingIndices, AnalyticAndCappedProfilesAgreeWithAnIndependentReference) {
  const auto dir = test_support::script_fixture_dir("sounding-reference", "sounding-reference.py");
  ASSERT_TRUE(dir) << "sounding-reference.py failed (is python3-numpy installed?)";
  struct Case {
    const char* name;
    double cape_min, cape_max, cin_max;  // what each profile is, so a broken reference cannot pass
  } cases[] = {{"weisman-klemp", 1500, 2500, -10}, {"capped-moist", 1800, 2800, -120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = read_sounding_reference(*dir / (std::string(c.name) + ".txt"));
    ASSERT_EQ(s.levels.size(), 37u);
    for (const char* key :
         {"cape_jkg", "cin_jkg", "lcl_m", "lfc_m", "el_m", "lapse_850_500_kkm", "lapse_700_500_kkm"})
      ASSERT_TRUE(s.ref.contains(key)) << key;
    const auto& ref = s.ref;
    EXPECT_GT(ref.at("cape_jkg"), c.cape_min);
    EXPECT_LT(ref.at("cape_jkg"), c.cape_max);
    EXPECT_LT(ref.at("cin_jkg"), c.cin_max);
    const auto parcel = dezova::lift_parcel(s.levels, 0);
    ASSERT_TRUE(parcel);
    EXPECT_NEAR(parcel->cape_jkg, ref.at("cape_jkg"), 0.03 * ref.at("cape_jkg"));
    ASSERT_TRUE(parcel->cin_jkg);
    EXPECT_NEAR(*parcel->cin_jkg, ref.at("cin_jkg"), std::max(8.0, 0.08 * -ref.at("cin_jkg")));
    EXPECT_NEAR(parcel->lcl_m, ref.at("lcl_m"), 10.0);
    ASSERT_TRUE(parcel->lfc_m && parcel->el_m);
    EXPECT_NEAR(*parcel->lfc_m, ref.at("lfc_m"), 60.0);
    EXPECT_NEAR(*parcel->el_m, ref.at("el_m"), 100.0);
    EXPECT_NEAR(sounding_lapse_rate(s.levels, 850, SevereParam::Lapse850500), ref.at("lapse_850_500_kkm"),
                0.03);
    EXPECT_NEAR(sounding_lapse_rate(s.levels, 700, SevereParam::Lapse700500), ref.at("lapse_700_500_kkm"),
                0.03);
  }
}

}  // namespace
