/*
 * Builds the shapes, hover texts and click result for three map layers: spotters, river gauges and
 * tropical storms. One entry point runs the layers in that order into a shared view and fades each
 * by its own strength. Each layer projects its points to the screen and skips symbols whose centre
 * falls outside the pane. Gauges also claim space in the caller's label register, and a refused
 * gauge is not drawn. Only the spotter layer reports a click.
 */
#include "app/pane/overlays/field_observers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/pane/pane.hpp"
#include "app/pane/pane_utils.hpp"
#include "app/pane/time_labels.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

namespace {

constexpr double kObserverRad = 0.017453292519943295;

// Indexed by the numeric value of dezova::FloodCategory, so the rows must keep the enum's order;
// the last row also serves values beyond the table.
constexpr RiverFloodLook kObserverFlood[] = {
    {"major flooding", {170, 60, 220, 255}}, {"moderate flooding", {230, 40, 40, 255}},
    {"minor flooding", {255, 140, 0, 255}},  {"action stage", {240, 200, 40, 255}},
    {"no flooding", {80, 200, 220, 255}},    {"no current reading", {150, 150, 150, 255}},
};

const RiverFloodLook& observer_flood(dezova::FloodCategory c) { return river_flood_look(c); }

struct ObserverCategory {
  std::string_view label;
  ShapeColour colour;
};

// Each bound belongs to the class above it: 63 kt is TS, 64 kt is Cat 1.
ObserverCategory observer_tropical_category(float w) {
  if (w < 34) return {"TD", {150, 150, 160, 255}};
  if (w < 64) return {"TS", {70, 200, 220, 255}};
  if (w < 83) return {"Cat 1", {240, 230, 90, 255}};
  if (w < 96) return {"Cat 2", {240, 160, 50, 255}};
  if (w < 113) return {"Cat 3", {230, 60, 60, 255}};
  if (w < 137) return {"Cat 4", {220, 60, 200, 255}};
  return {"Cat 5", {180, 80, 240, 255}};
}

bool observer_inside(const std::optional<ScreenPoint>& p, float x, float y, float half) {
  return p && p->x >= x - half && p->x <= x + half && p->y >= y - half && p->y <= y + half;
}

void observer_spotters(const FieldObserverInput& in, FieldObserverView& view) {
  if (!in.spotters_on || !in.pane->site) return;
  const dezova::RadarSite* site = dezova::find_radar_site(*in.pane->site);
  if (site == nullptr) return;
  for (std::size_t i = 0; i < in.spotters.size(); ++i) {
    const dezova::Spotter& s = in.spotters[i];
    if (in.spotter_range_km > 0 &&
        !spotter_within_range(site->lat, site->lon, in.spotter_range_km, s.lat, s.lon))
      continue;
    const ScreenPoint p = project_to_screen(*in.pane, in.rect, s.lon, s.lat);
    if (!in.rect.contains(p.x, p.y)) continue;
    const auto age = (in.now - s.reported).count();
    // A report stays bright for under 31 minutes (1860 s). The older colour is the same green with
    // all four channels scaled to 35%: 200 to 70, 80 to 28, 255 to 89.
    const ShapeColour colour = age < 1860 ? ShapeColour{0, 200, 80, 255} : ShapeColour{0, 70, 28, 89};
    view.shapes.push_back(CircleShape{p.x, p.y, 3, colour, 0});
    view.shapes.push_back(CircleShape{p.x, p.y, 3, {0, 0, 0, 160}, 1});
    if (s.heading) {
      const double h = *s.heading * kObserverRad;
      view.shapes.push_back(PolylineShape{
          {p.x, p.y, p.x + 8 * static_cast<float>(std::sin(h)), p.y - 8 * static_cast<float>(std::cos(h))},
          colour,
          1.5f,
          false});
    }
    if (in.pane->zoom >= 9)
      view.shapes.push_back(TextShape{p.x + 5, p.y - 5, s.name, colour, 10, TextAnchor::LeftBottom});
    if (in.hovered && observer_inside(in.pointer, p.x, p.y, 7)) {
      view.hovers.push_back(
          HoverText{p.x - 7, p.y - 7, p.x + 7, p.y + 7,
                    s.name + "\n" + format_local_time_label(s.reported, in.zone) + "\n" + s.detail});
    }
    // The index is into the input span, not the drawn symbols. Where symbols overlap, the last one
    // hit wins, which is also the last one pushed.
    if (observer_inside(in.click, p.x, p.y, 7)) view.picked_spotter = i;
  }
}

}  // namespace

const RiverFloodLook& river_flood_look(dezova::FloodCategory c) {
  return kObserverFlood[std::min<std::size_t>(static_cast<std::size_t>(c), 5)];
}

