/*
 * Turns the user's tool data into shape lists for one pane, projecting longitude and latitude
 * through the pane's camera on each call and keeping nothing between calls. The blockage image has
 * its own entry point; the other tools append to one list in a fixed order. The helpers use the
 * pane without testing it, so both entry points return an empty list first when it is null. The
 * measuring label is also built here, from great-circle distance, bearing and the height of the
 * radar beam.
 */
#include "app/pane/overlays/tool_overlays.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/pane/overlays/display_units.hpp"
#include "app/pane/overlays/pane_notes.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/pane_utils.hpp"
#include "app/tiles/path_tessellator.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

namespace {

constexpr ShapeColour kToolZone{120, 200, 255, 255};
constexpr ShapeColour kToolChase{255, 170, 60, 255};
constexpr ShapeColour kToolMeasure{255, 210, 80, 255};
constexpr ShapeColour kToolSection{90, 220, 255, 255};
// Four thirds of 6371 km: the beam's effective earth radius.
constexpr double kToolEffectiveEarthKm = 8494.666666666666;

// A LonLat holds longitude first, while the distance and bearing functions below take latitude
// first; hence the swapped indices there.
ScreenPoint tool_point(const ToolOverlayInput& in, const LonLat& p) {
  return project_to_screen(*in.pane, in.rect, p[0], p[1]);
}

bool tool_in_view(const ToolOverlayInput& in, const ScreenPoint& p) {
  return in.rect.contains(p.x, p.y);
}

// The points go in flat, as x, y, x, y, which is the layout tool_zones reads back in pairs.
PolylineShape tool_line(const ToolOverlayInput& in, std::span<const LonLat> points, ShapeColour colour,
                        float width, bool closed) {
  PolylineShape line{{}, colour, width, closed};
  for (const LonLat& p : points) {
    const ScreenPoint s = tool_point(in, p);
    line.points.insert(line.points.end(), {s.x, s.y});
  }
  return line;
}

// Scales each channel by alpha, rounded to the nearest: 200 at alpha 128 gives (25600 + 127) / 255
// = 100. At alpha 255 a channel is unchanged.
ShapeColour tool_premultiplied(const Rgba& c) {
  const auto mul = [a = c[3]](std::uint8_t v) { return static_cast<std::uint8_t>((v * a + 127) / 255); };
  return {mul(c[0]), mul(c[1]), mul(c[2]), c[3]};
}

void tool_strokes(const ToolOverlayInput& in, ShapeList& out) {
  for (const DrawStroke& stroke : in.strokes) {
    // One point makes no line, and a stroke with zero alpha would show nothing.
    if (stroke.points.size() < 2 || stroke.color[3] == 0) continue;
    out.push_back(tool_line(in, stroke.points, tool_premultiplied(stroke.color), 2.5f, false));
  }
}

void tool_zones(const ToolOverlayInput& in, ShapeList& out) {
  for (const AlertPolygon& zone : in.zones) {
    if (zone.ring.size() < 3) continue;
    PolylineShape outline = tool_line(in, zone.ring, kToolZone, 1.5f, true);
    constexpr ShapeColour kFill{12, 20, 26, 26};  // (120, 200, 255) at alpha 26, premultiplied
    std::vector<std::vector<PathPoint>> rings(1);
    // The fill is built from the outline's projected points, so the two share their edge. This has
    // to come before the outline is moved into the list.
    for (std::size_t i = 0; i + 1 < outline.points.size(); i += 2)
      rings[0].push_back({outline.points[i], outline.points[i + 1]});
    TessellatedPath path;
    ShapeMesh fill;
    // When tessellation fails the mesh stays empty, but the outline and name are still added. The
    // indices refer to positions in path.points, so the vertices must be pushed in that same
    // order.
    if (tessellate_fill_even_odd(rings, path)) {
      for (const PathPoint& p : path.points)
        fill.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0, 0, kFill});
      fill.indices = std::move(path.indices);
    }
    const ScreenPoint first = tool_point(in, zone.ring.front());
    out.push_back(std::move(fill));
    out.push_back(std::move(outline));
    out.push_back(TextShape{first.x + 4, first.y - 4, zone.name, kToolZone, 11, TextAnchor::LeftBottom});
  }
  // Loose vertices show as dots from the first one on; from two they are also joined by a closed
  // line, without a fill or name.
  for (const LonLat& v : in.zone_vertices) {
    const ScreenPoint p = tool_point(in, v);
    out.push_back(CircleShape{p.x, p.y, 3, kToolZone, 0});
  }
  if (in.zone_vertices.size() >= 2) out.push_back(tool_line(in, in.zone_vertices, kToolZone, 1.5f, true));
}

