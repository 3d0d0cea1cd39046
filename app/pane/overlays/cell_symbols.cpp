/*
 * Turns storm cells into screen shapes: motion cones with a list of places in their path, then
 * tracks, forecast points, rings and names. Positions are projected afresh from the input on each
 * call, and cells with a non-finite position are left out. Shapes are drawn in list order, so the
 * order of the pushes decides what covers what. Names are placed separately through the frame's
 * label register, and the symbol pass draws only the ids it is handed as labelled.
 */
#include "app/pane/overlays/cell_symbols.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "app/pane/pane_utils.hpp"

namespace gustline {
namespace {

constexpr double kCellMercatorLat = 85.05112878;
constexpr ShapeColour kCellForecastLight{235, 235, 235, 255};
constexpr ShapeColour kCellForecastEdge{20, 20, 20, 220};

ScreenPoint cell_project(const CellOverlayInput& in, double lon, double lat) {
  // Mercator y runs to infinity at the poles, so latitudes are held to the edge of the square map.
  return project_to_screen(*in.pane, in.rect, lon, std::clamp(lat, -kCellMercatorLat, kCellMercatorLat));
}

bool cell_position_ok(const StormCell& c) {
  return std::isfinite(c.lon) && std::isfinite(c.lat);
}

// Direction and speed are useful only together, so a cell lacking either one, or with a non-finite
// value, counts as having no motion.
std::optional<std::pair<double, double>> cell_motion(const StormCell& c) {
  if (!c.movement_deg || !c.movement_kt) return std::nullopt;
  if (!std::isfinite(*c.movement_deg) || !std::isfinite(*c.movement_kt)) return std::nullopt;
  return std::pair<double, double>{*c.movement_deg, *c.movement_kt};
}

// Initial great-circle bearing in degrees clockwise from north. The arctangent gives -180 to 180;
// adding 360 and taking the remainder moves it to 0 up to 360, so -90 becomes 270.
double cell_bearing(double lat1, double lon1, double lat2, double lon2) {
  constexpr double r = M_PI / 180.0;
  const double p1 = lat1 * r, p2 = lat2 * r, dl = (lon2 - lon1) * r;
  const double b =
      std::atan2(std::sin(dl) * std::cos(p2), std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) / r;
  return std::fmod(b + 360.0, 360.0);
}

}  // namespace

std::uint8_t cell_category(const StormCell& cell) {
  // Origins above 2 share the last category.
  return std::min<std::uint8_t>(cell.origin, 2);
}

ShapeColour cell_category_colour(std::uint8_t category) {
  switch (category) {
    case 1:
      return {80, 220, 120, 255};
    case 2:
      return {255, 70, 70, 255};
    default:
      return {255, 235, 60, 255};
  }
}

// Each moving cell gets a triangle reaching one hour ahead, 18 degrees to either side, and a
// centre line. Markers inside that angle are collected across all cells before the list is drawn,
// so the soonest arrival comes first whichever cell it belongs to.
ShapeList cell_cone_shapes(const CellOverlayInput& in) {
  ShapeList shapes;
  if (!in.pane || !in.cells_on || !in.cones_on || !in.same_site) return shapes;
  std::vector<std::array<double, 4>> entries;  // minutes, index into texts
  std::vector<std::string> texts;
  for (const StormCell& c : in.cells) {
    const auto motion = cell_motion(c);
    // Cells at 1 knot or less are skipped; this also keeps the reach, used as a divisor below,
    // well above zero.
    if (!motion || !(motion->second > 1.0) || !cell_position_ok(c)) continue;
    const auto [dir, kt] = *motion;
    // Kilometres covered in one hour: 30 kt reaches 55.56 km.
    const double reach = kt * 1.852;
    const ShapeColour colour = cell_category_colour(cell_category(c));
    const auto end_at = [&](double bearing) {
      const auto [lon, lat] = destination_point(c.lon, c.lat, bearing, reach);
      return cell_project(in, lon, lat);
    };
    const ScreenPoint o = cell_project(in, c.lon, c.lat), a = end_at(dir - 18), b = end_at(dir + 18), m = end_at(dir);
    const ShapeColour fill = premultiplied(colour.r, colour.g, colour.b, 40);
    ShapeMesh cone;
    cone.vertices = {{o.x, o.y, 0, 0, fill}, {a.x, a.y, 0, 0, fill}, {b.x, b.y, 0, 0, fill}};
    cone.indices = {0, 1, 2};
    shapes.push_back(std::move(cone));
    shapes.push_back(PolylineShape{{o.x, o.y, m.x, m.y}, premultiplied(colour.r, colour.g, colour.b, 160), 1.0f});
    for (const Marker& place : in.markers) {
      const double beta = cell_bearing(c.lat, c.lon, place.lat, place.lon);
      const double d = haversine_km(c.lat, c.lon, place.lat, place.lon);
      double alpha = std::fmod(std::fabs(beta - dir), 360.0);
      // Folds the difference into 0 to 180 so that north is no seam: a bearing of 5 against a
      // direction of 350 differs by 345, which becomes 15 and is inside the cone.
      if (alpha > 180) alpha = 360 - alpha;
      if (!(alpha <= 18.0)) continue;
      // Uses the distance along the track, not the straight one. At 30 km and 15 degrees off a 30
      // kt track that is about 29 km, or 31 minutes.
      const double minutes = d * std::cos(alpha * M_PI / 180.0) / reach * 60.0;
      if (!(minutes >= 0 && minutes <= 60)) continue;
      // The text's index rides along as a double, so sorting the entries leaves the texts where
      // they are and the link still holds.
      entries.push_back({minutes, static_cast<double>(texts.size()), 0, 0});
      texts.push_back(fmt::format("{} — {} in {:.0f} min", place.name, c.id, minutes));
    }
  }
  // An inactive pane still gets its cones, only not the list.
  if (!in.active || entries.empty()) return shapes;
  sort_by_first_value(entries);
  // Starts below the pane's top edge, or lower when the caller has already used that space.
  float y = std::max(in.rect.min_y + 40, in.list_top);
  for (std::size_t i = 0; i < std::min<std::size_t>(entries.size(), 6); ++i) {
    const std::string text = fmt::format("⏱ {}", texts[static_cast<std::size_t>(entries[i][1])]);
    const ScreenPoint size = in.measure ? in.measure(text, 12) : ScreenPoint{};
    const float x = in.rect.min_x + 8;
    shapes.push_back(RectShape{x, y, x + size.x + 10, y + size.y + 4, premultiplied(150, 30, 30, 210), 3});
    shapes.push_back(TextShape{x + 5, y + 2, text, {255, 255, 255, 255}, 12, TextAnchor::TopLeft});
    y += size.y + 6;
  }
  return shapes;
}

namespace {

struct CellTrackSegment {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Whether the segment crosses or lies in the box (Liang-Barsky clipping).
bool cell_segment_meets(const CellTrackSegment& s, const LabelBox& b) {
  // t0 and t1 bound the part of the segment still inside, as fractions of its length. From (0, 0)
  // to (10, 0) against a box of x 4 to 6, the two x edges leave 0.4 to 0.6, so it meets. A side
  // that would push one bound past the other ends the test.
  float t0 = 0, t1 = 1;
  const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const auto clip = [&](float p, float q) {
    // The segment runs parallel to this edge, so it is either wholly on the inner side or wholly
    // out; dividing would be by zero.
    if (p == 0) return q >= 0;
    const float r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  return clip(-dx, s.x0 - b.min_x) && clip(dx, b.max_x - s.x0) && clip(-dy, s.y0 - b.min_y) &&
         clip(dy, b.max_y - s.y0);
}

bool cell_disc_meets(const ScreenPoint& c, float radius, const LabelBox& b) {
  // The box's nearest point to the centre; for a centre inside the box it is the centre itself, at
  // distance 0.
  const float x = std::clamp(c.x, b.min_x, b.max_x), y = std::clamp(c.y, b.min_y, b.max_y);
  return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= radius * radius;
}

// The forecast labels of every cell, placed once every track is drawn: each
// beside its point, on the side of its track where its box crosses no track
// (its own or a neighbour's), covers no dot or ring and meets no label
// placed before it; a label with no such side is left out. Each stands on a
// dark box, as its red reads on no light basemap.
void cell_forecast_labels(const CellOverlayInput& in, std::span<const std::pair<ScreenPoint, ScreenPoint>> points,
                          std::span<const std::string> texts, std::span<const CellTrackSegment> tracks,
                          std::span<const ScreenPoint> rings, ShapeList& shapes) {
  constexpr float kSize = 10, kPad = 2, kGap = 6;  // clear of its own dot
  constexpr ShapeColour kLabelRed{255, 90, 90, 255};
  const ShapeColour fill = premultiplied(12, 13, 16, 205);
  std::vector<LabelBox> placed;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& [from, q] = points[i];
    const std::string& label = texts[i];
    // Without a measuring function the width is estimated at 6 per byte of text.
    const ScreenPoint size = in.measure ? in.measure(label, kSize) : ScreenPoint{6.0f * label.size(), kSize + 2};
    const float hw = size.x / 2 + kPad, hh = size.y / 2 + kPad;
    const auto [nx, ny, reach] = box_off_line(from, q, hw, hh, kGap);
    // Tries one side of the track, then the other, and stops at the first that fits.
    for (const float side : {1.0f, -1.0f}) {
      const float cx = q.x + side * nx * reach, cy = q.y + side * ny * reach;
      const LabelBox box{cx - hw, cy - hh, cx + hw, cy + hh};
      const bool crossed = std::ranges::any_of(tracks, [&](const auto& t) { return cell_segment_meets(t, box); });
      // The radius matches the dark edge of the forecast dots; the rings get a little more than
      // they are drawn with.
      const bool dotted = std::ranges::any_of(points, [&](const auto& p) { return cell_disc_meets(p.second, 4.5f, box); }) ||
                          std::ranges::any_of(rings, [&](const ScreenPoint& r) { return cell_disc_meets(r, 8, box); });
      // Placing comes last because it stores the box on success; a box refused for a track or dot
      // must not take up room.
      if (crossed || dotted || !place_local_label(placed, box)) continue;
      shapes.push_back(RectShape{box.min_x, box.min_y, box.max_x, box.max_y, fill, 3});
      shapes.push_back(TextShape{cx, cy, label, kLabelRed, kSize, TextAnchor::Centre});
      break;
    }
  }
}

}  // namespace

ShapeList cell_symbol_shapes(const CellOverlayInput& in) {
  ShapeList shapes;
  if (!in.pane) return shapes;
  // Every track first, then the forecast labels over them, then the rings.
  std::vector<CellTrackSegment> tracks;
  // Runs parallel to the texts below, so the two must be pushed together.
  std::vector<std::pair<ScreenPoint, ScreenPoint>> label_points;  // the segment's start, the point
  std::vector<std::string> label_texts;
  std::vector<ScreenPoint> rings;
  for (std::size_t i = 0; i < in.cells.size(); ++i) {
    const StormCell& c = in.cells[i];
    if (!cell_position_ok(c) || !in.tracks_on) continue;
    const ScreenPoint p = cell_project(in, c.lon, c.lat);
    if (c.track.size() >= 2) {
      PolylineShape path{{}, {105, 105, 105, 179}, 1.5f};
      for (const auto& [lon, lat] : c.track) {
        const ScreenPoint q = cell_project(in, lon, lat);
        path.points.insert(path.points.end(), {q.x, q.y});
      }
      // Points are stored flat as x, y pairs, so a step of 2 shares each end with the next start:
      // three points, six floats, give segments at 0 and 2.
      for (std::size_t k = 0; k + 3 < path.points.size(); k += 2)
        tracks.push_back({path.points[k], path.points[k + 1], path.points[k + 2], path.points[k + 3]});
      shapes.push_back(std::move(path));
    }
    // The light line and dots wear a dark edge, so they read on a light
    // basemap as on a dark one.
    ScreenPoint from = p;
    for (const auto& f : c.forecast) {
      const ScreenPoint q = cell_project(in, f.lon, f.lat);
      // The wide dark line goes first so that the narrow light one lies on top of it.
      shapes.push_back(PolylineShape{{from.x, from.y, q.x, q.y}, kCellForecastEdge, 3.5f});
      shapes.push_back(PolylineShape{{from.x, from.y, q.x, q.y}, kCellForecastLight, 1.5f});
      shapes.push_back(CircleShape{q.x, q.y, 4.5f, kCellForecastEdge});
      shapes.push_back(CircleShape{q.x, q.y, 3, kCellForecastLight});
      // Recorded even below the label zoom, though it then has no label to keep clear of.
      tracks.push_back({from.x, from.y, q.x, q.y});
      if (in.pane->zoom >= 7) {
        label_points.push_back({from, q});
        label_texts.push_back(fmt::format("T+{}m", f.minutes));
      }
      // The next segment starts where this one ended; the first started at the cell itself.
      from = q;
    }
  }
  // Gathered for all cells before any label is placed, as a label may be near another cell's ring.
  // Cells count here even with the tracks switched off.
  for (const StormCell& c : in.cells)
    if (cell_position_ok(c)) rings.push_back(cell_project(in, c.lon, c.lat));
  cell_forecast_labels(in, label_points, label_texts, tracks, rings, shapes);
  for (std::size_t i = 0; i < in.cells.size(); ++i) {
    const StormCell& c = in.cells[i];
    if (!cell_position_ok(c)) continue;
    const ShapeColour colour =
        i < in.ring_colours.size() ? in.ring_colours[i] : cell_category_colour(cell_category(c));
    const ScreenPoint p = cell_project(in, c.lon, c.lat);
    if (in.rect.contains(p.x, p.y)) {
      shapes.push_back(CircleShape{p.x, p.y, 6, colour, 2});
      shapes.push_back(CircleShape{p.x, p.y, 2, colour});
    }
    // Drawn outside the rectangle test above, relying on the labelled set to decide which names
    // appear.
    if (cell_category(c) == 0 && in.labelled && in.labelled->contains(c.id))
      shapes.push_back(TextShape{p.x + 8, p.y - 8, c.id, colour, 11, TextAnchor::LeftBottom});
  }
  return shapes;
}

// Offers names in cell order, so an earlier cell wins where two would collide. Boxes accepted here
// also block later callers of the same register.
std::unordered_set<std::string> place_cell_labels(const CellOverlayInput& in, LabelRegister& labels) {
  std::unordered_set<std::string> placed;
  if (!in.pane || !in.cells_on || !in.same_site) return placed;
  for (const StormCell& c : in.cells) {
    if (cell_category(c) != 0 || c.id.empty() || !cell_position_ok(c)) continue;
    const ScreenPoint p = cell_project(in, c.lon, c.lat);
    // A cell off the pane must not reserve space that a visible label could use.
    if (!in.rect.contains(p.x, p.y)) continue;
    // Estimates the text's extent at 6.5 points a character: a three-letter id spans from 6 to
    // 29.5 right of the cell. It has to stay in step with the offset and size used where the name
    // is drawn.
    const LabelBox box{p.x + 6, p.y - 23, p.x + 10 + 6.5f * static_cast<float>(c.id.size()), p.y - 6};
    if (register_label_box(labels, label_id(c.id), box, 1)) placed.insert(c.id);
  }
  return placed;
}

}  // namespace gustline
