/*
 * Turns a moment's colour table and value range into the shapes of a vertical colour bar. A caller
 * can first shorten the pane with legend_bar_rect and pass the result as the input's rect. The
 * bar's builder then fixes one value-to-height mapping, and the bands, threshold shade and ticks
 * go through it, so they line up. Table units are used for every position; the display unit's
 * scale touches only the label text. Shapes are appended back to front, so the order of the pushes
 * is the order of the layers.
 */
#include "app/pane/overlays/legend.hpp"

#include "app/pane/overlays/display_units.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>

#include "app/pane/pane_utils.hpp"

namespace gustline {
namespace {

constexpr ShapeColour kLegendWhite{255, 255, 255, 255};
constexpr ShapeColour kLegendBlack{0, 0, 0, 255};

// Drops the table's alpha, so a colour that is see-through on the map still shows solid in the
// bar.
ShapeColour legend_opaque(const Rgba& c) {
  return {c[0], c[1], c[2], 255};
}

}  // namespace

PaneRect legend_bar_rect(const PaneRect& pane, std::span<const PaneRect> floating) {
  PaneRect out = pane;
  // The middle is taken from the full pane and does not move as the bottom rises. Boxes starting
  // in the upper half are ignored, so the bar keeps at least half the pane's height.
  const float column_left = pane.max_x - kLegendClearance, middle = pane.min_y + pane.height() / 2;
  for (const PaneRect& f : floating) {
    const bool in_column = f.min_x < pane.max_x && f.max_x > column_left;
    // The highest qualifying box wins: with boxes starting at 360 and 330 in a pane from 0 to 400,
    // the bottom ends at 330.
    if (in_column && f.min_y > middle && f.min_y < out.max_y) out.max_y = f.min_y;
  }
  return out;
}

LegendUnit legend_unit(dezova::Moment moment, VelocityUnit velocity_unit) {
  const dezova::MomentInfo& info = dezova::moment_info(moment);
  if (info.wind_speed) {
    const ScreenUnit speed = screen_speed_unit(velocity_unit);
    return {speed.text, static_cast<float>(speed.per_base)};
  }
  return {info.unit, 1.0f};
}

void legend_tick_label(ShapeList& shapes, const LegendTickContext& ctx, float value, float y) {
  std::string text = fmt::format("{:.{}f}", value * ctx.scale, ctx.decimals);
  // A value that rounds to nothing is 0, whichever side it came from.
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0)
        shapes.push_back(TextShape{ctx.right_x + static_cast<float>(dx), y + static_cast<float>(dy), text,
                                   kLegendBlack, ctx.size, TextAnchor::RightMiddle});
  shapes.push_back(TextShape{ctx.right_x, y, text, kLegendWhite, ctx.size, TextAnchor::RightMiddle});
}