void tool_chase(const ToolOverlayInput& in, ShapeList& out) {
  // With fewer than two track points the marks are left out as well as the line.
  if (!in.chase_log || in.chase == nullptr || in.chase->points.size() < 2) return;
  PolylineShape line{{}, kToolChase, 2.0f, false};
  for (const TrackPoint& t : in.chase->points) {
    const ScreenPoint p = project_to_screen(*in.pane, in.rect, t.lon, t.lat);
    line.points.insert(line.points.end(), {p.x, p.y});
  }
  out.push_back(std::move(line));
  for (const TrackMark& mark : in.chase->marks) {
    // A mark refers to its track point by index, so one beyond the end of the track is skipped
    // before the lookup.
    if (mark.point_index >= in.chase->points.size()) continue;
    const TrackPoint& t = in.chase->points[mark.point_index];
    const ScreenPoint p = project_to_screen(*in.pane, in.rect, t.lon, t.lat);
    out.push_back(CircleShape{p.x, p.y, 4, kToolChase, 0});
    out.push_back(TextShape{p.x + 6, p.y, mark.name, kToolChase, 11, TextAnchor::LeftMiddle});
  }
}

// A dot at each point of a two-point tool and, with both, the line between
// them; the two screen points when there is a line.
std::optional<std::pair<ScreenPoint, ScreenPoint>> tool_two_points(const ToolOverlayInput& in,
                                                                   std::span<const LonLat> points,
                                                                   ShapeColour colour, ShapeList& out) {
  for (const LonLat& m : points) {
    const ScreenPoint p = tool_point(in, m);
    out.push_back(CircleShape{p.x, p.y, 3.5f, colour, 0});
  }
  // Any count but two leaves just the dots, and the test also guards the two lookups below.
  if (points.size() != 2) return std::nullopt;
  const ScreenPoint a = tool_point(in, points[0]), b = tool_point(in, points[1]);
  out.push_back(PolylineShape{{a.x, a.y, b.x, b.y}, colour, 2.0f, false});
  return std::pair{a, b};
}

void tool_measure(const ToolOverlayInput& in, ShapeList& out) {
  const auto line = tool_two_points(in, in.measure_points, kToolMeasure, out);
  if (!line) return;
  const auto [a, b] = *line;
  std::string text = measure_label(*in.pane, in.measure_points[0], in.measure_points[1], in.units);
  constexpr float kSize = 12, kPadX = 5, kPadY = 2, kGap = 4;
  // Measured before the text is moved into its shape. By the fallback, 20 characters take 144 by
  // 12, which with padding gives half sizes of 77 and 8.
  const ScreenPoint size =
      in.measure ? in.measure(text, kSize) : ScreenPoint{0.6f * kSize * static_cast<float>(text.size()), kSize};
  const float hw = size.x / 2 + kPadX, hh = size.y / 2 + kPadY;
  // Beside the line's middle, off it along its normal (the upper side) by as
  // much as the box reaches that way, so the line never runs through the
  // words; on a dark box, as the line's own colour reads on no light basemap.
  const auto [nx, ny, reach] = box_off_line(a, b, hw, hh, kGap);
  const float cx = (a.x + b.x) / 2 + nx * reach, cy = (a.y + b.y) / 2 + ny * reach;
  // The box goes in ahead of the words so that they lie on top of it.
  out.push_back(RectShape{cx - hw, cy - hh, cx + hw, cy + hh, kPaneNoteFill, 3});
  out.push_back(TextShape{cx, cy, std::move(text), kToolMeasure, kSize, TextAnchor::Centre});
}

void tool_section(const ToolOverlayInput& in, ShapeList& out) {
  const auto line = tool_two_points(in, in.section_points, kToolSection, out);
  if (!line) return;
  // The order of the section points decides the letters: the first is A, the second B. The anchors
  // put A to the left of its point and B to the right.
  out.push_back(TextShape{line->first.x, line->first.y, "A", kToolSection, 12, TextAnchor::RightBottom});
  out.push_back(TextShape{line->second.x, line->second.y, "B", kToolSection, 12, TextAnchor::LeftBottom});
}

