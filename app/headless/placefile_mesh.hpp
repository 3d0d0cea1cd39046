#pragma once
// Placefile items as overlay triangles: lines stroked with round caps and
// joins, polygons filled with the even-odd rule (inner rings cut holes),
// triangle lists copied; texts and icons are drawn elsewhere. The window's
// placefile layers and the placefile job share it.

#include <span>
#include <vector>

#include "app/render/map_frame.hpp"
#include "dezova/features/placefile.hpp"

namespace gustline {

struct PlacefileOverlayEntry {
  const dezova::PlacefileItem* item = nullptr;
  float opacity = 1.0f;  // multiplied into every alpha
};

// Appends the entries' triangles to `mesh` in normalized Web-Mercator, sized
// for `zoom` (the world is 256 x 2^zoom pixels wide; object items sit at
// their anchor plus their pixel offsets). Indices are offset by the vertices
// the mesh held before. Non-finite points are left out.
void build_placefile_mesh(OverlayGeometry& mesh, std::span<const PlacefileOverlayEntry> entries, double zoom);

// A fresh mesh of the entries.
OverlayGeometry build_placefile_overlay(std::span<const PlacefileOverlayEntry> entries, double zoom);

// One sRGB byte as a linear value in 0..1.
float srgb_byte_to_linear(std::uint8_t v);

}  // namespace gustline
