#pragma once
// The radar colour bar along a pane's right edge: the moment's colour table
// over its value range, the part hidden by the display threshold darkened,
// ticks at the table's step labelled in the user's unit, and the moment's
// name and unit above it. One bar for the map pane and the legend windows.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "app/render/colormap.hpp"
#include "app/settings/enums.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

// At most this many ticks, however small the step.
inline constexpr int kLegendMaxTicks = 128;
// The bar's left edge, from the pane's right edge.
inline constexpr float kLegendBarInset = 28;
// The tick labels' size: read at a glance over any map.
inline constexpr float kLegendTickSize = 13;
// Room the bar and its labels (right-aligned just left of the colours) take
// from the pane's right edge: what floats at that edge (toasts, hints, the
// readout) stands left of it.
inline constexpr float kLegendClearance = kLegendBarInset + 44;

struct LegendUnit {
  std::string_view text;
  float scale = 1;  // table value -> label value
};

// The label unit of a moment; a wind speed (VEL, SW) follows the velocity unit.
LegendUnit legend_unit(dezova::Moment moment, VelocityUnit velocity_unit);

// How one label of the bar is written and where its column stands.
struct LegendTickContext {
  int decimals = 0;
  float scale = 1;
  float right_x = 0;
  float size = kLegendTickSize;  // the text's, the interface's zoom in it
};

// value x scale with the decimals, its right end at (right_x, y) and centred
// on y: eight black copies a point around it, then white.
void legend_tick_label(ShapeList& shapes, const LegendTickContext& ctx, float value, float y);

struct LegendBarInput {
  PaneRect rect{};
  dezova::Moment moment = dezova::Moment::Reflectivity;
  const ColorTable* table = nullptr;  // none: the moment's default range, no colours
  std::optional<float> threshold;     // the display threshold in force
  VelocityUnit velocity_unit = VelocityUnit::Knots;
  // The interface's zoom: the texts and the header's room above the bar grow
  // with it, as the chrome beside them does; the bar's column stays.
  float zoom = 1;
};

// The pane's rectangle the bar is laid out in: its bottom raised above what
// floats over the lower half of the bar's column (the time bar), so the
// lowest colours and their labels stay in view.
PaneRect legend_bar_rect(const PaneRect& pane, std::span<const PaneRect> floating);

// The bar's shapes: one mesh of bands, the threshold shade, the outline,
// ticks and labels, the header.
ShapeList radar_legend_bar_shapes(const LegendBarInput& in);

}  // namespace gustline
