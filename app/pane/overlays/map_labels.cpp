#include "app/pane/overlays/map_labels.hpp"

#include <unordered_set>
#include <variant>
#include <vector>

#include "app/pane/overlays/pane_notes.hpp"

namespace gustline {

PlaceLabelStyle place_label_style(BasemapKind kind) {
  const auto rgb = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return ShapeColour{r, g, b, 255}; };
  switch (kind) {
    case BasemapKind::dark:
      return {rgb(200, 208, 218), rgb(11, 13, 17), 13};
    case BasemapKind::light:
      return {rgb(58, 58, 58), rgb(247, 245, 240), 13};
    case BasemapKind::liberty:
      return {rgb(48, 48, 44), rgb(251, 249, 243), 13};
    case BasemapKind::bright:
      return {rgb(68, 68, 62), rgb(253, 253, 250), 13};
    case BasemapKind::positron:
      return {rgb(85, 85, 85), rgb(250, 250, 250), 13};
    case BasemapKind::midnight:
      return {rgb(184, 196, 216), rgb(3, 5, 10), 13};
    case BasemapKind::hybrid_satellite:
      return {rgb(255, 255, 255), rgb(0, 0, 0), 13};
    default:
      return {rgb(255, 255, 255), ShapeColour{0, 0, 0, 235}, 14.5f};
  }
}

ShapeList place_label_shapes(const Pane& pane, const PaneRect& rect, BasemapKind kind,
                             std::span<const VectorLabel> places, const MeasureText& measure,
                             LabelRegister& labels) {
  ShapeList shapes;
  if (places.empty()) return shapes;
  const PlaceLabelStyle style = place_label_style(kind);
  std::vector<LabelCandidate> candidates;
  std::vector<const VectorLabel*> sources;
  for (const VectorLabel& p : places) {
    if (!(p.min_zoom <= pane.zoom)) continue;
    candidates.push_back({label_id(p.text), p.is_city, static_cast<std::uint64_t>(std::max<std::int64_t>(p.rank, 0))});
    sources.push_back(&p);
  }
  std::vector<const LabelCandidate*> order;
  for (const auto& c : candidates) order.push_back(&c);
  order_label_candidates(order, labels.kept);
  std::unordered_set<std::string_view> seen;
  const double world = world_points(pane.zoom);
  for (const LabelCandidate* c : order) {
    const VectorLabel& p = *sources[static_cast<std::size_t>(c - candidates.data())];
    if (!seen.insert(p.text).second) continue;
    const float x = rect.min_x + rect.width() / 2 + static_cast<float>((p.x - pane.center_x) * world);
    const float y = rect.min_y + rect.height() / 2 + static_cast<float>((p.y - pane.center_y) * world);
    if (!rect.contains(x, y)) continue;
    const float size = p.is_city ? style.size : style.size - 2.5f;
    const ScreenPoint extent = measure ? measure(p.text, size) : ScreenPoint{};
    if (!register_label_box(labels, c->id, LabelBox{x - 4, y - 4, x + extent.x + 4, y + extent.y + 4}, 6)) continue;
    static constexpr float kHalo[8][2] = {{1.2f, 0},  {-1.2f, 0}, {0, 1.2f},  {0, -1.2f},
                                          {1, 1},     {1, -1},    {-1, 1},    {-1, -1}};
    for (const auto& o : kHalo)
      shapes.push_back(TextShape{x + o[0], y + o[1], p.text, style.halo, size, TextAnchor::TopLeft});
    shapes.push_back(TextShape{x, y, p.text, style.text, size, TextAnchor::TopLeft});
  }
  shapes.push_back(TextShape{rect.min_x + kAttributionInset, rect.max_y - 18, "© OpenMapTiles © OpenStreetMap",
                             ShapeColour{110, 110, 110, 140}, 10, TextAnchor::LeftBottom});
  return shapes;
}

std::string basemap_attribution(BasemapKind kind, std::string_view custom_attribution) {
  using enum BasemapKind;
  switch (kind) {
    case satellite:
    case usgs_topo:
    case usgs_imagery_topo:
      return "USGS The National Map";
    case goes_east:
    case goes_west:
    case goes_east_ir:
    case goes_west_ir:
    case goes_east_airmass:
    case goes_west_airmass:
    case goes_east_dust:
    case goes_west_dust:
    case goes_east_fire:
    case goes_west_fire:
      return "NASA GIBS · NOAA GOES";
    case mapbox_streets:
    case mapbox_satellite:
    case mapbox_satellite_streets:
    case mapbox_outdoors:
    case mapbox_dark:
    case mapbox_light:
    case mapbox_nav_day:
    case mapbox_nav_night:
      return "© Mapbox © OpenStreetMap";
    case maptiler_streets:
    case maptiler_satellite:
    case maptiler_outdoor:
    case maptiler_topo:
    case maptiler_basic:
    case maptiler_dataviz_dark:
      return "© MapTiler © OpenStreetMap";
    case osm:
    case osm_hot:
    case cyclosm:
      return "© OpenStreetMap contributors";
    case opentopo:
      return "© OpenTopoMap (CC-BY-SA) © OpenStreetMap";
    case carto_positron:
    case carto_dark:
    case carto_voyager:
      return "© CARTO © OpenStreetMap";
    case esri_imagery:
    case hybrid_satellite:
      return "© Esri, Maxar, Earthstar Geographics";
    case esri_streets:
    case esri_topo:
      return "© Esri © OpenStreetMap";
    case esri_dark_gray:
    case esri_light_gray:
      return "© Esri © OpenStreetMap, HERE, Garmin";
    case esri_natgeo:
      return "© Esri, National Geographic";
    case esri_ocean:
      return "© Esri, GEBCO, NOAA";
    case custom:
      return custom_attribution.empty() ? std::string("Custom tile source") : std::string(custom_attribution);
    default:
      return {};
  }
}

ShapeList attribution_shapes(const PaneRect& rect, BasemapKind kind, std::string_view custom_attribution) {
  ShapeList shapes;
  std::string text = basemap_attribution(kind, custom_attribution);
  if (!text.empty())
    shapes.push_back(TextShape{rect.min_x + kAttributionInset, rect.max_y - 4, std::move(text),
                               ShapeColour{120, 120, 120, 153}, 10, TextAnchor::LeftBottom});
  return shapes;
}

std::vector<PaneRect> attribution_boxes(const PaneRect& rect, std::span<const Shape> shapes,
                                        const MeasureText& measure) {
  std::vector<PaneRect> boxes;
  for (const Shape& shape : shapes)
    if (const auto* t = std::get_if<TextShape>(&shape);
        t && t->anchor == TextAnchor::LeftBottom && t->x == rect.min_x + kAttributionInset)
      boxes.push_back(text_shape_box(*t, measure));
  return boxes;
}

}  // namespace gustline
