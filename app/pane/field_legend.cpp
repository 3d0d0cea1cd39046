/*
 * Builds a pane's legend as a list of shapes: a box for one grid field, a box of time lines and a
 * box for the wind overlay, stacked downwards. The builders draw at a running offset and return
 * the height they took plus a gap, which the caller adds to place the next box. field_legend_view
 * lays the stack out, measures its bounds, and lays it out again from a new corner while it meets
 * a cover. Ramp values stay in the ramp's own units and are converted just for the tick labels.
 */
#include "app/pane/field_legend.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/pane/overlays/display_units.hpp"
#include "app/render/grid_draw_order.hpp"
#include "app/render/grid_overlay.hpp"

namespace gustline {

namespace {

// Positions are fractions of the ramp's span: on the 0 to 50 kt ramp below, the stop at 0.5 stands
// at 25 kt.
constexpr FieldRampStop kLegendWindStops[] = {
    {0.0f, {0x78, 0xa5, 0xcd}}, {0.25f, {0x5f, 0xc8, 0xaf}}, {0.5f, {0xeb, 0xe1, 0x78}},
    {0.7f, {0xf0, 0x9b, 0x46}}, {0.85f, {0xe1, 0x50, 0x46}}, {1.0f, {0xe6, 0x5f, 0xc8}},
};

const FieldRamp kLegendWindRamp{"Wind", "kt", ContinuousRamp{RampScale::Linear, 0, 50, kLegendWindStops}, 1,
                                255};

constexpr ShapeColour kLegendBoxFill{12, 14, 18, 255};
// Premultiplied by alpha: 20 in all four channels is white at about 8 % opacity.
constexpr ShapeColour kLegendBoxEdge{20, 20, 20, 20};
constexpr ShapeColour kLegendBarEdge{90, 90, 90, 255};
constexpr ShapeColour kLegendTick{225, 225, 225, 255};
constexpr ShapeColour kLegendTitle{255, 255, 255, 255};
constexpr ShapeColour kLegendStale{255, 170, 60, 255};
constexpr float kLegendTextSize = 10;

ShapeColour legend_colour(Rgb rgb) {
  return {rgb[0], rgb[1], rgb[2], 255};
}

// The size is tested without its sign, so -12.3 prints "-12" as 12.3 prints "12", while 9.5 keeps
// two decimals as "9.50".
std::string legend_tick(float value) {
  return std::fabs(value) >= 10 ? fmt::format("{:.0f}", value) : fmt::format("{:.2f}", value);
}

void legend_box(ShapeList& shapes, float x, float y, float w, float h) {
  shapes.push_back(RectShape{x, y, x + w, y + h, kLegendBoxFill, 8, 0});
  shapes.push_back(RectShape{x, y, x + w, y + h, kLegendBoxEdge, 8, 1});
}

}  // namespace

const FieldRamp& wind_legend_ramp() {
  return kLegendWindRamp;
}

std::optional<GridOverlayKind> legend_field(const std::unordered_set<GridOverlayKind>& fields_on) {
  // Walks the draw order backwards, so the field drawn last, on top of the others, gets the
  // legend.
  for (auto it = GRID_DRAW_ORDER.rbegin(); it != GRID_DRAW_ORDER.rend(); ++it) {
    if (fields_on.contains(*it)) return *it;
  }
  return std::nullopt;
}

// The same backward walk as legend_field, so the first item here is the field that one returns.
std::vector<GridOverlayKind> fields_in_legend_order(const std::unordered_set<GridOverlayKind>& fields_on) {
  std::vector<GridOverlayKind> out;
  for (auto it = GRID_DRAW_ORDER.rbegin(); it != GRID_DRAW_ORDER.rend(); ++it)
    if (fields_on.contains(*it)) out.push_back(*it);
  return out;
}

float model_diff_legend_shapes(ShapeList& shapes, float left, float top, const ModelDiffLegend& legend,
                               float offset) {
  const float ox = left + 12, oy = top + offset + 12;
  legend_box(shapes, ox, oy, 232, 46);
  const float rx = ox + 6, ry = oy + 16;
  const float f = legend.full_scale;
  const Lut256 lut = build_difference_ramp_lut(f, legend.dead_zone);
  constexpr int kRampWidth = 220;
  for (int i = 0; i < kRampWidth; ++i) {
    // Spreads the columns over -f to +f: column 0 is -f and column 219 is +f.
    const float d = (static_cast<float>(i) / (kRampWidth - 1) * 2 - 1) * f;
    // Maps the difference back to a table index: -f gives 0, +f gives 255. A full scale that is
    // not finite makes d not finite too, and the column takes the middle entry, 128.
    const float at = std::isfinite(d) ? std::clamp((d / f + 1) * 127.5f, 0.0f, 255.0f) : 128.0f;
    // An entry is four bytes, hence the factor 4.
    const std::uint8_t* e = &lut[4 * static_cast<std::size_t>(at)];
    const float x = rx + static_cast<float>(i);
    // Built in its place: a temporary moved into the list trips a false
    // "maybe uninitialized" of the list's other alternatives in release builds.
    shapes.emplace_back(std::in_place_type<RectShape>, x, ry, x + 1, ry + 16, premultiplied(e[0], e[1], e[2], e[3]),
                        0.0f, 0.0f);
  }
  shapes.push_back(RectShape{rx, ry, rx + kRampWidth, ry + 16, kLegendBarEdge, 0, 1});
  const std::string scale = fmt::format("{:.0f}", f);
  shapes.push_back(TextShape{rx, ry + 18, "-" + scale, kLegendTick, kLegendTextSize, TextAnchor::TopLeft});
  shapes.push_back(
      TextShape{rx + kRampWidth / 2.0f, ry + 18, "0 (≈)", kLegendTick, kLegendTextSize, TextAnchor::CentreTop});
  shapes.push_back(
      TextShape{rx + kRampWidth, ry + 18, "+" + scale, kLegendTick, kLegendTextSize, TextAnchor::TopRight});
  shapes.push_back(TextShape{rx, oy + 3, legend.title, kLegendTitle, kLegendTextSize, TextAnchor::TopLeft});
  // The box's height of 46 and a gap of 6.
  return 52;
}

float field_time_line_shapes(ShapeList& shapes, float left, float top, std::span<const FieldTimeLine> lines,
                             float offset, const LegendTextWidth& width) {
  // Returning 0 adds no gap, so the next box moves up into the place.
  if (lines.empty()) return 0;
  constexpr float kLine = 13;
  const float ox = left + 12, oy = top + offset + 12;
  const float h = kLine * static_cast<float>(lines.size()) + 6;
  float w = 232;
  // Without a way to measure text the box keeps its least width, 232; with one it grows to the
  // widest line plus 6 on both sides.
  if (width)
    for (const FieldTimeLine& line : lines) w = std::max(w, width(line.text, kLegendTextSize) + 12);
  legend_box(shapes, ox, oy, w, h);
  float y = oy + 3;
  for (const FieldTimeLine& line : lines) {
    shapes.push_back(
        TextShape{ox + 6, y, line.text, line.stale ? kLegendStale : kLegendTick, kLegendTextSize, TextAnchor::TopLeft});
    y += kLine;
  }
  // Two lines make a box 2 * 13 + 6 = 32 high, and 38 is returned.
  return h + 6;
}

// Gives the label and the linear conversion from a ramp's units to the user's; the scale is
// applied first, then the offset. Units not handled here pass through unchanged.
FieldLegendShownUnit field_legend_shown_unit(std::string_view units, const FieldLegendUnits& settings) {
  if (units == "kt") {
    const ScreenUnit speed = screen_speed_unit(settings.system);
    // per_base counts from metres per second, but the ramp is in knots, so the knots are divided
    // out. For a screen unit of m/s the scale is about 0.514, and 50 kt reads as 26.
    return {std::string(speed.text), static_cast<float>(speed.per_base / kKnotsPerMetrePerSecond), 0};
  }
  if (units == "kft") {
    const ScreenUnit aloft = screen_aloft_unit(settings.system);
    return {std::string(aloft.text), static_cast<float>(aloft.per_base), 0};
  }
  if (units == "K") {
    if (settings.temperature == TempUnit::Celsius) return {"°C", 1, -273.15f};
    // 273.15 K * 1.8 - 459.67 gives 32 °F.
    return {"°F", 1.8f, -459.67f};
  }
  return {std::string(units), 1, 0};
}

float field_legend_shapes(ShapeList& shapes, float left, float top, const FieldRamp& ramp, float offset,
                          const FieldLegendUnits& units) {
  const float ox = left + 12, oy = top + offset + 12;
  if (const auto* c = std::get_if<ContinuousRamp>(&ramp.shape)) {
    legend_box(shapes, ox, oy, 232, 46);
    const float bx = ox + 6, by = oy + 16;
    ShapeMesh bar;
    // One quad for each pair of neighbouring stops, coloured at its corners so that the colour
    // blends between them. Written as i + 1 < size because size - 1 would wrap to a huge number
    // for an empty list.
    for (std::size_t i = 0; i + 1 < c->stops.size(); ++i) {
      const float x0 = bx + 220 * c->stops[i].position, x1 = bx + 220 * c->stops[i + 1].position;
      const ShapeColour a = legend_colour(c->stops[i].rgb), b = legend_colour(c->stops[i + 1].rgb);
      // Taken before the four corners are added: the indices below count from this quad's first
      // vertex.
      const auto n = static_cast<std::uint32_t>(bar.vertices.size());
      bar.vertices.push_back({x0, by, 0, 0, a});
      bar.vertices.push_back({x1, by, 0, 0, b});
      bar.vertices.push_back({x1, by + 16, 0, 0, b});
      bar.vertices.push_back({x0, by + 16, 0, 0, a});
      // Two triangles that share the diagonal from n to n + 2. The six wind stops make five quads,
      // so 20 vertices and 30 indices.
      bar.indices.insert(bar.indices.end(), {n, n + 1, n + 2, n, n + 2, n + 3});
    }
    if (!bar.vertices.empty()) shapes.push_back(std::move(bar));
    shapes.push_back(RectShape{bx, by, bx + 220, by + 16, kLegendBarEdge, 0, 1});
    const FieldLegendShownUnit shown = field_legend_shown_unit(ramp.units, units);
    const auto tick = [&](float v) { return legend_tick(v * shown.scale + shown.offset); };
    shapes.push_back(TextShape{bx, by + 18, tick(c->min), kLegendTick, kLegendTextSize, TextAnchor::TopLeft});
    shapes.push_back(
        TextShape{bx + 220, by + 18, tick(c->max), kLegendTick, kLegendTextSize, TextAnchor::TopRight});
    const std::string title =
        shown.text.empty() ? std::string(ramp.name) : fmt::format("{} ({})", ramp.name, shown.text);
    shapes.push_back(TextShape{ox + 6, oy + 3, title, kLegendTitle, kLegendTextSize, TextAnchor::TopLeft});
    return 52;
  }
  // A shape that is not continuous is read as categorical and drawn as a list of swatches, with no
  // unit conversion.
  const auto& categories = std::get<CategoricalRamp>(ramp.shape).categories;
  const auto n = static_cast<float>(categories.size());
  legend_box(shapes, ox, oy, 132, 13 * n + 16);
  shapes.push_back(
      TextShape{ox + 6, oy + 2, std::string(ramp.name), kLegendTitle, kLegendTextSize, TextAnchor::TopLeft});
  float y = oy + 16;
  for (const FieldCategory& category : categories) {
    shapes.push_back(RectShape{ox + 6, y + 2, ox + 18, y + 10, legend_colour(category.rgb), 2, 0});
    shapes.push_back(TextShape{ox + 23, y, std::string(category.label), kLegendTick, kLegendTextSize,
                               TextAnchor::TopLeft});
    y += 13;
  }
  // Three categories make a box 13 * 3 + 16 = 55 high, and 61 is returned with the gap.
  return 13 * n + 22;
}

namespace {

// Lays out the whole stack once from a given corner. It keeps nothing between calls, so
// field_legend_view can call it again with another corner and replace the result.
FieldLegendView field_legend_view_from(const FieldLegendInput& in, float left, float top) {
  FieldLegendView view;
  float offset = 48;
  if (in.fields_on != nullptr) {
    if (const auto kind = legend_field(*in.fields_on)) {
      if (*kind == GridOverlayKind::ModelDiff) {
        // Recorded even when in.model_diff is not set; in that case no box is drawn and the offset
        // does not advance.
        view.model_diff_offset = offset;
        if (in.model_diff) offset += model_diff_legend_shapes(view.shapes, left, top, *in.model_diff, offset);
      } else if (const FieldRamp* ramp = field_ramp(*kind)) {
        offset += field_legend_shapes(view.shapes, left, top, *ramp, offset, in.units);
      }
    }
  }
  offset += field_time_line_shapes(view.shapes, left, top, in.time_lines, offset, in.text_width);
  // The wind box is the last of the stack, so its returned height is not needed.
  if (in.wind_overlay && in.wind_loaded) field_legend_shapes(view.shapes, left, top, kLegendWindRamp, offset, in.units);
  // Every box is a filled rectangle drawn first; what a box holds stays inside it.
  for (const Shape& shape : view.shapes) {
    const auto* r = std::get_if<RectShape>(&shape);
    if (!r) continue;
    // The first rectangle seeds the bounds and the later ones widen them. With no rectangle the
    // box stays empty, which also ends the placing loop in field_legend_view.
    if (!view.box) view.box = PaneRect{r->min_x, r->min_y, r->max_x, r->max_y};
    view.box->min_x = std::min(view.box->min_x, r->min_x);
    view.box->min_y = std::min(view.box->min_y, r->min_y);
    view.box->max_x = std::max(view.box->max_x, r->max_x);
    view.box->max_y = std::max(view.box->max_y, r->max_y);
  }
  return view;
}

// The comparisons are strict, so rectangles that just share an edge do not meet.
bool field_legend_meets(const PaneRect& a, const PaneRect& b) {
  return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
}

}  // namespace

FieldLegendView field_legend_view(const FieldLegendInput& in) {
  if (!in.legend_on) return {};
  // The first box's corner stands 12 right of `left` and 60 below `top`.
  constexpr float kInsetX = 12, kInsetY = 60, kGap = 6;
  float left = in.left, top = in.top;
  FieldLegendView view = field_legend_view_from(in, left, top);
  // Each move clears one cover for good (down below it or right past it),
  // so as many passes as covers place the boxes.
  for (std::size_t pass = 0; pass < in.covers.size() && view.box; ++pass) {
    const auto met = std::ranges::find_if(in.covers, [&](const PaneRect& c) { return field_legend_meets(*view.box, c); });
    if (met == in.covers.end()) break;
    const float height = view.box->height();
    // Goes below the cover if the whole stack fits there, else to its right at the current height.
    // With a cover ending at 200 and a stack 46 high, the bottom must be at least 252; top becomes
    // 200 + 6 - 60 = 146, which puts the first box at 206. The insets are taken off because the
    // layout adds them back.
    if (met->max_y + kGap + height <= in.bottom)
      top = met->max_y + kGap - kInsetY;
    else
      left = met->max_x + kGap - kInsetX;
    // The shapes hold absolute positions, so a move means building them again.
    view = field_legend_view_from(in, left, top);
  }
  return view;
}

// Finds how far down the legend may reach in a pane partly covered by bars; the result suits the
// bottom that field_legend_view compares with.
float legend_room_bottom(const PaneRect& pane, std::span<const PaneRect> bars) {
  float bottom = pane.max_y;
  for (const PaneRect& bar : bars)
    if (bar.min_x < pane.max_x && pane.min_x < bar.max_x && bar.max_y > pane.min_y && bar.min_y < bottom)
      bottom = std::max(bar.min_y, pane.min_y);
  return bottom;
}

}  // namespace gustline
