#pragma once
// The legend box of the gridded field a pane shows, and the wind legend
// under it, as shapes in screen points.

#include <optional>
#include <unordered_set>

#include "app/pane/shape_list.hpp"
#include "app/render/field_ramps.hpp"

namespace gustline {

// The wind-speed legend (kt), shown while the Wind overlay has its grids.
const FieldRamp& wind_legend_ramp();

// The field that gets the legend: the one latest in the legend's field order
// among those on, whether or not it has a legend of its own.
std::optional<GridOverlayKind> legend_field(const std::unordered_set<GridOverlayKind>& fields_on);

// One box with its top-left corner at (left + 12, top + offset + 12); returns
// its height plus the 6 points to the next box.
float field_legend_shapes(ShapeList& shapes, float left, float top, const FieldRamp& ramp, float offset);

struct FieldLegendInput {
  float left = 0, top = 0;
  bool legend_on = false;
  const std::unordered_set<GridOverlayKind>* fields_on = nullptr;
  bool wind_overlay = false;
  bool wind_loaded = false;
};

struct FieldLegendView {
  ShapeList shapes;
  // Where the model-difference legend stands when that field has the legend
  // (the caller draws that one).
  std::optional<float> model_diff_offset;
};

FieldLegendView field_legend_view(const FieldLegendInput& in);

}  // namespace gustline
