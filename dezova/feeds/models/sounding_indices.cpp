/*
 * Turns a pressure-ordered profile into heights, a lifted parcel, storm motion, helicity and
 * composite indices, then into CSV text. Heights come first, since the wind lookups, the parcel's
 * levels and the helicity layers are all expressed in them. The surface indices lift one parcel
 * from level 0, while the effective ones lift a parcel from each level and keep the lowest
 * unbroken run that qualifies. Absence travels upward: a profile too short for the storm motion
 * has no helicity, and so neither set of indices. Nothing is shared between calls, so the CSV
 * writer recomputes what it prints.
 */
#include "dezova/feeds/models/sounding_indices.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/number_text.hpp"
#include "base/numeric.hpp"

namespace dezova {

namespace {

constexpr double kR = 287.04;
constexpr double kG = 9.80665;
constexpr double kZeroC = 273.15;
constexpr double kKappa = 0.2854;
// The reciprocal of kKappa, written out; the two must change together, as kL2 must with kL, its
// square.
constexpr double kInvKappa = 3.5038542396636303;
constexpr double kL = 2.501e6;
constexpr double kL2 = 6255001000000.0;
constexpr double kCp = 1005.7;
constexpr double kEps = 0.622;

// Saturation vapour pressure in hPa from degrees Celsius, 6.112 at 0 °C. Given a dewpoint instead
// of a temperature, it yields the air's actual vapour pressure.
double sounding_indices_vapour_pressure(double t_c) {
  return 6.112 * std::exp(17.67 * t_c / (t_c + 243.5));
}

// The saturated parcel's lapse in pressure, dT/dp (K/hPa), constant latent
// heat and the heat capacity of dry air.
double moist_lapse(double at, double t) {
  const double tc = t - kZeroC;
  const double es = sounding_indices_vapour_pressure(tc);
  // The floor of 1 hPa keeps the mixing ratio finite and positive where the pressure comes close
  // to the vapour pressure.
  const double rs = kEps * es / std::max(at - es, 1.0);
  return (kR * t + kL * rs) / (at * (kCp + kL2 * kEps * rs / (kR * t * t)));
}

// One classical Runge-Kutta step of `dp` hPa upward. A forward step of the
// lapse drifts warm (about 0.9 K by 200 hPa with 5 hPa steps, some 8 % of
// CAPE); this one is within a thousandth of a kelvin with 20 hPa steps at
// the same cost.
double moist_step(double at, double t, double dp) {
  const double k1 = moist_lapse(at, t);
  const double k2 = moist_lapse(at - dp / 2, t - dp / 2 * k1);
  const double k3 = moist_lapse(at - dp / 2, t - dp / 2 * k2);
  const double k4 = moist_lapse(at - dp, t - dp * k3);
  // The lapse is per hPa of rising pressure and the parcel moves to lower pressure, so the
  // weighted mean slope is subtracted.
  return t - dp / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
}

constexpr double kMoistStepHpa = 20.0;

// The parcel's temperature (K) at each pressure: dry below the condensation
// level, above it the pseudo-adiabat integrated from the condensation level in
// 20 hPa steps and a last short step to the pressure. The whole steps are
// shared between levels (a level above the last one carries on from the last
// whole step), which gives each level exactly what a fresh integration would.
class ParcelPath {
 public:
  ParcelPath(double p0, double tk0, double pl, double tl) : p0_(p0), tk0_(tk0), pl_(pl), tl_(tl) {
    restart();
  }
  double at(double p) {
    if (p >= pl_) return tk0_ * std::pow(p / p0_, kKappa);
    // The kept state only moves upward, so a request at a higher pressure than the last whole step
    // starts again from the condensation level. Asking for levels in falling pressure avoids that
    // repeated work.
    if (p_ < p) restart();
    while (p_ - p >= kMoistStepHpa) {
      t_ = moist_step(p_, t_, kMoistStepHpa);
      p_ -= kMoistStepHpa;
    }
    // The short last step is returned but not stored. With condensation at 900 hPa, a request for
    // 850 stores 880 and 860 and adds a 10 hPa step; a later request for 700 carries on from 860.
    return p_ > p ? moist_step(p_, t_, p_ - p) : t_;
  }

