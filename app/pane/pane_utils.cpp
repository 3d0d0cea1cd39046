/*
 * Stateless helpers for geometry on the globe, quiet hours, sweep selection, and screen-space
 * shapes and label placement. Each works from its arguments alone, apart from the radar site table
 * one of them looks up, and the mesh and row helpers change the caller's container in place.
 */
#include "app/pane/pane_utils.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "app/pane/label_register.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/pane_scan.hpp"
#include "dezova/analysis/detector_tuning.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/features/earth_distance.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

// The callee takes longitude before latitude, so the arguments swap places here.
double haversine_km(double lat1, double lon1, double lat2, double lon2) {
  return dezova::great_circle_km(lon1, lat1, lon2, lat2);
}

double initial_bearing_deg(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRad = 0.017453292519943295;
  const double p1 = lat1 * kRad, p2 = lat2 * kRad, dl = (lon2 - lon1) * kRad;
  const double bearing =
      std::atan2(std::sin(dl) * std::cos(p2), std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) /
      kRad;
  // atan2 yields -180 to 180: due west along the equator comes out as -90 and wraps to 270.
  const double wrapped = std::fmod(bearing + 360.0, 360.0);
  return wrapped >= 360.0 ? 0.0 : wrapped;
}

// A result of 0 can also mean a point at the radar itself, so callers cannot tell it from an
// unknown site.
double distance_from_pane_radar_km(std::span<const Pane> panes, std::size_t index, double lat, double lon) {
  if (index >= panes.size() || !panes[index].site) return 0;
  const dezova::RadarSite* site = dezova::find_radar_site(*panes[index].site);
  if (site == nullptr) return 0;
  return haversine_km(site->lat, site->lon, lat, lon);
}

bool within_quiet_hours(bool enabled, std::uint32_t start_hour, std::uint32_t end_hour, int local_hour) {
  if (!enabled) return false;
  const auto start = static_cast<int>(start_hour % 24), end = static_cast<int>(end_hour % 24);
  if (start == end) return false;
  if (start < end) return start <= local_hour && local_hour < end;
  // Past midnight either side is enough: with 22 to 6, hours 23 and 5 are inside and 6 is outside.
  return local_hour >= start || local_hour < end;
}

void sort_by_first_value(std::vector<std::array<double, 4>>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
}

void push_gradient_band(ShapeMesh& mesh, float left, float right, float y_a, float y_b, ShapeColour colour_a,
                        ShapeColour colour_b) {
  // Written as a negation so that a NaN edge is rejected too.
  if (!(y_a > y_b)) return;
  const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back({left, y_a, 0, 0, colour_a});
  mesh.vertices.push_back({right, y_a, 0, 0, colour_a});
  mesh.vertices.push_back({right, y_b, 0, 0, colour_b});
  mesh.vertices.push_back({left, y_b, 0, 0, colour_b});
  // Two triangles share the diagonal from n to n + 2; the indices count from the vertices already
  // in the mesh.
  mesh.indices.insert(mesh.indices.end(), {n, n + 1, n + 2, n, n + 2, n + 3});
}

// Both bounds are included. The result borrows the caller's images, which must outlive it, and no
// entry may be null.
std::vector<const dezova::SweepImage*> sweeps_between_2_and_10_degrees(dezova::SweepImageRefs sweeps) {
  std::vector<const dezova::SweepImage*> kept;
  for (const dezova::SweepImage* sweep : sweeps) {
    if (sweep->elevation_deg >= 2.0f && sweep->elevation_deg <= 10.0f) kept.push_back(sweep);
  }
  return kept;
}

BoxOffLine box_off_line(ScreenPoint a, ScreenPoint b, float hw, float hh, float gap) {
  BoxOffLine o;
  const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  if (length > 0.5f) {
    o.nx = -dy / length, o.ny = dx / length;
    // Makes the side independent of the direction the line is drawn in; a vertical line gets its
    // right side.
    if (o.ny > 0 || (o.ny == 0 && o.nx < 0)) o.nx = -o.nx, o.ny = -o.ny;
  }
  // The box's half extent along the normal: for a level line with hw 20, hh 8 and gap 4 the reach
  // is 12, and at 45 degrees about 23.8.
  o.reach = hw * std::fabs(o.nx) + hh * std::fabs(o.ny) + gap;
  return o;
}

}  // namespace gustline
