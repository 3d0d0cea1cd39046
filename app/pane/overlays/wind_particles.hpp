#pragma once
// The wind particles drawn on the processor (when the GPU wind layer is not
// in use): the pane's particle set advanced through the wind grids once per
// frame, its trails one triangle mesh, pushed in pieces the painter's 16-bit
// indices can address.

#include <cstdint>
#include <map>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "app/render/wind_draw.hpp"

namespace gustline {

// Vertices of one mesh piece at most (the painter indexes 16 bits).
inline constexpr std::size_t kWindMeshPieceVertices = 65532;

// Full up to zoom 12, gone at 13; x0.7 over a reflectivity scan, x0.4 on an
// older frame.
float wind_layer_opacity(double zoom, bool over_reflectivity, bool newest_frame);

struct WindParticleInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  std::int32_t view_id = 0;
  bool wind_on = false;
  bool gpu_wind = true;
  const dezova::ModelGrid* u = nullptr;
  const dezova::ModelGrid* v = nullptr;
  float dt = 0;
  bool over_reflectivity = false;
  bool newest_frame = true;
};

// Steps the pane's set (created on first use) and returns its mesh pieces.
ShapeList wind_particle_shapes(const WindParticleInput& in, std::map<std::int32_t, WindParticleSet>& sets);

// The trails of a set as mesh pieces.
ShapeList wind_trail_meshes(const WindParticleSet& set, const Pane& pane, const PaneRect& rect, float opacity);

}  // namespace gustline
