/*
 * Turns a grid of float values into one byte per cell and a 256-entry RGBA table that those bytes
 * index. build_field_lut looks up the kind's ramp, fills the table from its colour stops or class
 * list, then converts the values with that same ramp; lightning branches off to a table and index
 * rule of its own. For continuous ramps the two halves must agree on the layout: index 0 marks a
 * cell that is not drawn, 2 is the start of the ramp and 255 its end. Both paths finish in
 * place_grid, which adds position and size.
 */
#include "app/render/field_ramps.hpp"

#include <algorithm>
#include <cmath>

#include "app/render/mercator.hpp"
#include "base/numeric.hpp"

namespace gustline {

namespace {

using S = FieldRampStop;

// Stop positions are fractions of the ramp after scaling, not field values, and must ascend,
// because the table builder takes the first pair of stops that encloses a position.
constexpr S kRotation[] = {
    {0, {40, 90, 200}}, {0.4f, {40, 200, 200}}, {0.7f, {240, 230, 60}}, {1, {230, 40, 40}}};
constexpr S kHail[] = {
    {0, {60, 200, 90}}, {0.4f, {240, 230, 60}}, {0.7f, {240, 150, 30}}, {1, {230, 60, 200}}};
// Used with logarithmic ramps only, where positions are fractions of the decades covered. From
// 0.25 to 100, position 0.55 is about 6.7; from 0.25 to 250 it is about 11.2.
constexpr S kRain[] = {{0, {40, 180, 90}},
                       {0.3f, {230, 220, 60}},
                       {0.55f, {230, 110, 40}},
                       {0.8f, {220, 40, 60}},
                       {1, {230, 220, 240}}};
constexpr S kCape[] = {{0, {0, 200, 200}},
                       {0.25f, {40, 200, 90}},
                       {0.5f, {240, 230, 60}},
                       {0.75f, {240, 150, 30}},
                       {1, {230, 60, 200}}};
constexpr S kSrh[] = {{0, {40, 90, 200}}, {0.5f, {240, 230, 60}}, {1, {230, 40, 40}}};
// On the logarithmic 1 to 100 ramp the stops at 0.3, 0.6 and 0.85 fall at about 4, 16 and 50
// years.
constexpr S kFlood[] = {{0, {240, 230, 60}},
                        {0.3f, {240, 150, 30}},
                        {0.6f, {230, 40, 40}},
                        {0.85f, {150, 40, 200}},
                        {1, {240, 240, 240}}};
constexpr S kVil[] = {{0, {60, 200, 90}},
                      {0.35f, {240, 230, 60}},
                      {0.6f, {240, 150, 30}},
                      {0.85f, {230, 60, 200}},
                      {1, {240, 240, 240}}};
constexpr S kTops[] = {
    {0, {40, 90, 200}}, {0.4f, {40, 200, 90}}, {0.75f, {240, 230, 60}}, {1, {240, 240, 240}}};
constexpr S kUh[] = {
    {0, {90, 60, 190}}, {0.35f, {160, 60, 220}}, {0.7f, {230, 70, 200}}, {1, {255, 210, 245}}};
constexpr S kSmoke[] = {
    {0, {170, 170, 165}}, {0.4f, {160, 135, 100}}, {0.7f, {140, 95, 60}}, {1, {90, 50, 30}}};
constexpr S kVilDensity[] = {{0, {40, 90, 200}},
                             {0.45f, {60, 200, 90}},
                             {0.65f, {240, 230, 60}},
                             {0.8f, {240, 150, 30}},
                             {1, {230, 60, 200}}};
constexpr S kPosh[] = {
    {0, {40, 90, 200}}, {0.45f, {240, 230, 60}}, {0.75f, {240, 150, 30}}, {1, {230, 60, 200}}};
constexpr S kSnow[] = {{0, {200, 235, 255}},
                       {0.35f, {90, 170, 235}},
                       {0.6f, {60, 90, 210}},
                       {0.8f, {140, 60, 200}},
                       {1, {240, 240, 255}}};
constexpr S kMslp[] = {{0, {150, 60, 200}},
                       {0.35f, {60, 120, 220}},
                       {0.5f, {230, 230, 230}},
                       {0.7f, {240, 170, 60}},
                       {1, {200, 60, 60}}};
constexpr S kHeight[] = {{0, {120, 60, 190}},
                         {0.3f, {60, 110, 220}},
                         {0.55f, {90, 200, 160}},
                         {0.8f, {240, 200, 70}},
                         {1, {220, 70, 50}}};
constexpr S kTemp[] = {{0, {80, 40, 160}},
                       {0.25f, {60, 140, 220}},
                       {0.5f, {230, 230, 210}},
                       {0.75f, {240, 160, 50}},
                       {1, {190, 40, 40}}};
constexpr S kWind[] = {
    {0, {70, 130, 180}}, {0.4f, {90, 200, 140}}, {0.7f, {240, 200, 60}}, {1, {220, 60, 60}}};
constexpr S kPwat[] = {
    {0, {60, 80, 120}}, {0.4f, {70, 170, 190}}, {0.7f, {90, 210, 110}}, {1, {240, 230, 90}}};
constexpr S kSnowBands[] = {{0, {120, 160, 210}}, {0.5f, {180, 215, 250}}, {1, {255, 255, 255}}};
constexpr S kThunder[] = {
    {0, {70, 100, 140}}, {0.35f, {90, 180, 190}}, {0.7f, {240, 200, 90}}, {1, {235, 90, 70}}};
constexpr S kGlm[] = {{0, {60, 60, 160}},
                      {0.35f, {90, 180, 230}},
                      {0.6f, {240, 230, 60}},
                      {0.8f, {240, 140, 40}},
                      {1, {255, 60, 60}}};
// These stops belong to no FieldRamp, so nothing here fixes which speed is position 0 or 1; code
// that uses the table has to do that scaling.
constexpr S kSpeed[] = {{0, {120, 165, 205}},   {0.25f, {95, 200, 175}}, {0.5f, {235, 225, 120}},
                        {0.7f, {240, 155, 70}}, {0.85f, {225, 80, 70}},  {1, {230, 95, 200}}};

// The code is itself the table index, so it must match the grid's class value exactly. Codes 91
// and 96 share a colour and differ only in their label.
constexpr FieldCategory kPrecipTypes[] = {
    {1, {60, 200, 90}, "Rain"},
    {3, {90, 150, 240}, "Snow"},
    {6, {240, 230, 60}, "Convective"},
    {7, {230, 40, 40}, "Hail"},
    {10, {40, 200, 200}, "Cold rain"},
    {91, {80, 220, 120}, "Tropical rain"},
    {96, {80, 220, 120}, "Tropical convective"},
};
constexpr FieldCategory kHydroClasses[] = {
    {10, {140, 110, 90}, "Biological"},    {20, {95, 95, 95}, "Clutter"},
    {30, {185, 220, 255}, "Ice crystals"}, {40, {110, 160, 240}, "Dry snow"},
    {50, {0, 200, 255}, "Wet snow"},       {60, {90, 200, 90}, "Light rain"},
    {70, {25, 145, 50}, "Heavy rain"},     {80, {240, 200, 60}, "Big drops"},
    {90, {200, 120, 220}, "Graupel"},      {100, {230, 50, 50}, "Hail"},
    {110, {170, 0, 0}, "Large hail"},      {120, {120, 0, 60}, "Giant hail"},
    {140, {160, 160, 160}, "Unknown"},     {150, {240, 150, 200}, "Range folded"},
};

// The result holds views of the name, units and stops rather than copies, so pass string literals
// and arrays with static storage. min and max are in shown units, after the multiplier.
FieldRamp continuous(std::string_view name, std::string_view units, RampScale scale, float min, float max,
                     float multiplier, std::uint8_t alpha, std::span<const FieldRampStop> stops) {
  return {name, units, ContinuousRamp{scale, min, max, stops}, multiplier, alpha};
}

using K = GridOverlayKind;
using R = RampScale;

// Magnitude scale colours both signs alike: -22 becomes 22, and (22 - 4) / (40 - 4) gives position
// 0.5.
const FieldRamp kRotationRamp = continuous("Rotation", "×10⁻³ s⁻¹", R::Magnitude, 4, 40, 1, 255, kRotation);
const FieldRamp kMeshRamp = continuous("Hail size", "mm", R::Linear, 10, 75, 1, 255, kHail);
const FieldRamp kSwathRamp = continuous("Hail swaths (24 h)", "mm", R::Linear, 19, 75, 1, 255, kHail);
const FieldRamp kRateRamp = continuous("Rain rate", "mm/hr", R::Log10, 0.25f, 100, 1, 255, kRain);
const FieldRamp kQpe1Ramp = continuous("Rain (1 h)", "mm", R::Log10, 0.25f, 100, 1, 255, kRain);
const FieldRamp kQpe24Ramp = continuous("Rain (24 h)", "mm", R::Log10, 0.25f, 250, 1, 255, kRain);
// Alpha applies evenly along a ramp, so a value below 255 lets the layers beneath show through at
// weak and strong values alike.
const FieldRamp kCapeRamp = continuous("CAPE", "J/kg", R::Linear, 100, 5000, 1, 150, kCape);
const FieldRamp kSrhRamp = continuous("Helicity", "m²/s²", R::Linear, 50, 500, 1, 150, kSrh);
const FieldRamp kFloodRamp = continuous("Flood recurrence", "yr", R::Log10, 1, 100, 1, 255, kFlood);
const FieldRamp kVilRamp = continuous("Water aloft (VIL)", "kg/m²", R::Linear, 0.1f, 80, 1, 255, kVil);
const FieldRamp kTopsRamp = continuous("Storm tops", "kft", R::Linear, 5, 70, 1, 255, kTops);
const FieldRamp kUhRamp = continuous("Forecast rotation", "m²/s²", R::Linear, 25, 200, 1, 220, kUh);
// The multiplier turns kg/m³ into µg/m³: a stored 2e-8 is shown as 20, and it is 20 that is
// compared with the limits 2 and 150.
const FieldRamp kSmokeRamp = continuous("Smoke", "µg/m³", R::Log10, 2, 150, 1e9f, 170, kSmoke);
const FieldRamp kVilDensityRamp = continuous("VIL density", "g/m³", R::Linear, 0.5f, 5, 1, 255, kVilDensity);
const FieldRamp kPoshRamp = continuous("Severe hail probability", "%", R::Linear, 10, 100, 1, 255, kPosh);
// Metres to inches: a stored 0.254 is shown as 10.
const FieldRamp kSnowRamp = continuous("Snowfall", "in", R::Log10, 0.1f, 24, 39.37008f, 220, kSnow);
const FieldRamp kSnowObsRamp =
    continuous("Snowfall (observed)", "in", R::Log10, 0.1f, 48, 39.37008f, 220, kSnow);
// Pascals to hectopascals: a stored 100000 becomes 1000, halfway between the limits, which is the
// near-white stop.
const FieldRamp kMslpRamp = continuous("MSLP", "hPa", R::Linear, 960, 1040, 0.01f, 170, kMslp);
const FieldRamp kHeightRamp = continuous("500 hPa height", "dam", R::Linear, 492, 600, 0.1f, 170, kHeight);
const FieldRamp kTempRamp = continuous("2 m temp", "K", R::Linear, 233, 318, 1, 170, kTemp);
const FieldRamp kWindRamp =
    continuous("10 m wind", "kt", R::Magnitude, 5, 80, base::kKnotsPerMetrePerSecondF, 170, kWind);
const FieldRamp kPwatRamp = continuous("Precipitable water", "mm", R::Log10, 1, 70, 1, 170, kPwat);
const FieldRamp kSnowBandsRamp = continuous("Snow bands", "dBZ", R::Linear, 10, 45, 1, 230, kSnowBands);
const FieldRamp kThunderRamp = continuous("Chance of thunder", "%", R::Linear, 5, 100, 1, 150, kThunder);
const FieldRamp kGlmRamp = continuous("Flash density", "flashes/15 min", R::Linear, 1, 30, 1, 220, kGlm);
// The multiplier of a class ramp has to stay 1, since values are multiplied by it before they
// become table indices and any other factor would move the codes off their entries.
const FieldRamp kPrecipTypeRamp{"Precip type", "", CategoricalRamp{kPrecipTypes}, 1, 200};
const FieldRamp kHcaRamp{"Hydrometeor class", "", CategoricalRamp{kHydroClasses}, 1, 200};

// Maps 0..1 onto 2..255, keeping 0 and 1 free for transparent entries. lut_from_ramp_stops applies
// the inverse, so a change to either needs the same change in the other.
std::uint8_t index_byte(float t) {
  return base::sat_cast<std::uint8_t>(std::clamp(2.0f + 253.0f * t, 0.0f, 255.0f));
}

// Gives 0 for NaN and for values below the minimum, which hides those cells. Values above the
// maximum are held at the last colour instead of vanishing.
std::uint8_t continuous_index(const FieldRamp& ramp, const ContinuousRamp& c, float x) {
  if (std::isnan(x)) return 0;
  float v = x * ramp.multiplier;
  if (c.scale == RampScale::Magnitude) v = std::fabs(v);
  // Tested after scaling and after the sign is dropped. On a logarithmic ramp it also keeps zero
  // and negative values away from log10, provided the ramp's minimum is positive.
  if (!(v >= c.min)) return 0;
  float t = 0;
  if (c.scale == RampScale::Log10) {
    // Equal ratios take equal steps. For 5 on a ramp from 0.25 to 100 this is log10(20) /
    // log10(400) = 0.5, where a linear ramp would give under 0.05.
    t = (std::log10(v) - std::log10(c.min)) / (std::log10(c.max) - std::log10(c.min));
  } else {
    t = (v - c.min) / (c.max - c.min);
  }
  return index_byte(std::clamp(t, 0.0f, 1.0f));
}

// Quad, uniform and size, which every field shares.
void place_grid(GridUpload& up, const FieldGrid& g) {
  // Corners go in as west, north, east, south in Mercator units, while the uniform below keeps the
  // same edges in degrees.
  up.quad = {static_cast<float>(mercator_x(g.lon_west)), static_cast<float>(mercator_y(g.lat_north)),
             static_cast<float>(mercator_x(g.lon_east)), static_cast<float>(mercator_y(g.lat_south))};
  // Starts from defaults so that members not assigned below have known values.
  up.mrms = Mrms{};
  up.mrms.lon_west = static_cast<float>(g.lon_west);
  up.mrms.lat_north = static_cast<float>(g.lat_north);
  up.mrms.lon_east = static_cast<float>(g.lon_east);
  up.mrms.lat_south = static_cast<float>(g.lat_south);
  up.mrms.nx = static_cast<float>(g.nx);
  up.mrms.ny = static_cast<float>(g.ny);
  up.mrms.opacity = 1;
  up.nx = base::sat_cast<std::uint32_t>(g.nx);
  up.ny = base::sat_cast<std::uint32_t>(g.ny);
}

// Writes the four bytes of entry i in R, G, B, A order; i must be below 256.
void set_entry(Lut256& lut, std::size_t i, Rgb c, std::uint8_t alpha) {
  lut[4 * i] = c[0];
  lut[4 * i + 1] = c[1];
  lut[4 * i + 2] = c[2];
  lut[4 * i + 3] = alpha;
}

// Works in float because b may be smaller than a: from 240 to 40 at 0.5 gives 140. The clamp keeps
// rounding from leaving the byte range.
std::uint8_t mix_channel(std::uint8_t a, std::uint8_t b, float f) {
  const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * f;
  return base::sat_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// Blends the stored byte values directly, without converting to linear light first.
Rgb mix(Rgb a, Rgb b, float f) {
  return {mix_channel(a[0], b[0], f), mix_channel(a[1], b[1], f), mix_channel(a[2], b[2], f)};
}

}  // namespace

// Several kinds can share one ramp, so a ramp does not identify its kind. The result points to
// static storage: callers do not own it, and must handle null for kinds without a ramp.
const FieldRamp* field_ramp(GridOverlayKind kind) {
  switch (kind) {
    case K::Rotation:
    case K::AzShear:
      return &kRotationRamp;
    case K::Mesh:
    case K::HailMehs:
      return &kMeshRamp;
    case K::HailSwath:
      return &kSwathRamp;
    case K::PrecipRate:
      return &kRateRamp;
    case K::Qpe1h:
      return &kQpe1Ramp;
    case K::Qpe24h:
      return &kQpe24Ramp;
    case K::Cape:
      return &kCapeRamp;
    case K::Srh:
      return &kSrhRamp;
    case K::FlashFlood:
      return &kFloodRamp;
    case K::Vil:
    case K::VilLocal:
      return &kVilRamp;
    case K::EchoTops:
    case K::EtopLocal:
      return &kTopsRamp;
    case K::UpdraftHelicity:
      return &kUhRamp;
    case K::Smoke:
      return &kSmokeRamp;
    case K::VilDensity:
      return &kVilDensityRamp;
    case K::HailPosh:
      return &kPoshRamp;
    case K::Snowfall:
      return &kSnowRamp;
    case K::SnowAnalysis:
      return &kSnowObsRamp;
    case K::GlobalMslp:
      return &kMslpRamp;
    case K::GlobalHeight500:
      return &kHeightRamp;
    case K::GlobalTemp2m:
      return &kTempRamp;
    case K::GlobalWind10m:
      return &kWindRamp;
    case K::GlobalPrecip:
      return &kPwatRamp;
    case K::SnowBands:
      return &kSnowBandsRamp;
    case K::ThunderProb:
      return &kThunderRamp;
    case K::GlmFed:
      return &kGlmRamp;
    case K::PrecipType:
      return &kPrecipTypeRamp;
    case K::Hca:
      return &kHcaRamp;
    case K::Mrms:
    case K::Hrrr:
    case K::Mosaic:
    case K::CompositeLocal:
    case K::ModelDiff:
    case K::Lightning:
      return nullptr;
  }
  // Reached only for a value that matches no enumerator. With no default label above, compilers
  // that check enum switches can warn when a new kind is left out.
  return nullptr;
}

// Entries 0 and 1 keep the zeros of the initializer and so stay transparent. An empty list leaves
// the whole table that way; a single stop skips the inner loop and gives one flat colour.
Lut256 lut_from_ramp_stops(std::span<const FieldRampStop> stops, std::uint8_t alpha) {
  Lut256 lut{};
  if (stops.empty()) return lut;
  for (std::size_t i = 2; i < 256; ++i) {
    // Entry 2 is position 0 and entry 255 is position 253 / 253 = 1, so both end stops are hit
    // exactly.
    const float t = static_cast<float>(i - 2) / 253.0f;
    Rgb c = stops.front().rgb;
    // The colour starts as the first stop's, which covers positions before it. At a position
    // shared by two pairs the earlier pair wins, with the same colour either way.
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
      const auto& a = stops[k];
      const auto& b = stops[k + 1];
      if (a.position <= t && t <= b.position) {
        const float span = b.position - a.position;
        // Two stops at the same position would divide zero by zero; the first one's colour is used
        // instead.
        const float f = std::fabs(span) < 0x1p-23f ? 0.0f : (t - a.position) / span;
        c = mix(a.rgb, b.rgb, f);
        break;
      }
      // Carries the last colour passed, so positions beyond the final stop keep its colour.
      if (b.position < t) c = b.rgb;
    }
    set_entry(lut, i, c, alpha);
  }
  return lut;
}

// A kind without a ramp still gets its position and size, but all its codes stay 0 and its table
// is not filled here.
GridUpload build_field_lut(GridOverlayKind kind, const FieldGrid& grid) {
  // Must come first: field_ramp has nothing for lightning, so going on would leave it without
  // colours.
  if (kind == K::Lightning) return build_three_band_lut(grid);
  GridUpload up;
  up.kind = kind;
  up.codes.assign(grid.values.size(), 0);
  if (const FieldRamp* ramp = field_ramp(kind)) {
    if (const auto* c = std::get_if<ContinuousRamp>(&ramp->shape)) {
      up.lut = lut_from_ramp_stops(c->stops, ramp->alpha);
      for (std::size_t i = 0; i < grid.values.size(); ++i)
        up.codes[i] = continuous_index(*ramp, *c, grid.values[i]);
    } else {
      const auto& cat = std::get<CategoricalRamp>(ramp->shape);
      // Only the listed codes are written; other entries keep what the upload started with. A code
      // is one byte, so it cannot pass the end of the table.
      for (const auto& k : cat.categories) set_entry(up.lut, k.code, k.rgb, ramp->alpha);
      for (std::size_t i = 0; i < grid.values.size(); ++i)
        up.codes[i] = base::sat_cast<std::uint8_t>(grid.values[i] * ramp->multiplier);
    }
  }
  place_grid(up, grid);
  return up;
}

// Differs from the continuous ramps in having no cut-off: a tiny positive value is still drawn, in
// the lowest colour.
GridUpload build_three_band_lut(const FieldGrid& grid) {
  struct Seg {
    float t0, t1;
    Rgb a, b;
  };
  static constexpr Seg kSegs[] = {{0.0f, 0.35f, {255, 255, 255}, {255, 240, 120}},
                                  {0.35f, 0.65f, {255, 240, 120}, {255, 160, 40}},
                                  {0.65f, 1.0f, {255, 160, 40}, {230, 60, 200}}};
  GridUpload up;
  up.kind = K::Lightning;
  // Positions run over the full 0..255 here, so the lowest index used, 2, already lies slightly
  // into the first band. Only entry 0 is transparent.
  for (std::size_t i = 0; i < 256; ++i) {
    const float t = static_cast<float>(i) / 255.0f;
    Rgb c = kSegs[2].b;
    for (const auto& s : kSegs) {
      if (s.t0 <= t && t <= s.t1) {
        c = mix(s.a, s.b, (t - s.t0) / (s.t1 - s.t0));
        break;
      }
    }
    set_entry(up.lut, i, c, i == 0 ? 0 : 255);
  }
  up.codes.resize(grid.values.size());
  for (std::size_t i = 0; i < grid.values.size(); ++i) {
    const float x = grid.values[i];
    // Spreads two decades, about 0.02 to 2, over the table: 0.2 gives (-0.7 + 1.7) * 0.5 = 0.5.
    // The comparison is false for zero, negatives and NaN, so log10 never sees them.
    up.codes[i] = x > 0 ? index_byte(std::clamp((std::log10(x) + 1.7f) * 0.5f, 0.0f, 1.0f)) : 0;
  }
  place_grid(up, grid);
  return up;
}

// A local static is initialized once even if several threads arrive together, and callers then
// share that one read-only table.
const Lut256& speed_ramp_lut() {
  static const Lut256 lut = lut_from_ramp_stops(kSpeed, 255);
  return lut;
}

}  // namespace gustline