 private:
  void restart() { p_ = pl_, t_ = tl_; }
  double p0_, tk0_, pl_, tl_;
  double p_ = 0, t_ = 0;  // the last whole step
};

std::optional<double> absent_if_nan(double v) {
  // Infinities become absent too, not just NaN.
  return std::isfinite(v) ? std::optional(v) : std::nullopt;
}

std::string whole(double v) {
  auto s = base::fixed_number(v, 0);
  // A small negative value such as -0.3 rounds to "-0"; the sign is dropped so the text shows a
  // plain zero.
  return s == "-0" ? "0" : s;
}
std::string two(double v) {
  auto s = base::fixed_number(v, 2);
  return s == "-0.00" ? "0.00" : s;
}
std::string one(double v) {
  auto s = base::fixed_number(v, 1);
  return s == "-0.0" ? "0.0" : s;
}

}  // namespace

std::vector<double> compute_level_heights(std::span<const SoundingLevel> levels) {
  std::vector<double> h;
  h.reserve(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (i == 0) {
      h.push_back(0.0);
      continue;
    }
    const auto& a = levels[i - 1];
    const auto& b = levels[i];
    // From 1000 to 850 hPa with a mean of 15 °C this adds ln(1000/850) * 288.15 * 287.04 /
    // 9.80665, about 1371 m. Pressures must be positive and fall upward, or the heights would not
    // rise.
    h.push_back(h.back() +
                std::log(a.pressure_hpa / b.pressure_hpa) * ((a.temp_c + b.temp_c) / 2 + kZeroC) * kR / kG);
  }
  return h;
}

std::optional<ParcelResult> lift_parcel(std::span<const SoundingLevel> levels, std::size_t start) {
  // The first test guards the second: the sizes are unsigned, so a start beyond the end would wrap
  // to a huge count.
  if (start >= levels.size() || levels.size() - start < 3) return std::nullopt;
  const auto heights = compute_level_heights(levels);
  const auto& s = levels[start];
  const double p0 = s.pressure_hpa, tk = s.temp_c + kZeroC;
  // A tiny positive floor keeps the logarithm below finite for extremely dry air.
  const double e = std::max(sounding_indices_vapour_pressure(s.dewpt_c), 0.001);
  // Condensation temperature in kelvin from the parcel's temperature and vapour pressure. At 1000
  // hPa, 30 °C and a 20 °C dewpoint give about 290.8 K, a condensation pressure near 864 hPa and
  // an lcl_m of about 1270 m.
  const double tl = 2840.0 / (3.5 * std::log(tk) - std::log(e) - 4.805) + 55.0;
  const double pl = p0 * std::pow(tl / tk, kInvKappa);
  ParcelResult r;
  r.lcl_m = std::log(p0 / pl) * (tk + tl) * kR * 0.5 / kG;
  std::vector<double> parcel_k(levels.size());
  ParcelPath path(p0, tk, pl, tl);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // Levels below the start are filled as well, along the dry curve, so the result stays aligned
    // with the profile; the energy sums begin at the start level.
    parcel_k[i] = path.at(levels[i].pressure_hpa);
    r.parcel_temp_c.push_back(parcel_k[i] - kZeroC);
  }
  std::optional<double> lfc, el;
  double cin = 0;
  for (std::size_t k = start; k + 1 < levels.size(); ++k) {
    const double tb = parcel_k[k] - (levels[k].temp_c + kZeroC);
    const double tt = parcel_k[k + 1] - (levels[k + 1].temp_c + kZeroC);
    const double d = std::log(levels[k].pressure_hpa / levels[k + 1].pressure_hpa);
    // Trapezoid over log pressure with each end clipped at zero, so a layer that changes sign adds
    // only its buoyant end here and its negative end to the inhibition.
    r.cape_jkg += kR * (std::max(tb, 0.0) + std::max(tt, 0.0)) / 2 * d;
    // Read before this layer can set the level of free convection, so the layer holding the
    // crossing still counts towards the inhibition.
    const bool had_lfc = lfc.has_value();
    if (!had_lfc) cin += kR * (std::min(tb, 0.0) + std::min(tt, 0.0)) / 2 * d;
    const double dh = heights[k + 1] - heights[k];
    if (!had_lfc && tb <= 0 && tt > 0) {
      // Linear crossing of zero buoyancy: -1 K below and +3 K above put it a quarter of the way up
      // the layer.
      lfc = heights[k] + std::clamp(-tb / (tt - tb), 0.0, 1.0) * dh;
    } else if (had_lfc && tb > 0 && tt <= 0) {
      // A later crossing overwrites an earlier one, so the highest equilibrium level remains. A
      // parcel still buoyant at the top after its last crossing keeps that earlier level, or none.
      el = heights[k] + std::clamp(tb / (tb - tt), 0.0, 1.0) * dh;
    }
  }
  // CAPE without a recorded crossing counts as free convection from level 0.
  r.lfc_m = lfc ? lfc : (r.cape_jkg > 0 ? std::optional(0.0) : std::nullopt);
  if (r.cape_jkg > 0) r.cin_jkg = cin;
  r.el_m = lfc ? el : std::nullopt;
  return r;
}

