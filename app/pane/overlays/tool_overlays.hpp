#pragma once
// What the user's own tools leave on the map: the beam-blockage image,
// freehand strokes, alert zones, the chase track with its notes, the
// measuring line with distance, bearing and beam height, the cross-section
// line, and the tornado-climatology tracks with their query point.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"
#include "app/render/colormap.hpp"
#include "app/settings/records.hpp"
#include "app/share/gpx.hpp"

namespace gustline {

// A stroke of the Draw tool.
struct DrawStroke {
  std::vector<LonLat> points;
  Rgba color{};
};

// An uploaded image over two corners in Web-Mercator world units (0..1).
struct MapImage {
  std::uint64_t texture = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct ClimatologyTrack {
  double start_lat = 0, start_lon = 0, end_lat = 0, end_lon = 0;
  std::uint8_t rating = 0;
};

struct ToolOverlayInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  bool blockage_on = false;
  VelocityUnit units = VelocityUnit::Knots;  // the measure's distance and beam height
  std::optional<MapImage> blockage{};
  std::span<const DrawStroke> strokes{};
  std::span<const AlertPolygon> zones{};
  std::span<const LonLat> zone_vertices{};
  bool chase_log = false;
  const ChaseTrack* chase = nullptr;
  std::span<const LonLat> measure_points{};
  std::span<const LonLat> section_points{};
  MeasureText measure;  // the measure label's size; none: 0.6 of its size a character
  bool climatology_open = false;
  std::span<const ClimatologyTrack> climatology_tracks{};
  std::optional<LonLat> climatology_query{};
};

// The blockage image: drawn before the reference overlays.
ShapeList blockage_shapes(const ToolOverlayInput& in);
// The rest, drawn after them.
ShapeList tool_overlay_shapes(const ToolOverlayInput& in);

// "{:.1} mi  @ {:.0}°" from a to b, with "  ·  beam {:.0} ft" of the pane's
// radar beam over b when the pane has a known site and a scan with the tilt.
std::string measure_label(const Pane& pane, const LonLat& a, const LonLat& b, VelocityUnit units);

ShapeColour tornado_track_colour(std::uint8_t rating);

}  // namespace gustline