ShapeList radar_legend_bar_shapes(const LegendBarInput& in) {
  ShapeList shapes;
  const dezova::MomentInfo& mc = dezova::moment_info(in.moment);
  // A table with one stop, or whose ends do not rise, has no usable range: the moment's own low
  // and high serve instead and no bands are drawn.
  const bool has_stops =
      in.table && !in.table->stops.empty() && in.table->stops.back().value > in.table->stops.front().value;
  const float vmin = has_stops ? in.table->stops.front().value : mc.low;
  const float vmax = has_stops ? in.table->stops.back().value : mc.high;
  // The tiny floor keeps the divisions by span below from dividing by zero.
  const float span = std::max(vmax - vmin, 1.1920929e-7f);

  const float zoom = std::isfinite(in.zoom) && in.zoom > 0 ? in.zoom : 1.0f;
  const float left = in.rect.max_x - kLegendBarInset, right = in.rect.max_x - 12;
  const float top = in.rect.min_y + 44 * zoom, bottom = in.rect.max_y - 12;
  const float height = bottom - top;
  // The low end sits at the bottom. Clamping keeps values outside the range on the bar's edge: for
  // -30 to 70, 20 lands halfway and 90 at the top.
  const auto y_of = [&](float v) { return bottom - height * std::clamp((v - vmin) / span, 0.0f, 1.0f); };

  if (has_stops) {
    ShapeMesh bands;
    const auto& stops = in.table->stops;
    for (std::size_t i = 0; i < stops.size(); ++i) {
      const ColorStop& s = stops[i];
      const ShapeColour base = legend_opaque(s.color);
      // The last stop has no successor to read, so it gets its own case and ends at the bar's top.
      if (i + 1 == stops.size()) {
        const ShapeColour c = s.end_color ? legend_opaque(*s.end_color) : base;
        push_gradient_band(bands, left, right, y_of(s.value), top, c, c);
      } else if (s.solid) {
        push_gradient_band(bands, left, right, y_of(s.value), y_of(stops[i + 1].value), base, base);
      } else {
        // An end colour of its own wins over the next stop's colour, which leaves a hard edge
        // between the two bands.
        const ShapeColour upper = legend_opaque(s.end_color ? *s.end_color : stops[i + 1].color);
        push_gradient_band(bands, left, right, y_of(s.value), y_of(stops[i + 1].value), base, upper);
      }
    }
    if (!bands.vertices.empty()) shapes.push_back(std::move(bands));
  }

  // A threshold at or below the low end hides nothing and gets no shade; one above the high end
  // darkens the whole bar.
  if (in.threshold && *in.threshold > vmin)
    shapes.push_back(RectShape{left, y_of(*in.threshold), right, bottom, ShapeColour{0, 0, 0, 150}});

  // A one-point line just outside the bar's edge.
  shapes.push_back(RectShape{left - 1, top - 1, right + 1, bottom + 1, ShapeColour{90, 90, 90, 255}, 0, 1.0f});

  const LegendUnit unit = legend_unit(in.moment, in.velocity_unit);
  // Labels stand beside the colours, never over them.
  const LegendTickContext ctx{span * unit.scale >= 10 ? 0 : 2, unit.scale, left - 4, kLegendTickSize * zoom};
  const float centre_x = (left + right) / 2;
  const float step = in.table && in.table->step ? *in.table->step : 0.0f;
  if (step > 0 && std::isfinite(step)) {
    const float per_step = height * step / span;
    // Steps per label, for about 22 points between labels. A 300-point bar over a span of 100 with
    // step 5 has 15 points a step, so every second tick is labelled.
    const int every = std::max(1, static_cast<int>(std::ceil(22.0f * zoom / std::max(per_step, 0.1f))));
    // The first multiple of the step inside the range: from -32 with step 5 it is -30.
    float v = std::ceil(vmin / step) * step;
    for (int i = 0; v <= vmax && i < kLegendMaxTicks; ++i) {
      const float y = y_of(v);
      shapes.push_back(PolylineShape{{left, y, left + 3, y}, ShapeColour{0, 0, 0, 120}, 1.0f});
      // A tick at either end of the range is labelled whatever the spacing.
      if (v <= vmin + 0.01f || v >= vmax - 0.01f || i % every == 0) legend_tick_label(shapes, ctx, v, y);
      v += step;
    }
  } else {
    // Without a usable step, the two ends and the middle are labelled.
    legend_tick_label(shapes, ctx, vmin, bottom);
    legend_tick_label(shapes, ctx, (vmin + vmax) / 2, (bottom + top) / 2);
    legend_tick_label(shapes, ctx, vmax, top);
  }

  const std::array<std::string_view, 2> lines{mc.label, unit.text};
  const std::array<ShapeColour, 2> colours{kLegendWhite, ShapeColour{200, 200, 200, 255}};
  for (int k = 0; k < 2; ++k) {
    // At zoom 1 the name starts 12 points below the rectangle's top and the unit 23, inside the 44
    // kept above the bar.
    const float y = top - (32 - 11.0f * static_cast<float>(k)) * zoom;
    const float size = (k == 0 ? 10.0f : 9.0f) * zoom;
    const std::string text(lines[k]);
    shapes.push_back(TextShape{centre_x + 1, y + 1, text, kLegendBlack, size, TextAnchor::CentreTop});
    shapes.push_back(TextShape{centre_x, y, text, colours[k], size, TextAnchor::CentreTop});
  }
  return shapes;
}

}  // namespace gustline
