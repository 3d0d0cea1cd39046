/*
 * Turns each cell's evidence into one score. storm_severity_view copies the cells, marks those
 * near a ZDR column, then scores each through storm_cell_severity, which averages only the signals
 * present, so a missing one does not drag the score down. Couplets and ZDR columns share one
 * distance measure and one radius. Nothing is kept between calls.
 */
#include "app/ui/storm_cells/storm_severity.hpp"

#include <algorithm>
#include <cmath>

#include "base/numeric.hpp"
#include "dezova/features/polygon_distance.hpp"

namespace gustline {
namespace {

constexpr double kSeverityNearKm = 15.0;

float severity_clamp(float v) {
  return std::clamp(v, 0.0f, 100.0f);
}

std::optional<float> severity_finite(const std::optional<float>& v) {
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::uint8_t> probsevere_percent(std::string_view title) {
  const auto space = title.rfind(' ');
  // Only the text after the last space counts: "Storm 45%" leaves "45%", then "45", and gives 45.
  // A bare "%", a sign without digits or a fourth digit gives none.
  std::string_view last = space == std::string_view::npos ? title : title.substr(space + 1);
  if (last.size() < 2 || last.back() != '%') return std::nullopt;
  last.remove_suffix(1);
  if (last.front() == '+') last.remove_prefix(1);
  if (last.empty() || last.size() > 3) return std::nullopt;
  unsigned v = 0;
  for (const char c : last) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

double cell_flat_km(const StormCell& cell, double lon, double lat) {
  // A degree of longitude shrinks with the cosine of the cell's latitude: at 60 degrees north it
  // counts as 55.5 km, against 111 km for one of latitude.
  const double dx = 111.0 * std::cos(cell.lat * M_PI / 180.0) * (lon - cell.lon), dy = 111.0 * (lat - cell.lat);
  return std::sqrt(dx * dx + dy * dy);
}

std::uint8_t storm_cell_severity(const StormCell& cell, std::span<const dezova::GeoFeature> probsevere,
                                 const std::optional<std::vector<SeverityPoint>>& couplets) {
  float sum = 0, weight = 0;
  std::optional<std::uint8_t> p;
  for (const auto& f : probsevere) {
    if (dezova::distance_to_polygon(f.rings, cell.lon, cell.lat) <= 0.0) {
      p = probsevere_percent(f.title);
      // The first polygon holding the cell decides, even when its title yields no percentage; p
      // then stays empty and POSH may stand in below.
      break;
    }
  }
  if (p) sum += 0.4f * static_cast<float>(*p), weight += 0.4f;
  if (couplets) {
    std::optional<float> vrot;
    for (const SeverityPoint& c : *couplets) {
      // The negated comparison also drops a distance that is NaN, which a plain "greater than"
      // would let through.
      if (!std::isfinite(c.vrot) || !(cell_flat_km(cell, c.lon, c.lat) <= kSeverityNearKm)) continue;
      if (!vrot || c.vrot > *vrot) vrot = c.vrot;
    }
    if (vrot) sum += 0.3f * severity_clamp(100.0f * (*vrot - 10.0f) / 30.0f), weight += 0.3f;
  }
  if (const auto hail = severity_finite(cell.hail_in))
    sum += 0.3f * severity_clamp(100.0f * (*hail - 0.5f) / 2.5f), weight += 0.3f;
  if (!p && cell.posh) sum += 0.2f * static_cast<float>(*cell.posh), weight += 0.2f;
  const auto dbz = severity_finite(cell.max_dbz);
  const float z = dbz ? severity_clamp(100.0f * (*dbz - 40.0f) / 30.0f) : 0.0f;
  // With probability 50, hail 1.75 in and 55 dBZ, the mean is (20 + 15) / 0.7 = 50 and z is 50, so
  // base is 42.5 + 7.5 = 50; a mesocyclone makes it 58. With no weighted signal, reflectivity
  // alone reaches at most 50.
  const float base = weight > 0 ? (sum / weight) * 0.85f + z * 0.15f : z * 0.5f;
  const float bonus = cell.tvs ? 15.0f : cell.meso ? 8.0f : 0.0f;
  return base::sat_cast<std::uint8_t>(std::round(severity_clamp(base + bonus)));
}

StormSeverityView storm_severity_view(const StormSeverityInput& in) {
  StormSeverityView v;
  if (!in.active_live_or_no_scan) return v;
  v.cells.assign(in.cells.begin(), in.cells.end());
  if (in.zdr_columns && in.zdr_on) {
    for (const StormCell& c : v.cells)
      for (const SeverityPoint& z : *in.zdr_columns)
        if (cell_flat_km(c, z.lon, z.lat) <= kSeverityNearKm) {
          v.near_zdr.insert(storm_cell_key(c));
          break;
        }
  }
  // Pushed in list order, so severities[i] belongs to cells[i].
  for (const StormCell& c : v.cells) v.severities.push_back(storm_cell_severity(c, in.probsevere, in.couplets));
  return v;
}

}  // namespace gustline
