#pragma once
// The view of every headless image: a centre in normalized Web-Mercator and a
// zoom, from GUSTLINE_CAM or the caller's default, under the process-wide zoom
// override that --snapshot and the server's snapshot route set.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/render/uniforms.hpp"

namespace gustline {

struct HeadlessView {
  double x = 0.5;
  double y = 0.5;
  double zoom = 0;  // the world is 256 x 2^zoom pixels wide
};

// Unset by default; a set value replaces the zoom of every headless view.
std::optional<double> headless_zoom_override();
void set_headless_zoom_override(std::optional<double> zoom);

// GUSTLINE_CAM as "LON,LAT,ZOOM": pieces are trimmed and those that read as
// numbers collected; exactly three numbers give the view, anything else (or a
// variable that is unset or not UTF-8) the defaults. Latitude is clamped to
// the Mercator square.
HeadlessView camera_from_cam_env(double default_lon, double default_lat, double default_zoom);
// The same reading of a given text (none: the variable is unset).
HeadlessView camera_from_text(std::optional<std::string_view> cam, double default_lon, double default_lat,
                              double default_zoom);
// GUSTLINE_CAM's view with `zoom` (when given) in place of the process-wide
// override, for a caller that draws views of several zooms at once.
HeadlessView camera_from_cam_env_zoomed(double default_lon, double default_lat, double default_zoom,
                                        std::optional<double> zoom);

// The frame camera that shows `view` on a square image of `edge` pixels:
// scale 2 x 256 x 2^zoom / edge, y negated (y grows south in the world).
Camera headless_camera(const HeadlessView& view, std::uint32_t edge);

// The number at the end of a text such as "severe 87%": trailing "%" dropped,
// the last blank-separated piece read as an unsigned number of at most 255 (a
// leading "+" allowed); 0 when there is none.
std::uint8_t parse_trailing_percent(std::string_view text);

}  // namespace gustline
