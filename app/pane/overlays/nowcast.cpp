/*
 * Moves sampled strong echoes along the storm motion and turns the result into dots on the pane.
 * update_nowcast keeps the computed list in a slot under its key and calls nowcast_points on a
 * miss; nowcast_shapes projects that list for the current view. The fade for the lead time enters
 * twice, as alpha in the stored points and as radius when drawing, so both steps need the same
 * minutes.
 */
#include "app/pane/overlays/nowcast.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/core.h>

#include "app/alerts/cell_tracking.hpp"

namespace gustline {

float nowcast_fade(std::uint8_t minutes) {
  if (minutes <= 45) return 1.0f;
  const float t = std::min(1.0f, (static_cast<float>(minutes) - 45.0f) / 75.0f);
  return std::clamp(1.0f - 0.65f * t, 0.35f, 1.0f);
}

std::vector<NowcastPoint> nowcast_points(const dezova::SweepImage& image, const CellMotion& motion,
                                         std::uint8_t minutes, const ColorTable& reflectivity) {
  std::vector<NowcastPoint> out;
  // Written as a negated comparison so that a NaN speed is turned away too.
  if (!(motion.speed_kt > 1.0) || !std::isfinite(motion.speed_kt) || !std::isfinite(motion.direction_deg))
    return out;
  // Knots to km/h, then the share of an hour: 30 kt over 60 minutes is 55.56 km.
  const double km = motion.speed_kt * 1.852 * minutes / 60.0;
  const auto alpha = static_cast<std::uint8_t>(std::clamp(static_cast<int>(150.0f * nowcast_fade(minutes)), 0, 255));
  const float span = std::max(image.value_max - image.value_min, 0.001f);
  const std::size_t rows = image.az_bins;
  for (std::size_t row = 0; row < rows; row += 4) {
    for (std::size_t gate = 0; gate < image.gate_count; gate += 6) {
      const std::uint8_t code = image.code_at(row, gate);
      if (code < 2) continue;
      // Codes 2 to 255 spread evenly from value_min to value_max; 0 and 1 were skipped above as
      // holding no value.
      const float value = image.value_min + span * static_cast<float>(code - 2) / 253.0f;
      if (!(value >= 30.0f)) continue;
      const double az = 360.0 * static_cast<double>(row) / static_cast<double>(rows);
      const double range = static_cast<double>(gate) * image.gate_interval_km + image.first_gate_km;
      const auto [glon, glat] = destination_point(image.radar_lon, image.radar_lat, az, range);
      const auto [lon, lat] = destination_point(glon, glat, motion.direction_deg, km);
      const auto rgba = color_table_lookup(reflectivity.stops, value);
      const Rgba c = rgba ? *rgba : Rgba{120, 120, 120, 255};
      out.push_back({lon, lat, premultiplied(c[0], c[1], c[2], alpha)});
    }
  }
  return out;
}

const std::vector<NowcastPoint>& update_nowcast(const NowcastInput& in, NowcastSlot& slot) {
  if (slot && slot->first == in.key) return slot->second;
  std::vector<NowcastPoint> points;
  // An empty result is stored as well, so the sweep is not asked for again until the key changes.
  if (in.motion && in.motion->speed_kt > 1.0 && in.has_scan && in.table) {
    if (const SharedSweep image = in.reflectivity ? in.reflectivity() : nullptr)
      points = nowcast_points(*image, *in.motion, in.key.minutes, *in.table);
  }
  slot.emplace(in.key, std::move(points));
  return slot->second;
}

ShapeList nowcast_shapes(const Pane& pane, const PaneRect& rect, bool active, const std::vector<NowcastPoint>& points,
                         std::uint8_t minutes, const MeasureText& measure) {
  ShapeList shapes;
  if (points.empty()) return shapes;
  const float f = nowcast_fade(minutes);
  const float radius = (1.0f - f) * 3.0f + 2.5f;
  for (const NowcastPoint& p : points) {
    // Web Mercator runs to infinity at the poles, so the latitude is held at the projection's
    // square edge.
    const ScreenPoint s = project_to_screen(pane, rect, p.lon, std::clamp(p.lat, -85.05112878, 85.05112878));
    if (!rect.contains(s.x, s.y)) continue;
    shapes.push_back(CircleShape{s.x, s.y, radius, p.colour});
  }
  if (active) {
    const std::string text =
        minutes <= 45 ? fmt::format("◈ NOWCAST +{} min — echo extrapolated from storm motion", minutes)
                      : fmt::format("◈ NOWCAST +{} min — extrapolation only; try HRRR future radar for an hour or more",
                                    minutes);
    const ScreenPoint size = measure ? measure(text, 12) : ScreenPoint{};
    const float x = rect.min_x + 8, y = rect.min_y + 20;
    shapes.push_back(RectShape{x, y, x + size.x + 10, y + size.y + 4, premultiplied(60, 60, 150, 200), 3});
    shapes.push_back(TextShape{x + 5, y + 2, text, {255, 255, 255, 255}, 12, TextAnchor::TopLeft});
  }
  return shapes;
}

}  // namespace gustline
