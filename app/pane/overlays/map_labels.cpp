/*
 * Chooses and draws place names from vector tiles, and builds the credit lines at the pane's
 * bottom left. Names pass two stages: each tile is laid out by itself and cached, then the
 * survivors of all tiles compete in the view, where last frame's names, other marks and the shared
 * label register count. Panning reuses the cached layouts, since they hold world positions; only
 * the second stage depends on where the pane looks. The credit helpers share one size and inset,
 * so drawn lines and measured boxes match.
 */
#include "app/pane/overlays/map_labels.hpp"

#include <algorithm>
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
    // All other kinds get white on a nearly opaque black halo, in larger text.
    default:
      return {rgb(255, 255, 255), ShapeColour{0, 0, 0, 235}, 14.5f};
  }
}

namespace {

constexpr const char* kVectorDataLine = "© OpenMapTiles © OpenStreetMap";
constexpr float kAttributionSize = 10;

// Boxes that merely touch count as overlapping.
bool boxes_overlap(const LabelBox& a, const LabelBox& b) {
  return a.max_x >= b.min_x && a.max_y >= b.min_y && a.min_x <= b.max_x && a.min_y <= b.max_y;
}

// A bottom-left anchored line's box.
LabelBox bottom_left_box(float x, float y, std::string_view text, float size, const MeasureText& measure) {
  // The text rises from y, so its height is subtracted. Without a measure the extent is zero and
  // only the 2-point margin remains.
  const ScreenPoint e = measure ? measure(text, size) : ScreenPoint{};
  return {x - 2, y - e.y - 2, x + e.x + 2, y + 2};
}

// The tile's labels shown at `zoom`, cities first then by rank, each name
// once, each clear of those before it.
TileLabelLayout lay_out_tile(const HeldVectorTile& tile, double zoom, float style_size, const MeasureText& measure) {
  TileLabelLayout out;
  out.tile = tile;
  std::vector<LabelCandidate> candidates;
  std::vector<const VectorLabel*> sources;
  for (const VectorLabel& p : tile->labels) {
    if (!(p.min_zoom <= zoom)) continue;
    // The sort key is unsigned: a negative rank is raised to 0, as it would otherwise wrap to a
    // huge number.
    candidates.push_back({label_id(p.text), p.is_city, static_cast<std::uint64_t>(std::max<std::int64_t>(p.rank, 0))});
    sources.push_back(&p);
  }
  std::vector<const LabelCandidate*> order;
  // Pointers are taken only once candidates is complete, because a later push_back could move its
  // elements.
  for (const auto& c : candidates) order.push_back(&c);
  order_label_candidates(order, {});
  std::unordered_set<std::string_view> seen;
  std::vector<LabelBox> boxes;
  const double world = world_points(zoom);
  for (const LabelCandidate* c : order) {
    // The sort moves pointers, not candidates, so the distance from the array's start still gives
    // the index of the matching source.
    const VectorLabel& p = *sources[static_cast<std::size_t>(c - candidates.data())];
    // The name is claimed before its room is tested: if the first bearer does not fit, later ones
    // in this tile are not tried.
    if (!seen.insert(p.text).second) continue;
    const float size = p.is_city ? style_size : style_size - 2.5f;
    const ScreenPoint extent = measure ? measure(p.text, size) : ScreenPoint{};
    const double x = p.x * world, y = p.y * world;
    // Relative to the tile's first name: world points run to 10^7, past a float's grain.
    const float bx = static_cast<float>(x - (out.placed.empty() ? x : out.placed.front().x));
    const float by = static_cast<float>(y - (out.placed.empty() ? y : out.placed.front().y));
    if (!place_local_label(boxes, LabelBox{bx - 4, by - 4, bx + extent.x + 4, by + extent.y + 4})) continue;
    // The entry points into the tile's own label list, so the layout must not outlive the tile;
    // out.tile holds the handle beside it.
    out.placed.push_back({&p, c->id, x, y, extent, size});
  }
  return out;
}

}  // namespace

