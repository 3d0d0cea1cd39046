/*
 * Turns buffered flashes into one dot each. The pane's corners give a longitude and latitude box
 * that discards distant flashes before they are projected, and the age at the given time sets each
 * remaining dot's look.
 */
#include "app/pane/overlays/lightning.hpp"

#include <algorithm>
#include <cmath>

namespace gustline {
namespace {

std::uint8_t strike_channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

StrikeLook strike_look(std::int64_t age_s) {
  // Ages are held to 0 to 900 seconds, so older strikes keep the final look. At 450 seconds f is
  // 0.5 and the radius 2.7.
  const float f = std::min(static_cast<float>(std::max<std::int64_t>(age_s, 0)) / 900.0f, 1.0f);
  return {premultiplied(strike_channel(255 - 20 * f), strike_channel(250 - 110 * f), strike_channel(210 - 170 * f),
                        strike_channel(255 - 185 * f)),
          3.4f - 1.4f * f};
}

ShapeList lightning_strike_shapes(const Pane& pane, const PaneRect& rect, const std::deque<dezova::GlmFlash>& strikes,
                                  std::chrono::system_clock::time_point now) {
  ShapeList shapes;
  const LonLatPoint nw = screen_to_lonlat(pane, rect, rect.min_x, rect.min_y);
  const LonLatPoint se = screen_to_lonlat(pane, rect, rect.max_x, rect.max_y);
  const double west = std::min(nw.lon, se.lon), east = std::max(nw.lon, se.lon);
  const double south = std::min(nw.lat, se.lat), north = std::max(nw.lat, se.lat);
  for (const dezova::GlmFlash& s : strikes) {
    // Written as a negated test so that a NaN coordinate is skipped too.
    if (!(s.lon >= west && s.lon <= east && s.lat >= south && s.lat <= north)) continue;
    const ScreenPoint p = project_to_screen(pane, rect, s.lon, s.lat);
    if (!rect.contains(p.x, p.y)) continue;
    const auto age = std::chrono::floor<std::chrono::seconds>(now - s.time).count();
    const StrikeLook look = strike_look(age);
    shapes.push_back(CircleShape{p.x, p.y, look.radius, look.colour});
  }
  return shapes;
}

}  // namespace gustline