std::optional<WindVector> wind_at_height(std::span<const SoundingLevel> levels,
                                         std::span<const double> heights, double z) {
  const std::size_t n = std::min(levels.size(), heights.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Finds the first level at or above z. Written as a negation so that a NaN height is passed
    // over.
    if (!(heights[i] >= z)) continue;
    if (i == 0) return WindVector{levels[0].u_ms, levels[0].v_ms};
    const double f = std::clamp((z - heights[i - 1]) / std::max(heights[i] - heights[i - 1], 1e-6), 0.0, 1.0);
    const auto& a = levels[i - 1];
    const auto& b = levels[i];
    return WindVector{a.u_ms + f * (b.u_ms - a.u_ms), a.v_ms + f * (b.v_ms - a.v_ms)};
  }
  return std::nullopt;
}

std::optional<WindVector> bunkers_right_motion(std::span<const SoundingLevel> levels) {
  const auto heights = compute_level_heights(levels);
  double su = 0, sv = 0;
  int n = 0;
  for (int k = 0; k <= 12; ++k) {
    // Thirteen samples, 0 to 6000 m. The result also needs the wind at 6000 m, so a profile ending
    // lower gives no storm motion.
    if (const auto w = wind_at_height(levels, heights, 500.0 * k)) {
      su += w->u;
      sv += w->v;
      ++n;
    }
  }
  if (n == 0) return std::nullopt;
  const auto top = wind_at_height(levels, heights, 6000.0);
  const auto bottom = wind_at_height(levels, heights, 0.0);
  if (!top || !bottom) return std::nullopt;
  const double shu = top->u - bottom->u, shv = top->v - bottom->v;
  const double mag = std::max(std::hypot(shu, shv), 1e-6);
  // (shv, -shu) is the shear turned a quarter clockwise. Pure westerly shear (10, 0) shifts the
  // mean wind by (0, -7.5), towards the south.
  return WindVector{su / n + 7.5 * shv / mag, sv / n - 7.5 * shu / mag};
}

std::optional<double> layer_storm_relative_helicity(std::span<const SoundingLevel> levels,
                                                    std::span<const double> heights, double bottom,
                                                    double top) {
  // The motion uses the profile's own heights from level 0, whatever the origin of `heights`; it
  // is a velocity, so the origin does not matter.
  const auto motion = bunkers_right_motion(levels);
  if (!motion) return std::nullopt;
  // A layer thinner than one step has zero helicity, not an absent one. The small tolerance keeps
  // rounding from losing the last step.
  if (top + 1e-6 < bottom + 250.0) return 0.0;
  double sum = 0;
  for (double z1 = bottom, z2 = bottom + 250.0; z2 <= top + 1e-6; z1 = z2, z2 += 250.0) {
    const auto lo = wind_at_height(levels, heights, z1);
    const auto up = wind_at_height(levels, heights, z2);
    if (!lo || !up) return std::nullopt;
    // Positive where the storm-relative wind veers with height: (0, 10) below and (10, 0) above
    // add 100.
    sum += (up->u - motion->u) * (lo->v - motion->v) - (lo->u - motion->u) * (up->v - motion->v);
  }
  return sum;
}

std::optional<double> storm_relative_helicity(std::span<const SoundingLevel> levels, double depth_m) {
  return layer_storm_relative_helicity(levels, compute_level_heights(levels), 0.0, depth_m);
}

