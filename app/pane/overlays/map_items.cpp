/*
 * Places each item on the pane, builds the shapes for its kind and collects a hover box where it
 * has a text; it also words the model difference for the legend and the pointer. Both wordings
 * read the same field row, so their names and units agree.
 */
#include "app/pane/overlays/map_items.hpp"
#include "app/pane/overlays/model_diff_fields.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>

namespace gustline {

MapItemsView map_item_shapes(const Pane& pane, const PaneRect& rect, std::span<const MapItem> items) {
  MapItemsView view;
  for (const MapItem& item : items) {
    ScreenPoint p;
    if (item.offset_anchor) {
      p = project_to_screen(pane, rect, item.anchor_lon, item.anchor_lat);
      p.x += static_cast<float>(item.lon);
      // Screen y grows downwards, so an upward offset is subtracted: 10 lands ten points above the
      // anchor.
      p.y -= static_cast<float>(item.lat);
    } else {
      p = project_to_screen(pane, rect, item.lon, item.lat);
    }
    // The item's point alone decides: outside the pane, neither its shapes nor its hover box are
    // made.
    if (!rect.contains(p.x, p.y)) continue;
    float half_w = 8, half_h = 8;
    if (const auto* icon = std::get_if<MapItemIcon>(&item.kind)) {
      const float a = icon->angle * static_cast<float>(M_PI) / 180.0f, ca = std::cos(a), sa = std::sin(a);
      const float w = icon->size[0], h = icon->size[1];
      const std::array<std::array<float, 4>, 4> corners{{{0, 0, icon->uv_min[0], icon->uv_min[1]},
                                                         {w, 0, icon->uv_max[0], icon->uv_min[1]},
                                                         {w, h, icon->uv_max[0], icon->uv_max[1]},
                                                         {0, h, icon->uv_min[0], icon->uv_max[1]}}};
      ShapeMesh quad;
      quad.texture = icon->texture;
      for (const auto& c : corners) {
        // Corners are measured from the hotspot, which therefore lands on the point and is the
        // centre of rotation. With a 16 by 16 icon, hotspot (8, 8) and 90 degrees, the top left
        // corner moves to the top right.
        const float dx = c[0] - icon->hotspot[0], dy = c[1] - icon->hotspot[1];
        quad.vertices.push_back({p.x + dx * ca - dy * sa, p.y + dx * sa + dy * ca, c[2], c[3], item.color});
      }
      quad.indices = {0, 1, 2, 0, 2, 3};
      view.shapes.push_back(std::move(quad));
      // Replaces the 8-point half sizes that texts and points keep for their hover boxes.
      half_w = w / 2, half_h = h / 2;
    } else if (const auto* text = std::get_if<MapItemText>(&item.kind)) {
      view.shapes.push_back(TextShape{p.x, p.y, text->text, item.color, 12, TextAnchor::Centre});
    } else {
      view.shapes.push_back(CircleShape{p.x, p.y, 5, item.color, 1.5f});
      view.shapes.push_back(CircleShape{p.x, p.y, 1.5f, item.color});
    }
    if (!item.hover.empty())
      view.hovers.push_back({p.x - half_w, p.y - half_h, p.x + half_w, p.y + half_h, item.hover});
  }
  return view;
}

std::string model_diff_legend_title(std::uint8_t field) {
  const ModelDiffField& row = model_diff_field(field);
  return fmt::format("{} {}−{} ({})", row.name, row.first, row.second, row.unit);
}

std::optional<std::string> model_diff_readout(const dezova::ModelGrid& grid, std::uint8_t field, double lon,
                                              double lat) {
  const auto sample = dezova::sample_mrms_grid_at(grid, lon, lat);
  if (!sample || !std::isfinite(*sample)) return std::nullopt;
  const ModelDiffField& row = model_diff_field(field);
  // The scale brings the grid's value to the row's unit, and the sign is written for gains too: a
  // sample of 230 at scale 0.01 reads +2.3.
  return fmt::format("{}: {:+.1f} {} ({} − {})", row.name, *sample * row.scale, row.unit, row.first, row.second);
}

}  // namespace gustline
