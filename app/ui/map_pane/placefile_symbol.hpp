#pragma once
// A placefile item as the panes draw it over the overlay mesh.

#include <array>
#include <string>

#include "app/render/ui_texture.hpp"
#include "dezova/features/placefile.hpp"

namespace gustline {

// What the panes draw over the mesh for a visible item: an icon cut from its
// sheet, or a text label, at a map point (and, inside an object block, a
// pixel offset from it).
struct PlacefileSymbol {
  double lon = 0, lat = 0;
  float dx = 0, dy = 0;      // points from the map point, x right, y down
  SharedUiTexture texture;   // the icon sheet; none: a text label
  std::array<float, 4> uv{};  // the icon's cell: u0, v0, u1, v1
  float width = 0, height = 0, hot_x = 0, hot_y = 0;
  float angle = 0;  // degrees, clockwise
  std::string text;
  dezova::Rgba colour{255, 255, 255, 255};  // the item's colour at the source's opacity
};

}  // namespace gustline
