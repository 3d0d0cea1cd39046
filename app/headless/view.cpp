/*
 * Works out which part of the map a headless image shows. A text of longitude, latitude and zoom,
 * or the caller's defaults, becomes a Mercator centre with a zoom, which is then scaled into the
 * renderer's camera for a given image size. A process-wide zoom, guarded by a mutex, can replace
 * the zoom of the text. A small parser for trailing percentages sits beside this.
 */
#include "app/headless/view.hpp"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "app/render/mercator.hpp"
#include "base/number_text.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

// The mutex and the slot are function statics, so they are built on first use, whatever order the
// program's globals start in.
std::mutex& override_mutex() {
  static std::mutex m;
  return m;
}
std::optional<double>& override_slot() {
  static std::optional<double> zoom;
  return zoom;
}

// The result points into the caller's text and owns nothing.
std::string_view trim_blanks(std::string_view s) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<double> headless_zoom_override() {
  std::lock_guard lock(override_mutex());
  return override_slot();
}

void set_headless_zoom_override(std::optional<double> zoom) {
  std::lock_guard lock(override_mutex());
  override_slot() = zoom;
}

namespace {

HeadlessView view_from_text(std::optional<std::string_view> cam, double default_lon, double default_lat,
                            double default_zoom) {
  double lon = default_lon, lat = default_lat, zoom = default_zoom;
  if (cam && base::is_valid_utf8(*cam)) {
    std::vector<double> numbers;
    std::string_view rest = *cam;
    while (true) {
      const auto comma = rest.find(',');
      if (auto v = base::parse_f64(trim_blanks(rest.substr(0, comma)))) numbers.push_back(*v);
      // This exit has to come before the prefix is removed: npos + 1 wraps to 0, so the loop would
      // read the last piece forever.
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    // All three values are replaced or none. "-97.5,35.3" has two numbers and leaves even the
    // longitude at its default, while "-97.5,x,35.3,8" still has three and is accepted.
    if (numbers.size() == 3) lon = numbers[0], lat = numbers[1], zoom = numbers[2];
  }
  return HeadlessView{mercator_x(lon), mercator_y(lat), zoom};
}

// The view points at the environment's own storage, so it must be used before the variable can
// change.
std::optional<std::string_view> cam_env() {
  const char* cam = std::getenv("GUSTLINE_CAM");
  return cam ? std::optional<std::string_view>(cam) : std::nullopt;
}

}  // namespace

HeadlessView camera_from_text(std::optional<std::string_view> cam, double default_lon, double default_lat,
                              double default_zoom) {
  HeadlessView view = view_from_text(cam, default_lon, default_lat, default_zoom);
  // The override is applied last and so beats a zoom given in the text as well as the default.
  if (auto z = headless_zoom_override()) view.zoom = *z;
  return view;
}

// This goes straight to the text reader, because camera_from_text would let the process-wide
// override in.
HeadlessView camera_from_cam_env_zoomed(double default_lon, double default_lat, double default_zoom,
                                        std::optional<double> zoom) {
  HeadlessView view = view_from_text(cam_env(), default_lon, default_lat, default_zoom);
  if (zoom) view.zoom = *zoom;
  return view;
}

HeadlessView camera_from_cam_env(double default_lon, double default_lat, double default_zoom) {
  return camera_from_text(cam_env(), default_lon, default_lat, default_zoom);
}

Camera headless_camera(const HeadlessView& view, std::uint32_t edge) {
  // Clip space is two units wide, hence the leading 2. At zoom 0 on a 256-pixel edge k is 2, so a
  // point half a world east of the centre lands at 1, the right border. The edge must not be zero.
  const double k = 2.0 * 256.0 * std::exp2(view.zoom) / static_cast<double>(edge);
  return Camera{static_cast<float>(view.x), static_cast<float>(view.y), static_cast<float>(k),
                static_cast<float>(-k)};
}

std::uint8_t parse_trailing_percent(std::string_view text) {
  while (!text.empty() && text.back() == '%') text.remove_suffix(1);
  // Only a plain space separates pieces. "severe 87%" leaves "87" and gives 87, while "300%" does
  // not fit eight bits and gives 0.
  const auto space = text.rfind(' ');
  if (space != std::string_view::npos) text.remove_prefix(space + 1);
  return base::parse_u8(text).value_or(0);
}

}  // namespace gustline