namespace {

void observer_gauges(const FieldObserverInput& in, FieldObserverView& view, LabelRegister& labels) {
  if (!in.gauges_on || in.pane->zoom < 6) return;
  for (const dezova::RiverGauge& g : in.gauges) {
    const ScreenPoint p = project_to_screen(*in.pane, in.rect, g.lon, g.lat);
    if (!in.rect.contains(p.x, p.y)) continue;
    // A gauge refused here loses its hover text as well as its symbol.
    if (!register_label_box(labels, label_id(g.lid), LabelBox{p.x - 7.5f, p.y - 7.5f, p.x + 7.5f, p.y + 7.5f},
                            4))
      continue;
    const RiverFloodLook& observed = observer_flood(g.observed_category);
    const auto dim = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 0.85)); };
    // Colour and alpha carry the same 0.85 factor (255 * 0.85 rounds to 217), which keeps the fill
    // premultiplied.
    const ShapeColour fill{dim(observed.colour.r), dim(observed.colour.g), dim(observed.colour.b), 217};
    ShapeMesh triangle;
    triangle.vertices = {{p.x - 5.1f, p.y - 3.6f, 0, 0, fill},
                         {p.x + 5.1f, p.y - 3.6f, 0, 0, fill},
                         {p.x, p.y + 6, 0, 0, fill}};
    triangle.indices = {0, 1, 2};
    view.shapes.push_back(std::move(triangle));
    view.shapes.push_back(PolylineShape{
        {p.x - 5.1f, p.y - 3.6f, p.x + 5.1f, p.y - 3.6f, p.x, p.y + 6}, {20, 20, 20, 255}, 1.2f, true});
    if (in.hovered && observer_inside(in.pointer, p.x, p.y, 8)) {
      const std::string stage = g.observed_primary ? fmt::format("{:.1f} ft", *g.observed_primary) : "n/a";
      std::string text = fmt::format("{} ({})\n{} — {}", g.name, g.lid, stage, observed.text);
      if (g.forecast_primary)
        text += fmt::format("\nFcst: {:.1f} ft ({})", *g.forecast_primary,
                            observer_flood(g.forecast_category).text);
      view.hovers.push_back(HoverText{p.x - 8, p.y - 8, p.x + 8, p.y + 8, std::move(text)});
    }
  }
}

void observer_storms(const FieldObserverInput& in, FieldObserverView& view) {
  if (!in.tropical_on) return;
  for (const dezova::TropicalStorm& storm : in.storms) {
    std::vector<ScreenPoint> track;
    for (const auto& point : storm.forecast_points)
      track.push_back(project_to_screen(*in.pane, in.rect, point.lon, point.lat));
    // The whole track is pushed even when its points are outside the pane, since a segment between
    // two such points can still cross it.
    if (track.size() >= 2) {
      PolylineShape line{{}, {235, 235, 235, 255}, 1.5f, false};
      for (const ScreenPoint& p : track) line.points.insert(line.points.end(), {p.x, p.y});
      view.shapes.push_back(std::move(line));
    }
    for (std::size_t i = 0; i < track.size(); ++i) {
      const ScreenPoint p = track[i];
      if (!in.rect.contains(p.x, p.y)) continue;
      const ObserverCategory category = observer_tropical_category(storm.forecast_points[i].max_wind_kt);
      view.shapes.push_back(CircleShape{p.x, p.y, 4, category.colour, 0});
      if (in.pane->zoom >= 5)
        view.shapes.push_back(TextShape{p.x + 6, p.y - 2, std::string(category.label), category.colour, 10,
                                        TextAnchor::LeftMiddle});
    }
    const ScreenPoint p = project_to_screen(*in.pane, in.rect, storm.lon, storm.lat);
    if (!in.rect.contains(p.x, p.y)) continue;
    // An unknown intensity is drawn as the lowest class.
    const ObserverCategory category = observer_tropical_category(storm.intensity_kt.value_or(0));
    view.shapes.push_back(CircleShape{p.x, p.y, 5, category.colour, 0});
    view.shapes.push_back(CircleShape{p.x, p.y, 5, {0, 0, 0, 255}, 1.5f});
    // Four black copies set one pixel off diagonally outline the name; the white one must be
    // pushed after them to stay on top.
    for (const auto& [dx, dy] : {std::pair{1, 1}, {-1, -1}, {1, -1}, {-1, 1}})
      view.shapes.push_back(
          TextShape{p.x + 8 + dx, p.y - 8 + dy, storm.name, {0, 0, 0, 255}, 13, TextAnchor::LeftBottom});
    view.shapes.push_back(
        TextShape{p.x + 8, p.y - 8, storm.name, {255, 255, 255, 255}, 13, TextAnchor::LeftBottom});
  }
}

}  // namespace

bool spotter_within_range(double site_lat, double site_lon, double range_km, double lat, double lon) {
  // A degree of latitude is a little over 110 km, so the span comes out slightly larger than the
  // circle and this test rejects nobody the distance test would accept.
  const double lat_span = range_km / 110;
  if (std::abs(lat - site_lat) > lat_span) return false;
  // A degree of longitude narrows with latitude: the box must reach as far
  // east and west as the circle does at its widest.
  const double widest = std::min(89.0, std::abs(site_lat) + lat_span) * kObserverRad;
  // With a 110 km range, a site at 60 degrees gets 1 / cos(61) = 2.06 degrees each way, while one
  // at 40 gets the 1.45 floor. The cap of 89 above keeps the cosine positive near a pole.
  const double lon_span = lat_span * std::max(1.45, 1 / std::cos(widest));
  if (std::abs(lon - site_lon) > lon_span) return false;
  return haversine_km(site_lat, site_lon, lat, lon) <= range_km;
}

FieldObserverView field_observer_view(const FieldObserverInput& in, LabelRegister& labels) {
  FieldObserverView view;
  if (in.pane == nullptr) return view;
  // Remembers the list's length before a section runs so that the fade starts at that section's
  // first shape: if spotters pushed 12, the gauge fade starts at index 12. Hover texts are not
  // faded.
  const auto layer = [&](float strength, const auto& section) {
    const std::size_t from = view.shapes.size();
    section();
    fade_shapes(view.shapes, from, strength);
  };
  layer(in.strength.spotters, [&] { observer_spotters(in, view); });
  layer(in.strength.gauges, [&] { observer_gauges(in, view, labels); });
  layer(in.strength.storms, [&] { observer_storms(in, view); });
  return view;
}

}  // namespace gustline
