#include "app/render/radar_cover.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/render/mercator.hpp"
#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {

namespace {

// The shader's sphere.
constexpr double kEarthDiameterKm = 2 * 6371.0;
// A lit ring's cells are joined into quads of at most this many degrees,
// whose chords lie at most this far from their arcs.
constexpr double kCoverWidestDegrees = 45;
constexpr double kCoverBulgeKm = 2;
// The share of a cell's ranges its quad reaches beyond them (besides 0.1 km):
// the map bends its arcs and edges by far less.
constexpr double kCoverMargin = 0.005;

// The Web-Mercator point `km` along the great circle leaving the site at
// `bearing` (degrees east of north). The longitude is not wrapped: the
// shader measures it from the site's meridian.
std::array<float, 2> cover_point(const Radar& r, double bearing, double km) {
  const auto [lon, lat] = dezova::destination_point(r.radar_lon, r.radar_lat, bearing, km, kEarthDiameterKm);
  return {static_cast<float>(mercator_x(lon)), static_cast<float>(mercator_y(lat))};
}

void push_quad(std::vector<RadarCoverVertex>& out, const std::array<std::array<float, 2>, 4>& p,
               const std::array<float, 4>& cell) {
  for (const int i : {0, 1, 2, 0, 2, 3}) out.push_back({{p[i][0], p[i][1]}, {cell[0], cell[1], cell[2], cell[3]}});
}

// Which codes can come out coloured, as the shader reads them.
std::array<bool, 256> coloured_codes(const RadarUpload& up) {
  std::array<bool, 256> out{};
  const bool smooth = up.radar.smoothing > 0.5f, srv = up.radar.srv > 0.5f;
  // The tint rows are read only where a class grid picks them.
  const std::size_t rows = up.radar.tint > 0.5f ? 3 : 1;
  for (std::size_t code = 0; code < 256; ++code) {
    bool any_row = false;
    for (std::size_t row = 0; row < rows; ++row) any_row = any_row || up.lut[row * 1024 + 4 * code + 3] != 0;
    // The smoothed read blends only codes with data, and the storm's motion
    // moves a code with data onto any other entry; range folding (1) keeps
    // its own entry in the nearest read.
    if (code >= 2 && (smooth || srv))
      out[code] = true;
    else if (!smooth)
      out[code] = any_row;
  }
  return out;
}

}  // namespace

double radar_cover_area(std::span<const RadarCoverVertex> quads, const std::array<float, 4>& seen) {
  double sum = 0;
  for (std::size_t i = 0; i + 2 < quads.size(); i += 3) {
    const float* a = quads[i].world;
    const float* b = quads[i + 1].world;
    const float* c = quads[i + 2].world;
    const double x0 = std::min({a[0], b[0], c[0]}), x1 = std::max({a[0], b[0], c[0]});
    const double y0 = std::min({a[1], b[1], c[1]}), y1 = std::max({a[1], b[1], c[1]});
    const double box = (x1 - x0) * (y1 - y0);
    if (!(box > 0)) continue;
    const double in_x = std::min<double>(x1, seen[2]) - std::max<double>(x0, seen[0]);
    const double in_y = std::min<double>(y1, seen[3]) - std::max<double>(y0, seen[1]);
    if (in_x <= 0 || in_y <= 0) continue;
    const double area = std::abs((double{b[0]} - a[0]) * (double{c[1]} - a[1]) - (double{c[0]} - a[0]) * (double{b[1]} - a[1])) / 2;
    sum += area * in_x * in_y / box;
  }
  return sum;
}

std::vector<RadarCoverVertex> radar_whole_quad(const RadarUpload& up) {
  const auto& q = up.quad;
  std::vector<RadarCoverVertex> out;
  push_quad(out, {{{q[0], q[1]}, {q[2], q[1]}, {q[2], q[3]}, {q[0], q[3]}}},
            {0, static_cast<float>(up.rows), 0, static_cast<float>(up.gates)});
  return out;
}

