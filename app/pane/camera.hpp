#pragma once
// A pane's camera: its centre in the Web-Mercator unit square and a
// continuous zoom, with the conversions between map and pane points and the
// two ways the user moves it (pan by a screen offset, zoom about a point).

#include <utility>

#include "app/pane/pane.hpp"

namespace gustline {

inline constexpr double kMinPaneZoom = 2.0;
inline constexpr double kMaxPaneZoom = 20.0;
inline constexpr double kDefaultPaneZoom = 8.0;

// A rectangle in UI points.
struct PaneRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
  // Edges included; a point that is not a number is outside.
  bool contains(float x, float y) const { return x >= min_x && x <= max_x && y >= min_y && y <= max_y; }
  bool operator==(const PaneRect&) const = default;
};

struct ScreenPoint {
  float x = 0, y = 0;
};

struct LonLatPoint {
  double lon = 0, lat = 0;
};

// 256 x 2^zoom: the world's width in points.
double world_points(double zoom);

ScreenPoint project_to_screen(const Pane& pane, const PaneRect& rect, double lon, double lat);
LonLatPoint screen_to_lonlat(const Pane& pane, const PaneRect& rect, float px, float py);

// Moves the view so the map follows the pointer by (dx, dy): wraps east-west,
// stops at the Mercator edges north and south. An offset that is not a number
// moves nothing.
void pan_view(Pane& pane, double dx, double dy);

// Zooms to `zoom` (held to 2..20) keeping the map point under (px, py) in
// place. A zoom or anchor that is not a number leaves the view as it is.
void zoom_view_about(Pane& pane, const PaneRect& rect, double zoom, float px, float py);

// Puts a camera that came from outside (a link, a workspace, a saved file)
// into range before tile ranges and cache keys are made from it: a centre
// that is not a number goes to the middle of the map, x wraps into 0..1, y is
// held to 0..1, zoom is held to 2..20 (not a number: the default 8).
void keep_camera_in_range(Pane& pane);

}  // namespace gustline
