#pragma once
// The map items every pane draws (icons, texts and points at a map point or
// a pixel offset from one) with their hover texts, and the readout of the
// model-difference field under the pointer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

struct MapItemIcon {
  std::uint64_t texture = 0;
  std::array<float, 2> uv_min{0, 0}, uv_max{1, 1};
  std::array<float, 2> size{16, 16};
  std::array<float, 2> hotspot{8, 8};
  float angle = 0;  // degrees, clockwise on screen
};
struct MapItemText {
  std::string text;
};
struct MapItemPoint {};

struct MapItem {
  bool offset_anchor = false;
  double anchor_lon = 0, anchor_lat = 0;
  // Without an anchor the map point; with one the pixel offset (lat counts up).
  double lon = 0, lat = 0;
  std::variant<MapItemIcon, MapItemText, MapItemPoint> kind;
  std::string hover;
  ShapeColour color{255, 255, 255, 255};
};

struct MapItemsView {
  ShapeList shapes;
  std::vector<HoverText> hovers;
};

MapItemsView map_item_shapes(const Pane& pane, const PaneRect& rect, std::span<const MapItem> items);

// "MSLP: -2.3 hPa (GFS − ECMWF)": the field's difference under the point, none
// where the grid has no value.
// The title of the difference legend: "MSLP GFS−ECMWF (hPa)".
std::string model_diff_legend_title(std::uint8_t field);

std::optional<std::string> model_diff_readout(const dezova::ModelGrid& grid, std::uint8_t field, double lon,
                                              double lat);

}  // namespace gustline