std::vector<RadarCoverVertex> radar_cover(const RadarUpload& up) {
  const std::uint32_t rows = up.rows, gates = up.gates;
  const Radar& r = up.radar;
  if (rows < kCoverLeastRows || gates == 0 || up.codes.size() != std::size_t{rows} * gates || !(r.gate_interval_km > 0))
    return radar_whole_quad(up);
  const auto row_step = static_cast<std::uint32_t>(rows * kCoverCellDegrees / 360);
  const std::uint32_t gate_step =
      std::clamp<std::uint32_t>(static_cast<std::uint32_t>(kCoverCellKm / r.gate_interval_km), 1, gates);
  const std::uint32_t sectors = (rows + row_step - 1) / row_step, blocks = (gates + gate_step - 1) / gate_step;
  // The smoothed read takes the four cells round a point: one row and one
  // gate beyond a cell can colour it.
  const std::uint32_t reach = r.smoothing > 0.5f ? 1 : 0;
  const auto coloured = coloured_codes(up);

  // Each row's blocks of gates that hold (or, smoothed, touch) a coloured code.
  std::vector<std::uint8_t> row_blocks(std::size_t{rows} * blocks);
  for (std::uint32_t row = 0; row < rows; ++row) {
    const std::uint8_t* codes = up.codes.data() + std::size_t{row} * gates;
    for (std::uint32_t b = 0; b < blocks; ++b) {
      const std::uint32_t g0 = b * gate_step >= reach ? b * gate_step - reach : 0;
      const std::uint32_t g1 = std::min(gates, (b + 1) * gate_step + reach);
      row_blocks[std::size_t{row} * blocks + b] =
          std::any_of(codes + g0, codes + g1, [&](std::uint8_t c) { return coloured[c]; });
    }
  }

  // The cells that can show a colour, sector by sector.
  std::vector<std::uint8_t> lit(std::size_t{sectors} * blocks);
  for (std::uint32_t s = 0; s < sectors; ++s) {
    const std::uint32_t r0 = s * row_step, r1 = std::min(rows, r0 + row_step);
    for (std::uint32_t b = 0; b < blocks; ++b) {
      bool any = false;
      for (std::uint32_t k = 0; k < r1 - r0 + 2 * reach && !any; ++k)
        any = row_blocks[std::size_t{(r0 + rows - reach + k) % rows} * blocks + b] != 0;
      lit[std::size_t{s} * blocks + b] = any;
    }
  }

  std::vector<RadarCoverVertex> out;
  const double row_degrees = 360.0 / rows;
  for (std::uint32_t b = 0; b < blocks; ++b) {
    const std::uint32_t g0 = b * gate_step, g1 = std::min(gates, g0 + gate_step);
    const double inner_km = r.first_gate_km + g0 * r.gate_interval_km;
    const double outer_km = r.first_gate_km + g1 * r.gate_interval_km;
    // Lit cells side by side in a ring are one quad while its chords stay
    // within kCoverBulgeKm of their arcs: a software rasteriser shades
    // whole blocks of pixels, so the thin cells near the site cost far more
    // than their area apart.
    const double widest = std::min(kCoverWidestDegrees, 2 * std::acos(1 / (1 + kCoverBulgeKm / outer_km)) *
                                                            base::kDegPerRad);
    const auto most = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(widest / (row_step * row_degrees)));
    for (std::uint32_t s = 0; s < sectors;) {
      if (!lit[std::size_t{s} * blocks + b]) {
        ++s;
        continue;
      }
      std::uint32_t e = s + 1;
      while (e < sectors && e - s < most && lit[std::size_t{e} * blocks + b]) ++e;
      const std::uint32_t r0 = s * row_step, r1 = std::min(rows, e * row_step);
      s = e;
      // The cells' sector is held between its two edge bearings (widened a
      // little) by the chord through its inner corners, which passes inside
      // the inner arc, and the one through the outer corners pushed out to
      // touch the outer arc; a margin takes the map's curving of both.
      const double span = (r1 - r0) * row_degrees;
      const double pad = 0.02 * span + 0.01;
      const double b0 = r0 * row_degrees - pad, b1 = r1 * row_degrees + pad;
      const double half = (b1 - b0) / 2 * base::kRadPerDeg;
      const double inner = std::max(0.0, inner_km * (1 - kCoverMargin) - 0.1);
      const double outer = outer_km / std::cos(half) * (1 + kCoverMargin) + 0.1;
      push_quad(out,
                {cover_point(r, b0, inner), cover_point(r, b1, inner), cover_point(r, b1, outer),
                 cover_point(r, b0, outer)},
                {static_cast<float>(r0), static_cast<float>(r1), static_cast<float>(g0), static_cast<float>(g1)});
    }
  }
  return out;
}

}  // namespace gustline
