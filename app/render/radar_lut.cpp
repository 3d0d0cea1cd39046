/*
 * Builds what the radar layer's shader needs from a decoded sweep: its codes, a lookup table from
 * code to colour, placement uniforms and a bounding rectangle. Each builder reads the sweep
 * through a SweepImageView, lets fill_radar_upload set everything but the codes, and supplies
 * those by copy or by move. The picture key is computed last because it hashes the finished
 * upload.
 */
#include "app/render/radar_lut.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "app/render/mercator.hpp"
#include "base/numeric.hpp"

namespace gustline {

namespace {

std::uint8_t tint_channel(float v) {
  return base::sat_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

// Four bytes per code: red, green, blue, alpha. Code 1 is range folding and ignores the threshold;
// codes from 2 up are measured values. Codes without a colour keep the zeros of the initialisation
// and so stay transparent.
Lut256 radar_lut_row(const ColorTable& table, float value_min, float value_max,
                     std::optional<float> threshold) {
  Lut256 lut{};
  lut[4] = table.range_fold_color[0];
  lut[5] = table.range_fold_color[1];
  lut[6] = table.range_fold_color[2];
  lut[7] = 179;
  for (std::size_t i = 2; i < 256; ++i) {
    const float v = *dezova::decode_sweep_code(static_cast<std::uint8_t>(i), value_min, value_max);
    const auto c = color_table_lookup(table.stops, v);
    if (!c) continue;
    std::uint8_t* e = &lut[4 * i];
    e[0] = (*c)[0];
    e[1] = (*c)[1];
    e[2] = (*c)[2];
    // A value equal to the threshold stays visible; one below it keeps its colour but gets alpha
    // 0, which precip_tint_rows takes as nothing to tint. The scaling is in integers and rounds
    // down: alpha 255 becomes 217, and 128 becomes 108.
    e[3] = (threshold && v < *threshold) ? 0 : static_cast<std::uint8_t>((*c)[3] * 217 / 255);
  }
  return lut;
}

// Recolours each visible entry by its brightness w, leaving alpha alone so the threshold and
// opacity carry over. Black (w 0) becomes 210, 235, 255 for snow and 245, 200, 230 for mixed.
// Snow's red falls to 140 at w 0.5 and rises again towards white, through the cubic term.
std::pair<Lut256, Lut256> precip_tint_rows(const Lut256& row) {
  Lut256 snow = row, mixed = row;
  for (std::size_t i = 2; i < 256; ++i) {
    const std::uint8_t* e = &row[4 * i];
    if (e[3] == 0) continue;
    // The weights add up to 1, and the cap keeps float rounding from pushing white above it.
    const float w = std::min(1.0f, (0.299f * e[0] + 0.587f * e[1] + 0.114f * e[2]) / 255.0f);
    const float w3 = w * w * w;
    snow[4 * i] = tint_channel(210 - 190 * w + 200 * w3);
    snow[4 * i + 1] = tint_channel(235 - 150 * w + 150 * w3);
    snow[4 * i + 2] = 255;
    mixed[4 * i] = tint_channel(245 - 30 * w);
    mixed[4 * i + 1] = tint_channel(200 - 170 * w);
    mixed[4 * i + 2] = tint_channel(230 - 40 * w);
  }
  return {snow, mixed};
}

// Returns west, north, east and south edges. A range of 460 km is about 4.13 degrees of latitude;
// at 60° N the cosine is 0.5, so the longitude reach doubles to about 8.26. Longitudes are not
// wrapped, so a site near 180° can give an x outside 0 to 1.
std::array<float, 4> radar_map_quad(float first_gate_km, float gate_interval_km, std::uint32_t gate_count,
                                    double radar_lat, double radar_lon) {
  const double range = static_cast<double>(first_gate_km + gate_interval_km * static_cast<float>(gate_count));
  const double dlat = range / 111.32;
  // The floor keeps the rectangle finite near the poles.
  const double dlon = dlat / std::max(std::cos(radar_lat * base::kRadPerDeg), 0.01);
  return {static_cast<float>(mercator_x(radar_lon - dlon)), static_cast<float>(mercator_y(radar_lat + dlat)),
          static_cast<float>(mercator_x(radar_lon + dlon)), static_cast<float>(mercator_y(radar_lat - dlat))};
}

namespace {

// Everything of the upload but the codes.
void fill_radar_upload(RadarUpload& up, const SweepImageView& image, const ColorTable& table,
                       std::optional<float> threshold, bool smoothing,
                       std::optional<StormMotion> storm_motion, const PrecipFlagGrid* precip_flags) {
  const Lut256 row0 = radar_lut_row(table, image.value_min, image.value_max, threshold);
  const bool tint = image.reflectivity && precip_flags;
  // Without a tint the second and third rows are copies of the first, so the table is completely
  // filled either way.
  const auto [snow, mixed] = tint ? precip_tint_rows(row0) : std::pair{row0, row0};
  std::memcpy(up.lut.data(), row0.data(), row0.size());
  std::memcpy(up.lut.data() + 1024, snow.data(), snow.size());
  std::memcpy(up.lut.data() + 2048, mixed.data(), mixed.size());

  Radar& r = up.radar;
  r.radar_lat = image.radar_lat;
  r.radar_lon = image.radar_lon;
  r.first_gate_km = image.first_gate_km;
  r.gate_interval_km = image.gate_interval_km;
  r.az_bins = static_cast<float>(image.az_bins);
  r.gate_count = static_cast<float>(image.gate_count);
  r.smoothing = smoothing ? 1.0f : 0.0f;
  // Codes 2 to 255 are 253 steps apart. If they span 126.5 units, each unit is 2 codes and an
  // eastward motion of 10 is stored as 20.
  if (storm_motion) {
    // Index units, so the shader subtracts the motion straight from the code.
    const float per_unit = 253.0f / dezova::sweep_code_span(image.value_min, image.value_max);
    r.srv = 1;
    r.motion_e = storm_motion->east * per_unit;
    r.motion_n = storm_motion->north * per_unit;
  }
  if (tint) {
    up.precip_flags = precip_flags->classes;
    r.tint = 1;
    r.flag_nx = precip_flags->width;
    r.flag_ny = precip_flags->height;
    r.flag_west = precip_flags->west;
    r.flag_north = precip_flags->north;
    r.flag_east = precip_flags->east;
    r.flag_south = precip_flags->south;
  }
  up.quad = radar_map_quad(image.first_gate_km, image.gate_interval_km, image.gate_count, image.radar_lat,
                           image.radar_lon);
  up.rows = image.az_bins;
  up.gates = image.gate_count;
}

// Eight bytes a step, each mixed into the whole state.
struct WordHash {
  std::uint64_t h = 0x243f6a8885a308d3ull;
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      // Copying the word out avoids an unaligned read, since the data may start at any address.
      std::memcpy(&w, p + i, 8);
      mix(w);
    }
    // Starting from the length and mixing even when no bytes are left over makes the split between
    // fields count, not just their joined bytes. For n 10, one whole word is mixed, then 10
    // followed by the last two bytes.
    std::uint64_t tail = n;
    for (; i < n; ++i) tail = (tail << 8) | p[i];
    mix(tail);
  }
  void mix(std::uint64_t w) {
    // Multiplying by an odd number and the xor-shift are both reversible, so two different words
    // never lead from one state to the same next state. The shift brings high bits down, which the
    // multiplication alone cannot do.
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 31;
  }
};

// The view borrows the image's codes, so the image must outlive its use.
SweepImageView view_of(const dezova::SweepImage& image) {
  SweepImageView view;
  // Rows or gates the codes do not hold are not claimed.
  const std::size_t gates = image.gate_count;
  // With 1000 gates and 250,500 codes, only 250 rows are kept and the last 500 codes are left out.
  // Zero gates would divide by zero, hence the separate case.
  const std::size_t rows = gates == 0 ? 0 : std::min(image.az_bins, image.codes.size() / gates);
  view.codes = std::span(image.codes.data(), rows * gates);
  view.az_bins = base::sat_cast<std::uint32_t>(rows);
  view.gate_count = base::sat_cast<std::uint32_t>(gates);
  // The upload measures from the near edge of the first gate, half an interval before the image's
  // figure: 2.125 km with 0.25 km gates becomes 2.0.
  view.first_gate_km = image.first_gate_km - image.gate_interval_km / 2;
  view.gate_interval_km = image.gate_interval_km;
  view.radar_lat = image.radar_lat;
  view.radar_lon = image.radar_lon;
  view.value_min = image.value_min;
  view.value_max = image.value_max;
  view.reflectivity = image.moment == dezova::Moment::Reflectivity;
  return view;
}

}  // namespace

// Covers everything that shapes the picture, so a new field of RadarUpload that affects drawing
// must be added here. Radar is hashed as raw bytes, and its new fields count by themselves.
std::uint64_t radar_picture_key(const RadarUpload& up) {
  static_assert(sizeof(Radar) % sizeof(float) == 0 && std::is_trivially_copyable_v<Radar>);
  WordHash k;
  k.bytes(up.codes.data(), up.codes.size());
  k.bytes(up.lut.data(), up.lut.size());
  k.bytes(up.precip_flags.data(), up.precip_flags.size());
  k.bytes(&up.radar, sizeof up.radar);
  k.bytes(up.quad.data(), sizeof up.quad);
  k.mix((std::uint64_t{up.rows} << 32) | up.gates);
  // Keeps 0 from ever being a real key.
  return k.h == 0 ? 1 : k.h;
}

// Runs the deferred build only while the codes are still absent; otherwise the result is a copy of
// the upload as it stands.
RadarUpload built_radar_upload(const RadarUpload& up) {
  if (up.deferred && up.codes.empty()) return (*up.deferred)();
  return up;
}

RadarUpload build_radar_uniform_and_lut(const SweepImageView& image, const ColorTable& table,
                                        std::optional<float> threshold, bool smoothing,
                                        std::optional<StormMotion> storm_motion,
                                        const PrecipFlagGrid* precip_flags) {
  RadarUpload up;
  up.codes.assign(image.codes.begin(), image.codes.end());
  fill_radar_upload(up, image, table, threshold, smoothing, storm_motion, precip_flags);
  up.picture_key = radar_picture_key(up);
  return up;
}

RadarUpload build_radar_uniform_and_lut(const dezova::SweepImage& image, const ColorTable& table,
                                        std::optional<float> threshold, bool smoothing,
                                        std::optional<StormMotion> storm_motion,
                                        const PrecipFlagGrid* precip_flags) {
  return build_radar_uniform_and_lut(view_of(image), table, threshold, smoothing, storm_motion, precip_flags);
}

RadarUpload build_radar_uniform_and_lut(dezova::SweepImage&& image, const ColorTable& table,
                                        std::optional<float> threshold, bool smoothing,
                                        std::optional<StormMotion> storm_motion,
                                        const PrecipFlagGrid* precip_flags) {
  const SweepImageView view = view_of(image);
  RadarUpload up;
  fill_radar_upload(up, view, table, threshold, smoothing, storm_motion, precip_flags);
  // The texture takes the codes the image already holds; only a tail the
  // rows do not use is cut off.
  up.codes = std::move(image.codes);
  // Only shrinks, as view_of never claims more codes than the image holds. After the move, the
  // view's span is read just for its size.
  up.codes.resize(view.codes.size());
  up.picture_key = radar_picture_key(up);
  return up;
}

}  // namespace gustline
