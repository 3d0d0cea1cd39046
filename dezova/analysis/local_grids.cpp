/*
 * Samples all sweeps above each cell of a latitude-longitude lattice and boils the resulting
 * column of reflectivities down to as many as six numbers. The lattice is centred on the radar of
 * the first sweep and sized by the farthest gate of any sweep. For each cell centre the range and
 * azimuth from the radar select one column, which column_values integrates layer by layer. Results
 * land in six parallel arrays whose index is also the bit in the wanted mask and the overlay code
 * less 20. Only the wanted arrays are then moved into model grids and resampled to the size limit.
 */
#include "dezova/analysis/local_grids.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/features/earth_distance.hpp"

namespace dezova {

namespace {

constexpr double kLocalGridsKmPerDeg = 111.0;
constexpr float kCapDbz = 56.0f;  // hail contaminates the Z-M relation above this
constexpr double kFeetPerMetre = 3.28084;
constexpr float kLocalGridsNaN = std::numeric_limits<float>::quiet_NaN();

struct Lattice {
  std::uint64_t nx = 0, ny = 0;
  double west = 0, east = 0, north = 0, south = 0;
  double lat0 = 0, lon0 = 0;
};

// The half width in degrees is the reach divided by the length of a degree. A first gate at 2 km
// and 1832 gates of 0.25 km reach 460 km; at latitude 35 that is 5.06° east and west and 4.14°
// north and south, so 1012 by 829 cells.
std::optional<Lattice> lattice_for(std::span<const SweepImage> sweeps) {
  if (sweeps.empty()) return std::nullopt;
  double reach = 0;
  for (const auto& s : sweeps)
    reach = std::max(reach, static_cast<double>(s.first_gate_km) +
                                static_cast<double>(s.gate_count) * static_cast<double>(s.gate_interval_km));
  if (!(reach > 0)) return std::nullopt;
  Lattice l;
  l.lat0 = sweeps.front().radar_lat;
  l.lon0 = sweeps.front().radar_lon;
  // The floor of 0.05 keeps the width finite near the poles, where the cosine goes to zero.
  const double w = reach / (kLocalGridsKmPerDeg * std::max(std::cos(l.lat0 * base::kRadPerDeg), 0.05));
  const double h = reach / kLocalGridsKmPerDeg;
  l.nx = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(2 * w / kLocalGridStepDeg)));
  l.ny = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(2 * h / kLocalGridStepDeg)));
  l.west = l.lon0 - w;
  l.east = l.lon0 + w;
  l.north = l.lat0 + h;
  l.south = l.lat0 - h;
  return l;
}

// Turns dBZ into linear reflectivity, since layers must be averaged in linear units. 40 dBZ gives
// 10000; 56 dBZ and anything above give about 398000.
double vil_term(float z) {
  return std::pow(10.0, static_cast<double>(std::min(z, kCapDbz)) / 10.0);
}

// Hail kinetic energy flux of one end of a layer.
double hail_energy(float z) {
  // Nothing counts up to 40 dBZ and everything from 50 dBZ; 45 dBZ gets half weight.
  const double weight = std::clamp((static_cast<double>(z) - 40.0) / 10.0, 0.0, 1.0);
  return 5e-6 * std::pow(10.0, 0.084 * static_cast<double>(std::min(z, kCapDbz))) * weight;
}

struct CellValues {
  float composite = kLocalGridsNaN, vil = kLocalGridsNaN, density = kLocalGridsNaN, top = kLocalGridsNaN,
        mehs = kLocalGridsNaN, posh = kLocalGridsNaN;
};

// Layers lie between neighbouring samples, so one sample yields the composite alone. A value that
// cannot be computed stays NaN, which tells it apart from a real zero.
CellValues column_values(std::span<const ColumnSample> col, float threshold,
                         const std::optional<std::pair<double, double>>& hail_levels_km) {
  CellValues v;
  if (col.empty()) return v;
  float composite = col[0].value;
  for (const auto& s : col) composite = std::max(composite, s.value);
  v.composite = composite;
  if (col.size() < 2) return v;

  double vil = 0;
  for (std::size_t k = 0; k + 1 < col.size(); ++k) {
    const double dh = (col[k + 1].height_km - col[k].height_km) * 1000.0;
    // Samples at equal or descending heights enclose no layer and add nothing.
    if (!(dh > 0)) continue;
    // With 40 dBZ at both ends, a layer 1000 m thick adds about 0.66 kg/m².
    vil += dh * 3.44e-6 * std::pow((vil_term(col[k].value) + vil_term(col[k + 1].value)) / 2.0, 4.0 / 7.0);
  }
  if (vil > 0) v.vil = static_cast<float>(vil);

  std::optional<double> top_km;
  // Searching from the top finds the highest echo at the threshold, even when weaker samples lie
  // beneath it.
  for (std::size_t k = col.size(); k-- > 0;) {
    if (!(col[k].value >= threshold)) continue;
    double h = col[k].height_km;
    // The top is interpolated towards the weaker sample above. With a threshold of 18, 30 dBZ at 8
    // km and 10 dBZ at 10 km give f = 12/20 = 0.6 and a top of 9.2 km. The topmost sample has
    // nothing above it and keeps its own height.
    if (k + 1 < col.size() && col[k].value > col[k + 1].value) {
      const double f = std::clamp(static_cast<double>(col[k].value - threshold) /
                                      static_cast<double>(col[k].value - col[k + 1].value),
                                  0.0, 1.0);
      h += f * (col[k + 1].height_km - col[k].height_km);
    }
    top_km = h;
    break;
  }
  if (top_km) v.top = static_cast<float>(*top_km * kFeetPerMetre);
  // kg/m² over km is g/m³ directly. The 0.1 km floor keeps a top near the ground from inflating
  // the quotient.
  if (vil > 0 && top_km && *top_km > 0.1) v.density = static_cast<float>(vil / *top_km);

  if (hail_levels_km) {
    const auto [h0, h20] = *hail_levels_km;
    // A freezing level 4 km up gives 109. The floor of 1 keeps the divisor in the logarithm below
    // positive for low freezing levels.
    const double wt = std::max(57.5 * h0 - 121.0, 1.0);
    const double depth = std::max(h20 - h0, 0.1);
    double shi = 0;
    for (std::size_t k = 0; k + 1 < col.size(); ++k) {
      const double dh = (col[k + 1].height_km - col[k].height_km) * 1000.0;
      if (!(dh > 0)) continue;
      // The weight rises from 0 at the freezing level to 1 at the -20 °C level, taken at the
      // middle of the layer. With levels at 4 and 7 km, a layer centred at 5.5 km counts half.
      const double w = std::clamp(((col[k].height_km + col[k + 1].height_km) / 2.0 - h0) / depth, 0.0, 1.0);
      if (w == 0) continue;
      shi += dh * w * 0.1 * (hail_energy(col[k].value) + hail_energy(col[k + 1].value)) / 2.0;
    }
    if (shi > 0) {
      v.mehs = static_cast<float>(2.54 * std::sqrt(shi));
      // An index equal to wt gives 50 percent, twice wt about 70.
      v.posh = static_cast<float>(std::clamp(29.0 * std::log(shi / wt) + 50.0, 0.0, 100.0));
    }
  }
  return v;
}

}  // namespace