void tool_climatology(const ToolOverlayInput& in, ShapeList& out) {
  if (!in.climatology_open) return;
  for (const ClimatologyTrack& t : in.climatology_tracks) {
    const ScreenPoint a = project_to_screen(*in.pane, in.rect, t.start_lon, t.start_lat);
    const ScreenPoint b = project_to_screen(*in.pane, in.rect, t.end_lon, t.end_lat);
    // Either end inside the pane is enough to draw the track; the dot added below marks its start.
    if (!tool_in_view(in, a) && !tool_in_view(in, b)) continue;
    const ShapeColour c = tornado_track_colour(t.rating);
    out.push_back(PolylineShape{{a.x, a.y, b.x, b.y}, c, 2.0f, false});
    out.push_back(CircleShape{a.x, a.y, 2.5f, c, 0});
  }
  if (in.climatology_query) {
    const ScreenPoint q = tool_point(in, *in.climatology_query);
    out.push_back(CircleShape{q.x, q.y, 5, {255, 255, 255, 255}, 2.0f});
  }
}

}  // namespace

ShapeColour tornado_track_colour(std::uint8_t rating) {
  constexpr ShapeColour kRatings[] = {{120, 200, 120, 255}, {230, 220, 80, 255}, {240, 170, 50, 255},
                                      {235, 90, 60, 255},   {220, 50, 90, 255},  {200, 60, 220, 255}};
  // The bound keeps the lookup inside the six colours; a rating of 6 or more gets grey.
  return rating < 6 ? kRatings[rating] : ShapeColour{150, 150, 160, 255};
}

std::string measure_label(const Pane& pane, const LonLat& a, const LonLat& b, VelocityUnit units) {
  const double km = haversine_km(a[1], a[0], b[1], b[0]);
  const ScreenUnit unit = screen_distance_unit(units);
  std::string text =
      fmt::format("{:.1f} {}  @ {:.0f}°", km * unit.per_base, unit.text, initial_bearing_deg(a[1], a[0], b[1], b[0]));
  const dezova::RadarSite* site = pane.site ? dezova::find_radar_site(*pane.site) : nullptr;
  // The scan is tested before its tilts are read, and the tilt index before it is used. If a test
  // fails, the label ends after the bearing.
  if (site == nullptr || !pane.scan || pane.tilt >= pane.scan->tilt_angles.size()) return text;
  // Only b counts for the beam: r is its distance from the radar, whatever a is.
  const double r = haversine_km(site->lat, site->lon, b[1], b[0]);
  const double theta = pane.scan->tilt_angles[pane.tilt] * 0.017453292519943295;
  constexpr double re = kToolEffectiveEarthKm;
  // The law of cosines on the enlarged earth gives the height above the antenna; the site's
  // elevation is not added. At r = 100 km and a tilt of 0.5° it is about 1.46 km.
  const double height_km = std::sqrt(r * r + re * re + 2 * r * re * std::sin(theta)) - re;
  return text + "  ·  beam " + screen_height_text(height_km, units);
}

ShapeList blockage_shapes(const ToolOverlayInput& in) {
  ShapeList out;
  if (in.pane == nullptr || !in.blockage_on || !in.blockage) return out;
  const double s = world_points(in.pane->zoom);
  const double cx = in.rect.min_x + in.rect.width() / 2.0, cy = in.rect.min_y + in.rect.height() / 2.0;
  // The camera's centre falls on the middle of the pane. The offset is taken and scaled in double
  // and narrowed to float only at the end, which keeps precision at high zoom.
  const auto sx = [&](double x) { return static_cast<float>((x - in.pane->center_x) * s + cx); };
  const auto sy = [&](double y) { return static_cast<float>((y - in.pane->center_y) * s + cy); };
  const float ax = sx(in.blockage->x0), bx = sx(in.blockage->x1);
  const float ay = sy(in.blockage->y0), by = sy(in.blockage->y1);
  // The corners may come in either order, so they are sorted into a minimum and a maximum.
  out.push_back(ImageShape{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by),
                           in.blockage->texture, 0});
  return out;
}

ShapeList tool_overlay_shapes(const ToolOverlayInput& in) {
  ShapeList out;
  if (in.pane == nullptr) return out;
  tool_strokes(in, out);
  tool_zones(in, out);
  tool_chase(in, out);
  tool_measure(in, out);
  tool_section(in, out);
  tool_climatology(in, out);
  return out;
}

}  // namespace gustline