std::optional<SoundingIndices> compute_sounding_indices(std::span<const SoundingLevel> levels) {
  const auto parcel = lift_parcel(levels, 0);
  if (!parcel) return std::nullopt;
  const auto srh1 = storm_relative_helicity(levels, 1000.0);
  const auto srh3 = storm_relative_helicity(levels, 3000.0);
  if (!srh1 || !srh3) return std::nullopt;
  // The upper wind of the shear is taken at the first level at or below 500 hPa, not at an
  // interpolated height.
  const auto shear_level =
      std::ranges::find_if(levels, [](const auto& l) { return l.pressure_hpa <= 500.0; });
  if (shear_level == levels.end()) return std::nullopt;
  SoundingIndices x;
  x.sbcape_jkg = parcel->cape_jkg;
  x.lcl_m = parcel->lcl_m;
  x.srh_0_1_m2s2 = *srh1;
  x.srh_0_3_m2s2 = *srh3;
  x.shear_0_6_kt = std::hypot(shear_level->u_ms - levels[0].u_ms, shear_level->v_ms - levels[0].v_ms) *
                   base::kKnotsPerMetrePerSecond;
  const double shear_ms = x.shear_0_6_kt / base::kKnotsPerMetrePerSecond;
  const double shear_term = shear_ms < 10.0 ? 0.0 : std::min(shear_ms / 20.0, 1.0);
  const double lcl_term = std::clamp((2000.0 - x.lcl_m) / 1000.0, 0.0, 1.0);
  x.scp = (x.sbcape_jkg / 1000.0) * (std::max(x.srh_0_3_m2s2, 0.0) / 50.0) * shear_term;
  // CAPE 3000, helicity 150, shear of 20 m/s or more and an LCL at 1500 m give 2 * 1 * 1 * 0.5 =
  // 1.
  x.stp = (x.sbcape_jkg / 1500.0) * (std::max(x.srh_0_1_m2s2, 0.0) / 150.0) * shear_term * lcl_term;
  // Helicity is not clipped here, so this index can be negative, unlike the two above.
  x.ehi_0_1 = x.sbcape_jkg * x.srh_0_1_m2s2 / 160000.0;
  return x;
}

std::optional<double> effective_layer_parameter(std::span<const SoundingLevel> levels,
                                                std::span<const double> heights, EffectiveParameter which) {
  const std::size_t n = std::min(levels.size(), heights.size());
  if (n == 0) return std::nullopt;
  const auto column = levels.first(n);
  std::vector<std::optional<ParcelResult>> parcels(n);
  for (std::size_t i = 0; i < n; ++i) parcels[i] = lift_parcel(column, i);
  const auto qualifies = [&](std::size_t i) {
    // Starts with fewer than three levels left have no parcel and cannot qualify.
    return parcels[i] && parcels[i]->cape_jkg >= 100.0 && parcels[i]->cin_jkg.value_or(0.0) >= -250.0;
  };
  std::size_t base = 0;
  while (base < n && !qualifies(base)) ++base;
  if (base == n) return std::nullopt;
  // The layer ends at the first level that fails, even if higher ones qualify again.
  std::size_t top = base;
  while (top + 1 < n && qualifies(top + 1)) ++top;
  const ParcelResult* chosen = nullptr;
  // On equal CAPE the higher start wins.
  for (std::size_t i = base; i <= top; ++i)
    if (parcels[i] && (!chosen || parcels[i]->cape_jkg >= chosen->cape_jkg)) chosen = &*parcels[i];
  if (!chosen) return std::nullopt;
  const double base_h = heights[base];
  // The parcel's equilibrium level is measured from the column's first level
  // whatever level it started from, so only that level's height moves it into
  // the column's coordinate; the start level's own height is not added again.
  std::optional<double> mid;
  // With heights[0] at 300 m, the base at 500 m and an equilibrium level of 10000 m, the middle is
  // 500 + 0.5 * 9800 = 5400 m.
  if (chosen->el_m) mid = base_h + 0.5 * (heights[0] + *chosen->el_m - base_h);
  const auto srh = [&] {
    return layer_storm_relative_helicity(column, heights.first(n), base_h, heights[top]);
  };
  const auto shear_ms = [&]() -> std::optional<double> {
    if (!mid) return std::nullopt;
    const auto lo = wind_at_height(column, heights.first(n), base_h);
    const auto up = wind_at_height(column, heights.first(n), *mid);
    if (!lo || !up) return std::nullopt;
    return std::hypot(up->u - lo->u, up->v - lo->v);
  };
  switch (which) {
    case EffectiveParameter::EffSrh:
      return srh();
    case EffectiveParameter::EffShear: {
      const auto s = shear_ms();
      return s ? std::optional(*s * base::kKnotsPerMetrePerSecond) : std::nullopt;
    }
    case EffectiveParameter::StpEff: {
      const auto h = srh();
      if (!chosen->el_m || !h) return std::nullopt;
      const auto s = shear_ms();
      if (!s) return std::nullopt;
      const double cape_term = chosen->cape_jkg / 1500.0;
      const double lcl = chosen->lcl_m;
      const double lcl_term = lcl < 1000.0 ? 1.0 : lcl > 2000.0 ? 0.0 : (2000.0 - lcl) / 1000.0;
      const double srh_term = *h / 150.0;
      // Zero below 12.5 m/s, then a jump to 0.625 and a rise to the cap of 1.5 at 30 m/s.
      const double shear_term = *s < 12.5 ? 0.0 : std::min(*s / 20.0, 1.5);
      // Every parcel of the layer has CAPE, so its CIN is defined.
      const double cin = chosen->cin_jkg.value_or(0.0);
      // Both branches meet at 1 for -50 J/kg; -125 gives 0.5 and -200 or lower gives 0.
      const double cin_term = cin > -50.0 ? 1.0 : std::clamp((200.0 + cin) / 150.0, 0.0, 1.0);
      const double product = cape_term * lcl_term * srh_term * shear_term * cin_term;
      return product < 0 ? 0.0 : product;
    }
  }
  return std::nullopt;
}