std::vector<std::pair<LocalGridKind, ModelGrid>> derive_local_radar_grids(std::span<const SweepImage> sweeps,
                                                                          const LocalGridRequest& request) {
  std::vector<std::pair<LocalGridKind, ModelGrid>> out;
  const bool reflectivity_group = (request.wanted & 0x0F) != 0;
  const bool hail_group = request.freezing_levels && (request.wanted & 0x30) != 0;
  if (!reflectivity_group && !hail_group) return out;
  const auto lattice = lattice_for(sweeps);
  if (!lattice) return out;

  std::optional<std::pair<double, double>> hail_levels_km;
  // Levels above sea level become kilometres above the site, the frame in which column_values
  // compares them with sample heights: 4300 m at a site 300 m high is 4.0 km.
  if (hail_group)
    hail_levels_km = std::pair{(request.freezing_levels->first - request.site_elevation_m) / 1000.0,
                               (request.freezing_levels->second - request.site_elevation_m) / 1000.0};

  // No grid side ever exceeds the display cap; a limit of 0 stands for the cap.
  const std::uint64_t limit =
      request.grid_limit == 0 ? kLocalGridLimitCap : std::min(request.grid_limit, kLocalGridLimitCap);
  const std::uint64_t cells = lattice->nx * lattice->ny;
  std::array<std::vector<float>, 6> grids;
  for (auto& g : grids) g.assign(cells, kLocalGridsNaN);
  const double lat0 = lattice->lat0 * base::kRadPerDeg;
  std::vector<ColumnSample> column;
  column.reserve(sweeps.size());
  for (std::uint64_t r = 0; r < lattice->ny; ++r) {
    const double lat_deg = lattice->north - (static_cast<double>(r) + 0.5) * kLocalGridStepDeg;
    const double lat = lat_deg * base::kRadPerDeg;
    for (std::uint64_t c = 0; c < lattice->nx; ++c) {
      const double lon_deg = lattice->west + (static_cast<double>(c) + 0.5) * kLocalGridStepDeg;
      const double dlon = (lon_deg - lattice->lon0) * base::kRadPerDeg;
      const double range =
          great_circle_km(lattice->lon0, lattice->lat0, lon_deg, lat_deg, 2 * kEarthRadiusKm);
      double az =
          std::atan2(std::sin(dlon) * std::cos(lat),
                     std::cos(lat0) * std::sin(lat) - std::sin(lat0) * std::cos(lat) * std::cos(dlon)) /
          base::kRadPerDeg;
      if (az < 0) az += 360.0;
      // Adding 360 to a tiny negative angle can round to exactly 360, which has to wrap to 0.
      if (az >= 360.0) az -= 360.0;
      sweep_beam_heights_at_range(sweeps, range, az, column);
      // A cell no sweep covers keeps the NaN it was filled with.
      if (column.empty()) continue;
      const CellValues v = column_values(column, request.echo_top_dbz, hail_levels_km);
      const std::uint64_t i = r * lattice->nx + c;
      grids[0][i] = v.composite;
      grids[1][i] = v.vil;
      grids[2][i] = v.density;
      grids[3][i] = v.top;
      grids[4][i] = v.mehs;
      grids[5][i] = v.posh;
    }
  }

  for (std::size_t k = 0; k < grids.size(); ++k) {
    if (!(request.wanted & (1u << k))) continue;
    // Hail bits without freezing levels yield no grid at all, not one full of NaN.
    if (k < 4 ? !reflectivity_group : !hail_group) continue;
    ModelGrid grid;
    grid.values = std::move(grids[k]);
    grid.nx = lattice->nx;
    grid.ny = lattice->ny;
    grid.west = lattice->west;
    grid.east = lattice->east;
    grid.north = lattice->north;
    grid.south = lattice->south;
    grid.valid_time = request.valid_time;
    out.emplace_back(static_cast<LocalGridKind>(20 + k), resample_mrms_grid_parallel(std::move(grid), limit));
  }
  return out;
}

}  // namespace dezova
