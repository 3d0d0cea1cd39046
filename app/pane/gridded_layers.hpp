#pragma once
// The gridded inputs of a pane's map frame: the fields the pane has switched
// on with their opacities, and the GPU wind layer's parameters with the wind
// texture, built once per new wind field for every pane.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/pane/pane.hpp"
#include "app/render/map_frame.hpp"
#include "app/settings/settings.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

// The 10 m wind the feed results install as a whole (eastward U, northward
// V, m/s); no U means no wind field. Every field installed has U grids of its
// own, so the U grid's identity tells one field from the next.
struct WindField {
  std::shared_ptr<const dezova::ModelGrid> u, v;
};

// The U grid the GPU wind texture was built from; holding it keeps its
// address from being reused by a later field.
using WindTextureKey = std::shared_ptr<const dezova::ModelGrid>;

// (kind, opacity) for each field of the pane's `fields_on`, in the set's
// order; a field without a chosen opacity is drawn at 1.
std::vector<std::pair<GridOverlayKind, float>> pane_field_layers(const Pane& pane,
                                                                 const FieldOpacity& opacity);

// Full up to zoom 12, nothing from 13; weaker over reflectivity radar and over
// an older volume.
float pane_wind_opacity(const Pane& pane);

struct WindLayerInputs {
  const WindField* field = nullptr;
  bool overlay_on = false;  // the Wind overlay switch
  bool gpu_wind = true;     // off under GUSTLINE_CPU_WIND
  float dt = 0;             // seconds since the previous frame with the wind on, at most 0.15
};

struct PaneWind {
  WindParams params;
  std::optional<WindGridUpload> texture;  // only when the field is new
};

// None when the layer is off for this pane (faint, switched off, the CPU
// path, or no U). Otherwise the parameters, and the texture when the field
// is not the one `texture_key` holds, which then takes the field's U grid.
std::optional<PaneWind> pane_wind_layer(const Pane& pane, float width, float height,
                                        const WindLayerInputs& in, WindTextureKey& texture_key);

}  // namespace gustline