std::optional<EffectiveIndices> compute_effective_indices(const ModelSounding& sounding) {
  const auto heights = compute_level_heights(sounding.levels);
  // Helicity decides whether there is a result at all; shear and the composite may be absent on
  // their own, for instance without an equilibrium level.
  const auto esrh = effective_layer_parameter(sounding.levels, heights, EffectiveParameter::EffSrh);
  if (!esrh) return std::nullopt;
  EffectiveIndices e;
  e.esrh_m2s2 = *esrh;
  e.ebwd_kt = effective_layer_parameter(sounding.levels, heights, EffectiveParameter::EffShear);
  e.stp_effective = effective_layer_parameter(sounding.levels, heights, EffectiveParameter::StpEff);
  return e;
}

std::string format_sounding_csv(const ModelSounding& sounding) {
  const auto& levels = sounding.levels;
  std::string out = "index,value\n";
  const auto line = [&](std::string_view key, const std::string& value) {
    out += fmt::format("{},{}\n", key, value);
  };
  const auto opt = [](const std::optional<double>& v, std::string (*f)(double)) {
    return v && std::isfinite(*v) ? f(*v) : std::string();
  };
  // Without surface indices their lines are left out altogether, whereas the effective lines below
  // are written with empty values. The parcel is present here because the indices required the
  // same lift.
  if (const auto x = compute_sounding_indices(levels)) {
    const auto parcel = lift_parcel(levels, 0);
    line("sbcape_jkg", whole(x->sbcape_jkg));
    line("sbcin_jkg", opt(parcel->cin_jkg, whole));
    line("lcl_m", whole(x->lcl_m));
    line("lfc_m", opt(parcel->lfc_m, whole));
    line("el_m", opt(parcel->el_m, whole));
    line("srh_0_1_m2s2", whole(x->srh_0_1_m2s2));
    line("srh_0_3_m2s2", whole(x->srh_0_3_m2s2));
    line("shear_0_6_kt", whole(x->shear_0_6_kt));
    line("scp", two(x->scp));
    line("stp", two(x->stp));
    line("ehi_0_1", two(x->ehi_0_1));
  }
  const auto eff = compute_effective_indices(sounding);
  line("esrh_m2s2", eff ? opt(absent_if_nan(eff->esrh_m2s2), whole) : std::string());
  line("ebwd_kt", eff ? opt(eff->ebwd_kt, whole) : std::string());
  line("stp_effective", eff ? opt(eff->stp_effective, two) : std::string());
  out += "\npressure_hpa,height_m,temp_c,dewpt_c,u_ms,v_ms\n";
  const auto heights = compute_level_heights(levels);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const auto& l = levels[i];
    out += fmt::format("{},{},{},{},{},{}\n", whole(l.pressure_hpa), whole(heights[i]), one(l.temp_c),
                       one(l.dewpt_c), one(l.u_ms), one(l.v_ms));
  }
  return out;
}

}  // namespace dezova
