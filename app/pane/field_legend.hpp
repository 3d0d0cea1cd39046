#pragma once
// The legend box of the gridded field a pane shows, and the wind legend
// under it, as shapes in screen points.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "app/render/field_ramps.hpp"
#include "app/settings/enums.hpp"

namespace gustline {

// The wind-speed legend (stored in kt), shown while the Wind overlay has its grids.
const FieldRamp& wind_legend_ramp();

// The field that gets the legend: the one latest in the legend's field order
// among those on, whether or not it has a legend of its own.
std::optional<GridOverlayKind> legend_field(const std::unordered_set<GridOverlayKind>& fields_on);

// The fields on, in the order the legend looks for its field: the one that
// gets the legend first.
std::vector<GridOverlayKind> fields_in_legend_order(const std::unordered_set<GridOverlayKind>& fields_on);

// The Units settings a legend speaks: speeds and heights aloft in the speed
// unit's system, temperatures in the temperature unit.
struct FieldLegendUnits {
  VelocityUnit system = VelocityUnit::Knots;
  TempUnit temperature = TempUnit::Fahrenheit;
};
// A ramp's stored unit as shown: its text and shown = stored * scale + offset.
struct FieldLegendShownUnit {
  std::string text;
  float scale = 1, offset = 0;
  bool operator==(const FieldLegendShownUnit&) const = default;
};
FieldLegendShownUnit field_legend_shown_unit(std::string_view units, const FieldLegendUnits& settings);

// One box with its top-left corner at (left + 12, top + offset + 12); returns
// its height plus the 6 points to the next box.
float field_legend_shapes(ShapeList& shapes, float left, float top, const FieldRamp& ramp, float offset,
                          const FieldLegendUnits& units = {});

// The model-difference legend of the field the difference shows: its title
// ("MSLP GFS−ECMWF (hPa)"), full scale and dead zone in the units shown.
struct ModelDiffLegend {
  std::string title;
  float full_scale = 1, dead_zone = 0;
};
// The panel of the difference ramp where a field legend would stand; returns
// its height plus the 6 points to the next box.
float model_diff_legend_shapes(ShapeList& shapes, float left, float top, const ModelDiffLegend& legend,
                               float offset);

// A line of the layers' times under the legend; a stale one is drawn in the
// warning colour.
struct FieldTimeLine {
  std::string text;
  bool stale = false;
  bool operator==(const FieldTimeLine&) const = default;
};
// The width of a text at a font size, as the painter lays it out.
using LegendTextWidth = std::function<float(std::string_view text, float size)>;
// The lines in one box at `offset`, as wide as the legend box or as its
// widest line needs (`width` measures; none keeps the legend's width);
// returns its height plus 6 (0 for no lines).
float field_time_line_shapes(ShapeList& shapes, float left, float top, std::span<const FieldTimeLine> lines,
                             float offset, const LegendTextWidth& width = nullptr);

struct FieldLegendInput {
  float left = 0, top = 0;
  bool legend_on = false;
  const std::unordered_set<GridOverlayKind>* fields_on = nullptr;
  bool wind_overlay = false;
  bool wind_loaded = false;
  // The legend drawn when the model difference has the legend.
  std::optional<ModelDiffLegend> model_diff;
  // Drawn under the field's legend, above the wind legend.
  std::span<const FieldTimeLine> time_lines;
  LegendTextWidth text_width;
  FieldLegendUnits units;
  // What floats over the pane's top-left corner (the pill, the panel): the
  // boxes stand below one that leaves room for them above the pane's
  // `bottom`, else right of it.
  std::span<const PaneRect> covers;
  float bottom = 0;
};

struct FieldLegendView {
  ShapeList shapes;
  // Where the model-difference legend stands when that field has the legend,
  // below the top the boxes were placed from.
  std::optional<float> model_diff_offset;
  // The boxes' extent; none without a box.
  std::optional<PaneRect> box;
};

FieldLegendView field_legend_view(const FieldLegendInput& in);

// How far down the boxes may reach: the pane's bottom, or the top of a bar
// across it (the time bar, the satellite bar) that stands higher.
float legend_room_bottom(const PaneRect& pane, std::span<const PaneRect> bars);

}  // namespace gustline
