/*
 * Converts between longitude/latitude and pane points through the unit Mercator square, and moves
 * the camera that those conversions read. Both directions scale by world_points about the middle
 * of the rectangle, so one undoes the other apart from rounding.
 */
#include "app/pane/camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/render/mercator.hpp"
#include "base/numeric.hpp"

namespace gustline {
namespace {

double wrap_unit(double x) {
  double r = std::fmod(x, 1.0);
  // fmod keeps the sign of x: -0.25 stays -0.25 and becomes 0.75 here.
  if (r < 0) r += 1.0;
  return r;
}

}  // namespace

double world_points(double zoom) {
  return 256.0 * std::exp2(zoom);
}

ScreenPoint project_to_screen(const Pane& pane, const PaneRect& rect, double lon, double lat) {
  const double s = world_points(pane.zoom);
  const double mx = mercator_x(lon);
  const double my = mercator_y(lat);
  const double x = double{rect.min_x} + double{rect.width()} / 2 + (mx - pane.center_x) * s;
  const double y = double{rect.min_y} + double{rect.height()} / 2 + (my - pane.center_y) * s;
  return {static_cast<float>(x), static_cast<float>(y)};
}

LonLatPoint screen_to_lonlat(const Pane& pane, const PaneRect& rect, float px, float py) {
  const double s = world_points(pane.zoom);
  const double wx = (double{px} - rect.min_x - double{rect.width()} / 2) / s + pane.center_x;
  const double wy = (double{py} - rect.min_y - double{rect.height()} / 2) / s + pane.center_y;
  // The inverse Mercator formula: wy 0.5 gives latitude 0, and wy 0 gives about 85.05 north.
  const double lat = std::atan(std::sinh((1.0 - 2.0 * wy) * std::numbers::pi)) * base::kDegPerRad;
  return {wx * 360.0 - 180.0, lat};
}

void pan_view(Pane& pane, double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  const double s = world_points(pane.zoom);
  // Subtracted because the centre moves against the drag. At zoom 2 the world is 1024 points wide,
  // so dragging 256 to the right takes 0.25 off center_x.
  pane.center_x = wrap_unit(pane.center_x - dx / s);
  pane.center_y = std::clamp(pane.center_y - dy / s, 0.0, 1.0);
}

void zoom_view_about(Pane& pane, const PaneRect& rect, double zoom, float px, float py) {
  if (std::isnan(zoom) || !std::isfinite(px) || !std::isfinite(py)) return;
  const double z = std::clamp(zoom, kMinPaneZoom, kMaxPaneZoom);
  const double dx = double{px} - (double{rect.min_x} + double{rect.width()} / 2);
  const double dy = double{py} - (double{rect.min_y} + double{rect.height()} / 2);
  // The map point under the anchor is centre + offset / scale; holding it equal at both zooms
  // gives this factor. Zooming from 2 to 3 with dx 512 shifts the centre by 512 * (1/1024 -
  // 1/2048) = 0.25. It needs the old zoom, so pane.zoom is set last.
  const double k = 1.0 / world_points(pane.zoom) - 1.0 / world_points(z);
  pane.center_x += dx * k;
  pane.center_y = std::clamp(pane.center_y + dy * k, 0.0, 1.0);
  pane.zoom = z;
}

void keep_camera_in_range(Pane& pane) {
  if (!std::isfinite(pane.center_x) || !std::isfinite(pane.center_y)) {
    pane.center_x = 0.5;
    pane.center_y = 0.5;
  }
  // Wrapped only when outside, since wrap_unit would turn an exact 1.0 into 0.
  if (pane.center_x < 0.0 || pane.center_x > 1.0) pane.center_x = wrap_unit(pane.center_x);
  pane.center_y = std::clamp(pane.center_y, 0.0, 1.0);
  pane.zoom = std::isnan(pane.zoom) ? kDefaultPaneZoom : std::clamp(pane.zoom, kMinPaneZoom, kMaxPaneZoom);
}

}  // namespace gustline