ShapeList place_label_shapes(const Pane& pane, const PaneRect& rect, BasemapKind kind,
                             std::span<const HeldVectorTile> tiles, const MeasureText& measure,
                             LabelRegister& labels, PlaceLabelCache& cache, std::span<const LabelBox> keep_clear) {
  ShapeList shapes;
  const bool any = std::ranges::any_of(tiles, [](const HeldVectorTile& t) { return t && !t->labels.empty(); });
  // With no labelled tile the data credit is left out as well, and the cache stays as it was.
  if (!any) return shapes;
  const PlaceLabelStyle style = place_label_style(kind);
  // Another zoom or text scale lays every tile out anew.
  const ScreenPoint probe = measure ? measure("Mg", style.size) : ScreenPoint{};
  // The probe's extent reveals a change of font scale that style.size does not show. Colours are
  // not compared, since they are read only when drawing: going from the dark to the light basemap,
  // both at 13, keeps the layouts.
  if (cache.zoom != pane.zoom || cache.size != style.size || cache.probe.x != probe.x || cache.probe.y != probe.y) {
    cache.tiles.clear();
    cache.zoom = pane.zoom;
    cache.size = style.size;
    cache.probe = probe;
  }
  // The tiles of this view, laid out once each; those that left the view go.
  std::vector<TileLabelLayout> layouts;
  layouts.reserve(tiles.size());
  for (const HeldVectorTile& tile : tiles) {
    if (!tile || tile->labels.empty()) continue;
    const auto held = std::ranges::find(cache.tiles, tile, &TileLabelLayout::tile);
    if (held != cache.tiles.end()) {
      layouts.push_back(std::move(*held));
    } else {
      layouts.push_back(lay_out_tile(tile, pane.zoom, style.size, measure));
      // Counts fresh layouts only; a view whose tiles are all held adds nothing.
      ++cache.layouts_built;
    }
  }
  // Must come before sources is filled below, whose pointers go into cache.tiles.
  cache.tiles = std::move(layouts);

  // The kept names of the view, across its tiles: those that stood last
  // frame first, so a name at a tile's edge keeps its place.
  const double world = world_points(pane.zoom);
  // World position of the pane's top left corner. With a centre of 0.25, a world of 1,000,000
  // points and a pane 800 wide, left is 249,600, and a name at 250,000 lands 400 points in.
  const double left = pane.center_x * world - rect.width() / 2, top = pane.center_y * world - rect.height() / 2;
  std::vector<LabelCandidate> candidates;
  std::vector<const TileLabelLayout::Placed*> sources;
  std::vector<ScreenPoint> at;
  for (const TileLabelLayout& layout : cache.tiles)
    for (const TileLabelLayout::Placed& p : layout.placed) {
      // Subtracted as doubles and narrowed afterwards, so that large world positions do not cost
      // the small difference its precision.
      const float x = rect.min_x + static_cast<float>(p.x - left);
      const float y = rect.min_y + static_cast<float>(p.y - top);
      // A name is judged by its top left corner; once that leaves the pane, the name goes.
      if (!rect.contains(x, y)) continue;
      candidates.push_back({p.id, p.label->is_city, static_cast<std::uint64_t>(std::max<std::int64_t>(p.label->rank, 0))});
      sources.push_back(&p);
      at.push_back({x, y});
    }
  std::vector<const LabelCandidate*> order;
  for (const auto& c : candidates) order.push_back(&c);
  order_label_candidates(order, labels.kept);

  // Eight halo copies and the text for each name, plus the credit line.
  shapes.reserve(order.size() * 9 + 1);
  // Measured before any name is placed, so that names give way to the credit although it is drawn
  // last.
  const LabelBox data_line = bottom_left_box(rect.min_x + kAttributionInset, rect.max_y - 18, kVectorDataLine, kAttributionSize, measure);
  std::unordered_set<std::string_view> seen;
  for (const LabelCandidate* c : order) {
    const std::size_t i = static_cast<std::size_t>(c - candidates.data());
    const TileLabelLayout::Placed& p = *sources[i];
    // Neighbouring tiles can carry the same name. The first in order claims it, even if it is then
    // turned away below.
    if (!seen.insert(p.label->text).second) continue;
    const auto [x, y] = at[i];
    const LabelBox box{x - 4, y - 4, x + p.extent.x + 4, y + p.extent.y + 4};
    // The marks and lines that outrank a place name: it gives way to them.
    if (boxes_overlap(box, data_line) ||
        std::ranges::any_of(keep_clear, [&](const LabelBox& k) { return boxes_overlap(box, k); }))
      continue;
    // Asked last, so a name already turned away is never offered to the register the overlays
    // share.
    if (!register_label_box(labels, c->id, box, 6)) continue;
    static constexpr float kHalo[8][2] = {{1.2f, 0},  {-1.2f, 0}, {0, 1.2f},  {0, -1.2f},
                                          {1, 1},     {1, -1},    {-1, 1},    {-1, -1}};
    for (const auto& o : kHalo)
      shapes.push_back(TextShape{x + o[0], y + o[1], p.label->text, style.halo, p.size, TextAnchor::TopLeft});
    // Pushed after its halo copies, so the text lies on top of them.
    shapes.push_back(TextShape{x, y, p.label->text, style.text, p.size, TextAnchor::TopLeft});
  }
  // Stands 14 points above the basemap's own credit, which attribution_shapes puts 4 points from
  // the bottom.
  shapes.push_back(TextShape{rect.min_x + kAttributionInset, rect.max_y - 18, kVectorDataLine,
                             ShapeColour{110, 110, 110, 140}, kAttributionSize, TextAnchor::LeftBottom});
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
      // An empty custom text falls back to a general line, so a custom source is never without a
      // credit.
      return custom_attribution.empty() ? std::string("Custom tile source") : std::string(custom_attribution);
    // Kinds not listed, such as dark or liberty, give an empty text, which the helpers below take
    // as no line at all.
    default:
      return {};
  }
}

ShapeList attribution_shapes(const PaneRect& rect, BasemapKind kind, std::string_view custom_attribution) {
  ShapeList shapes;
  std::string text = basemap_attribution(kind, custom_attribution);
  if (!text.empty())
    shapes.push_back(TextShape{rect.min_x + kAttributionInset, rect.max_y - 4, std::move(text),
                               ShapeColour{120, 120, 120, 153}, kAttributionSize, TextAnchor::LeftBottom});
  return shapes;
}

std::optional<LabelBox> attribution_box(const PaneRect& rect, BasemapKind kind, std::string_view custom_attribution,
                                        const MeasureText& measure) {
  const std::string text = basemap_attribution(kind, custom_attribution);
  if (text.empty()) return std::nullopt;
  // The position and size must stay those attribution_shapes draws with, or the box no longer
  // covers the line.
  return bottom_left_box(rect.min_x + kAttributionInset, rect.max_y - 4, text, kAttributionSize, measure);
}

// Finds the credit lines among finished shapes by their anchor and left edge, which matches both
// the data line and the basemap's. The exact float comparison works because both sides compute the
// same sum, so rect must be the one the shapes were built for.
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
