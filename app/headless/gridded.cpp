/*
 * Turns a decoded model grid into a picture: the grid is repackaged as a FieldGrid, built into an
 * overlay upload and drawn over the basemap by the offscreen renderer. Beside that path it
 * condenses a grid into counts and a maximum, and writes a grid's time as text.
 */
#include "app/headless/gridded.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "app/headless/basemap.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/view.hpp"
#include "app/render/colormap.hpp"
#include "app/render/grid_overlay.hpp"

namespace gustline {

FieldGrid field_grid_of(const dezova::ModelGrid& g) {
  return FieldGrid{
      g.values, static_cast<std::size_t>(g.nx), static_cast<std::size_t>(g.ny), g.west, g.east, g.north,
      g.south};
}

// NaN means no data and is left out: the values NaN, -1, 0 and 2 give filled 3, nonzero 2 and
// positive 1.
GridSummary summarize_grid(const dezova::ModelGrid& g) {
  GridSummary s;
  for (float v : g.values) {
    if (std::isnan(v)) continue;
    ++s.filled;
    s.nonzero += v != 0;
    s.positive += v > 0;
    s.max = std::max(s.max, v);
  }
  return s;
}

GridUpload reflectivity_grid_upload(GridOverlayKind kind, const dezova::ModelGrid& grid) {
  return build_grid_overlay(builtin_color_tables().front().table, kind, field_grid_of(grid));
}

base::Status render_gridded_frame(GridUpload layer, const std::string& out, double lon, double lat,
                                  double zoom) {
  const HeadlessView view = camera_from_cam_env(lon, lat, zoom);
  HeadlessFrame f;
  HeadlessBasemap basemap = render_headless_basemap(view);
  const std::string_view note = basemap.note;
  move_basemap_into(std::move(basemap), f);
  // Read before the upload is moved away on the next line; the opacity entry needs it to name the
  // same layer.
  const GridOverlayKind kind = layer.kind;
  f.grid_uploads.push_back(std::move(layer));
  f.grid_opacities.emplace_back(kind, 1.0f);
  f.camera = headless_camera(view, headless_image_size());
  return render_offscreen_frame(std::move(f), out, note);
}

// Flooring keeps the fraction non-negative, also before 1970. It is padded to nine digits before
// the trailing zeros go, so 5000000 ns becomes "005000000" and prints as ".005"; a whole second
// prints no fraction.
std::string grid_time_text(dezova::GridTime t) {
  const auto secs = std::chrono::floor<std::chrono::seconds>(t);
  const auto frac = (t - secs).count();
  std::string s = fmt::format("{:%Y-%m-%d %H:%M:%S}", secs);
  if (frac != 0) {
    std::string digits = fmt::format("{:09}", frac);
    while (digits.ends_with('0')) digits.pop_back();
    s += "." + digits;
  }
  return s + " UTC";
}

}  // namespace gustline
