#pragma once
// Building blocks of the overlay meshes (warning polygons, placefile shapes):
// vertices written in pixels of one zoom's world and stored in normalized
// Web-Mercator, round arcs, and the even-odd fill of a set of rings.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/render/map_frame.hpp"

namespace gustline {

// One sRGB byte as a linear value in 0..1.
float srgb_byte_to_linear(std::uint8_t v);

struct MeshColour {
  float c[4];
};

// Red, green and blue to linear light; alpha as a fraction times `opacity`.
MeshColour linear_colour(const std::array<std::uint8_t, 4>& rgba, float opacity = 1.0f);

using PixelPoint = std::pair<double, double>;  // x east, y south, in pixels of the world

// Appends vertices of one colour to a mesh; positions come in pixels of a
// world `world_px` wide, so strokes and tolerances work at the scale they are drawn.
class MeshWriter {
 public:
  MeshWriter(OverlayGeometry& mesh, double world_px, MeshColour colour)
      : mesh_(mesh), inv_(1.0 / world_px), colour_(colour) {}

  std::uint32_t vertex(double x_px, double y_px);
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }
  // A fan around (cx, cy) from angle a0 sweeping `sweep` radians, its chords
  // within `tolerance_px` of the circle.
  void arc(double cx, double cy, double r, double a0, double sweep, double tolerance_px);
  OverlayGeometry& mesh() { return mesh_; }

 private:
  OverlayGeometry& mesh_;
  double inv_;
  MeshColour colour_;
};

// All rings filled together as one shape with the even-odd rule (an inner ring
// cuts a hole; self-intersecting rings allowed). Empty rings are left out; a
// shape the tessellator refuses adds nothing.
void fill_even_odd(MeshWriter& w, const std::vector<std::vector<PixelPoint>>& rings);

}  // namespace gustline
