#pragma once
// The part of the 3D reflectivity texture shown when a storm cell is focused:
// a 60 km window around the cell, kept inside the texture's 300 km square.

#include <utility>

namespace dezova {

// (low, high) in texture coordinates: 0 at -150 km, 1 at +150 km.
using TextureRange = std::pair<float, float>;

struct VolumeFocusBox {
  TextureRange east{0.0f, 1.0f};
  TextureRange north{0.0f, 1.0f};
  TextureRange vertical{0.0f, 1.0f};
  bool operator==(const VolumeFocusBox&) const = default;
};

// The window for a cell `east_km` east and `north_km` north of the radar. A
// window that would reach past an edge is moved inside rather than cut, so it
// stays 60 km wide; the vertical range is always whole.
VolumeFocusBox volume_focus_box(float east_km, float north_km);

}  // namespace dezova
