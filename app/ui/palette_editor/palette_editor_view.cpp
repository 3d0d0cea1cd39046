/*
 * Adds and orders colour stops, samples a table into strip colours, and builds the editor's view
 * from its state. palette_editor_view reduces the moment to a valid row, then hands that row and
 * the working copy, if there is one, to palette_strip_colours, which sorts its own copy and so
 * leaves the caller's stop order alone.
 */
#include "app/ui/palette_editor/palette_editor_view.hpp"

#include <cmath>
#include <utility>

namespace gustline {

void add_palette_stop(ColorTable& table) {
  ColorStop stop;
  stop.value = table.stops.empty() ? 0.0f : table.stops.back().value + 5.0f;
  stop.color = {255, 255, 255, 255};
  table.stops.push_back(stop);
}

void sort_palette_stops(ColorTable& table) {
  // An insertion sort: stable, and well defined with values that compare to nothing.
  auto& s = table.stops;
  for (std::size_t i = 1; i < s.size(); ++i)
    for (std::size_t j = i; j > 0 && s[j].value < s[j - 1].value; --j) std::swap(s[j], s[j - 1]);
}

std::vector<std::optional<Rgba>> palette_strip_colours(const ColorTable& table, std::uint8_t moment,
                                                       std::size_t columns) {
  ColorTable sorted = table;
  sort_palette_stops(sorted);
  const auto& info = kPaletteMoments.at(moment < kPaletteMoments.size() ? moment : 0);
  std::vector<std::optional<Rgba>> out(columns);
  for (std::size_t i = 0; i < columns; ++i) {
    // Samples the left edge of the column, so the range's high end itself is left out: over 0 to
    // 80 with 4 columns the values are 0, 20, 40 and 60.
    const float v = info.low + float(double(i) / double(columns)) * (info.high - info.low);
    out[i] = color_table_lookup(sorted.stops, v);
  }
  return out;
}

float finite_stop_value(float typed, float previous) {
  return std::isfinite(typed) ? typed : previous;
}

PaletteEditorView palette_editor_view(const PaletteEditorState& state, std::size_t strip_columns) {
  PaletteEditorView view;
  view.moment = state.moment % kPaletteMoments.size();
  view.moment_key = kPaletteMoments[view.moment].label;
  view.has_table = state.table.has_value();
  if (state.table) view.strip = palette_strip_colours(*state.table, std::uint8_t(view.moment), strip_columns);
  return view;
}

}  // namespace gustline
