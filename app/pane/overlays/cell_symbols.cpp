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
  return project_to_screen(*in.pane, in.rect, lon, std::clamp(lat, -kCellMercatorLat, kCellMercatorLat));
}

bool cell_position_ok(const StormCell& c) {
  return std::isfinite(c.lon) && std::isfinite(c.lat);
}

std::optional<std::pair<double, double>> cell_motion(const StormCell& c) {
  if (!c.movement_deg || !c.movement_kt) return std::nullopt;
  if (!std::isfinite(*c.movement_deg) || !std::isfinite(*c.movement_kt)) return std::nullopt;
  return std::pair<double, double>{*c.movement_deg, *c.movement_kt};
}

double cell_bearing(double lat1, double lon1, double lat2, double lon2) {
  constexpr double r = M_PI / 180.0;
  const double p1 = lat1 * r, p2 = lat2 * r, dl = (lon2 - lon1) * r;
  const double b =
      std::atan2(std::sin(dl) * std::cos(p2), std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) / r;
  return std::fmod(b + 360.0, 360.0);
}

}  // namespace

std::uint8_t cell_category(const StormCell& cell) {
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

ShapeList cell_cone_shapes(const CellOverlayInput& in) {
  ShapeList shapes;
  if (!in.pane || !in.cells_on || !in.cones_on || !in.same_site) return shapes;
  std::vector<std::array<double, 4>> entries;  // minutes, index into texts
  std::vector<std::string> texts;
  for (const StormCell& c : in.cells) {
    const auto motion = cell_motion(c);
    if (!motion || !(motion->second > 1.0) || !cell_position_ok(c)) continue;
    const auto [dir, kt] = *motion;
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
      if (alpha > 180) alpha = 360 - alpha;
      if (!(alpha <= 18.0)) continue;
      const double minutes = d * std::cos(alpha * M_PI / 180.0) / reach * 60.0;
      if (!(minutes >= 0 && minutes <= 60)) continue;
      entries.push_back({minutes, static_cast<double>(texts.size()), 0, 0});
      texts.push_back(fmt::format("{} — {} in {:.0f} min", place.name, c.id, minutes));
    }
  }
  if (!in.active || entries.empty()) return shapes;
  sort_by_first_value(entries);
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

ShapeList cell_symbol_shapes(const CellOverlayInput& in) {
  ShapeList shapes;
  if (!in.pane) return shapes;
  std::vector<LabelBox> forecast_labels;
  for (std::size_t i = 0; i < in.cells.size(); ++i) {
    const StormCell& c = in.cells[i];
    if (!cell_position_ok(c)) continue;
    const ShapeColour colour =
        i < in.ring_colours.size() ? in.ring_colours[i] : cell_category_colour(cell_category(c));
    const ScreenPoint p = cell_project(in, c.lon, c.lat);
    if (in.tracks_on) {
      if (c.track.size() >= 2) {
        PolylineShape path{{}, {105, 105, 105, 179}, 1.5f};
        for (const auto& [lon, lat] : c.track) {
          const ScreenPoint q = cell_project(in, lon, lat);
          path.points.insert(path.points.end(), {q.x, q.y});
        }
        shapes.push_back(std::move(path));
      }
      // The light line and dots wear a dark edge, so they read on a light
      // basemap as on a dark one.
      ScreenPoint from = p;
      for (const auto& f : c.forecast) {
        const ScreenPoint q = cell_project(in, f.lon, f.lat);
        shapes.push_back(PolylineShape{{from.x, from.y, q.x, q.y}, kCellForecastEdge, 3.5f});
        shapes.push_back(PolylineShape{{from.x, from.y, q.x, q.y}, kCellForecastLight, 1.5f});
        shapes.push_back(CircleShape{q.x, q.y, 4.5f, kCellForecastEdge});
        shapes.push_back(CircleShape{q.x, q.y, 3, kCellForecastLight});
        from = q;
      }
      if (in.pane->zoom >= 7) {
        // A label only where it overlaps no other forecast label: close
        // points of one cell, and neighbouring cells, would pile them up.
        for (const auto& f : c.forecast) {
          const ScreenPoint q = cell_project(in, f.lon, f.lat);
          const std::string label = fmt::format("T+{}m", f.minutes);
          const float w = in.measure ? in.measure(label, 10).x : 6.0f * static_cast<float>(label.size());
          if (!place_local_label(forecast_labels, {q.x + 3, q.y - 9, q.x + 8 + w, q.y + 5})) continue;
          const ShapeColour halo = premultiplied(0, 0, 0, 180);
          shapes.push_back(TextShape{q.x + 6, q.y - 1, label, halo, 10, TextAnchor::LeftMiddle});
          shapes.push_back(TextShape{q.x + 4, q.y - 3, label, halo, 10, TextAnchor::LeftMiddle});
          shapes.push_back(TextShape{q.x + 5, q.y - 2, label, {255, 90, 90, 255}, 10, TextAnchor::LeftMiddle});
        }
      }
    }
    if (in.rect.contains(p.x, p.y)) {
      shapes.push_back(CircleShape{p.x, p.y, 6, colour, 2});
      shapes.push_back(CircleShape{p.x, p.y, 2, colour});
    }
    if (cell_category(c) == 0 && in.labelled && in.labelled->contains(c.id))
      shapes.push_back(TextShape{p.x + 8, p.y - 8, c.id, colour, 11, TextAnchor::LeftBottom});
  }
  return shapes;
}

std::unordered_set<std::string> place_cell_labels(const CellOverlayInput& in, LabelRegister& labels) {
  std::unordered_set<std::string> placed;
  if (!in.pane || !in.cells_on || !in.same_site) return placed;
  for (const StormCell& c : in.cells) {
    if (cell_category(c) != 0 || c.id.empty() || !cell_position_ok(c)) continue;
    const ScreenPoint p = cell_project(in, c.lon, c.lat);
    if (!in.rect.contains(p.x, p.y)) continue;
    const LabelBox box{p.x + 6, p.y - 23, p.x + 10 + 6.5f * static_cast<float>(c.id.size()), p.y - 6};
    if (register_label_box(labels, label_id(c.id), box, 1)) placed.insert(c.id);
  }
  return placed;
}

}  // namespace gustline
