/*
 * Computes on the CPU the colour a radar or grid fragment should have at a world point, or nothing
 * where the fragment is discarded. Both references turn the point into longitude and latitude,
 * find the code there and look it up in the colour table. The radar one goes by range and azimuth
 * from the site and can blend neighbouring cells, subtract a motion and switch to a tinted table;
 * the grid one takes the single cell under the point. Results are linear with straight alpha, so
 * they still have to be blended over the background before comparison with a pixel.
 */
#pragma once
// The fragment maths of the radar and grid pipelines, in 32-bit floats as the
// shaders do them, for comparison with rendered pixels.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "app/render/uniforms.hpp"
#include "app/tests/render/gl_fixture.hpp"

namespace gustline::test {

inline constexpr float kPi = 3.14159265358979f;

struct LonLat {
  float lon, lat;
};

inline LonLat world_to_lonlat(float x, float y) {
  return {x * 360.0f - 180.0f, std::atan(std::sinh(kPi * (1.0f - 2.0f * y))) * 180.0f / kPi};
}

inline float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Only the middle 55 percent of the interval blends: t up to 0.225 gives 0 and t from 0.775 gives
// 1, so cells keep flat centres.
inline float sharpen(float t) {
  return smoothstep(0.5f - 0.55f / 2.0f, 0.5f + 0.55f / 2.0f, t);
}

// Colour and alpha are mixed separately, without weighting colour by alpha.
inline Linear mix(const Linear& a, const Linear& b, float t) {
  Linear r;
  for (int i = 0; i < 4; ++i) r[i] = a[i] * (1 - t) + b[i] * t;
  return r;
}

// The colour the radar pipeline outputs at a world point, or nothing where it discards.
inline std::optional<Linear> radar_reference(const Radar& r, std::span<const std::uint8_t> codes,
                                             std::span<const std::uint8_t> lut,
                                             std::span<const std::uint8_t> flags, float wx, float wy) {
  const LonLat ll = world_to_lonlat(wx, wy);
  const float lat = ll.lat * kPi / 180.0f, lon = ll.lon * kPi / 180.0f;
  const float lat0 = r.radar_lat * kPi / 180.0f, lon0 = r.radar_lon * kPi / 180.0f;
  const float dlat = lat - lat0, dlon = lon - lon0;
  // Haversine distance. The clamp below keeps rounding from taking the square root or arcsine out
  // of its domain.
  const float sa = std::sin(dlat / 2), so = std::sin(dlon / 2);
  const float a = sa * sa + std::cos(lat0) * std::cos(lat) * so * so;
  const float range_km = 2.0f * 6371.0f * std::asin(std::sqrt(std::clamp(a, 0.0f, 1.0f)));
  const float by = std::sin(dlon) * std::cos(lat);
  const float bx = std::cos(lat0) * std::sin(lat) - std::sin(lat0) * std::cos(lat) * std::cos(dlon);
  float az = std::atan2(by, bx) * 180.0f / kPi;
  // atan2 gives -180 to 180; this wraps it to degrees clockwise from north, so -90 becomes 270.
  az = az - std::floor(az / 360.0f) * 360.0f;
  const float gate_f = (range_km - r.first_gate_km) / r.gate_interval_km;
  // Written as a negation so that a NaN is rejected too.
  if (!(gate_f >= 0 && gate_f < r.gate_count)) return std::nullopt;
  const float az_bin = az / 360.0f * r.az_bins;
  const int nbins = static_cast<int>(r.az_bins), gates = static_cast<int>(r.gate_count);
  // Codes are stored azimuth by azimuth, with the gates of one azimuth side by side.
  auto code = [&](int row, int col) { return codes[std::size_t(row) * gates + col]; };
  float raw;
  if (r.smoothing <= 0.5f) {
    // A tiny negative azimuth can round to exactly 360 when wrapped, giving a row of nbins; the
    // remainder brings it back to row 0.
    raw = code(static_cast<int>(az_bin) % nbins, static_cast<int>(gate_f));
  } else {
    // Shifting by half a cell measures from cell centres. A gate_f of 3.2 gives gf = 2.7, between
    // gates 2 and 3, and sharpening turns 0.7 into a weight of about 0.95 for gate 3.
    const float gf = gate_f - 0.5f, af = az_bin - 0.5f;
    const int g0 = static_cast<int>(std::floor(gf)), a0 = static_cast<int>(std::floor(af));
    const float tg = sharpen(gf - std::floor(gf)), ta = sharpen(af - std::floor(af));
    float sum = 0, wsum = 0;
    for (int i = 0; i < 2; ++i) {
      const int col = g0 + i;
      // Range has ends, so a gate outside is dropped, while azimuth is a circle and row -1 becomes
      // the last row.
      if (col < 0 || col >= gates) continue;
      for (int j = 0; j < 2; ++j) {
        const int row = ((a0 + j) % nbins + nbins) % nbins;
        const std::uint8_t c = code(row, col);
        // Codes 0 and 1 are left out and the rest reweighted, so 100 beside 0 stays 100 instead of
        // fading to 50.
        if (c < 2) continue;
        const float w = (i == 1 ? tg : 1 - tg) * (j == 1 ? ta : 1 - ta);
        sum += c * w;
        wsum += w;
      }
    }
    // Sharpened weights can be exactly 0, so the sum can be 0 even with a usable neighbour.
    if (wsum <= 0) return std::nullopt;
    raw = sum / wsum;
  }
  if (r.srv > 0.5f && raw >= 2) {
    const float az_r = az * kPi / 180.0f;
    // Subtracts the part of the motion that points along the beam, in code units; at azimuth 90
    // only motion_e counts. The floor of 2 keeps a real value from turning into a code without
    // data.
    raw = std::clamp(raw - (r.motion_e * std::sin(az_r) + r.motion_n * std::cos(az_r)), 2.0f, 255.0f);
  }
  int row = 0;
  if (r.tint > 0.5f) {
    const float u = (ll.lon - r.flag_west) / (r.flag_east - r.flag_west);
    const float v = (r.flag_north - ll.lat) / (r.flag_north - r.flag_south);
    if (u >= 0 && u < 1 && v >= 0 && v < 1) {
      const auto fx = static_cast<std::size_t>(u * r.flag_nx), fy = static_cast<std::size_t>(v * r.flag_ny);
      // Flags select one of three tables of 1024 bytes each, and any flag above 2 uses the third.
      // Points outside the flag grid keep table 0.
      row = std::min<int>(flags[fy * static_cast<std::size_t>(r.flag_nx) + fx], 2);
    }
  }
  auto entry = [&](int i) { return decode_entry(&lut[std::size_t(row) * 1024 + std::size_t(i) * 4]); };
  Linear c;
  // A smoothed code can be fractional: 100.25 takes three quarters of entry 100 and one quarter of
  // entry 101.
  if (r.smoothing > 0.5f) {
    const int i0 = static_cast<int>(std::floor(raw));
    c = mix(entry(i0), entry(std::min(i0 + 1, 255)), raw - std::floor(raw));
  } else {
    c = entry(static_cast<int>(std::nearbyint(raw)));  // ties to even in the default rounding mode
  }
  if (c[3] == 0) return std::nullopt;
  return c;
}

// The colour the mrms pipeline outputs at a world point.
inline std::optional<Linear> grid_reference(const Mrms& m, std::span<const std::uint8_t> codes,
                                            std::span<const std::uint8_t> lut, float wx, float wy) {
  const LonLat ll = world_to_lonlat(wx, wy);
  const float fu = (ll.lon - m.lon_west) / (m.lon_east - m.lon_west);
  const float fv = (m.lat_north - ll.lat) / (m.lat_north - m.lat_south);
  if (!(fu >= 0 && fu < 1 && fv >= 0 && fv < 1)) return std::nullopt;
  // Truncation picks the cell, and the strict upper bounds just checked are meant to keep both
  // indices inside the grid.
  const auto x = static_cast<std::size_t>(fu * m.nx), y = static_cast<std::size_t>(fv * m.ny);
  Linear c = decode_entry(&lut[std::size_t(codes[y * static_cast<std::size_t>(m.nx) + x]) * 4]);
  if (c[3] == 0) return std::nullopt;
  // Applied after the transparency test, so an opacity of 0 gives a colour with alpha 0, not a
  // discard.
  c[3] *= m.opacity;
  return c;
}

}  // namespace gustline::test
