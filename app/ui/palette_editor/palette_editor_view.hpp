#pragma once
// What the "Color-Table Editor" shows and the edits its buttons make on the
// working copy: the moments it edits with their preview ranges, the picker's
// row, the preview strip as the map will draw it, and the stop edits.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/render/colormap.hpp"
#include "app/ui/palette_editor/palette_editor_state.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

inline constexpr const char* kPaletteEditorTitle = "Color-Table Editor";
inline constexpr float kPaletteEditorWidth = 460;

// The moments the editor picks among: a row's label is the picker's text, the
// `palettes` key and the file stem; its display range is the preview's.
inline constexpr const auto& kPaletteMoments = dezova::kMoments;

// A stop 5 above the last one (0 on an empty table), opaque white.
void add_palette_stop(ColorTable& table);
// Ascending by value, equal values (and values that are not numbers) keeping
// their order.
void sort_palette_stops(ColorTable& table);
// The strip's colour of each of `columns` columns over the moment's preview
// range, looked up in a sorted copy so it shows what the map will draw.
std::vector<std::optional<Rgba>> palette_strip_colours(const ColorTable& table, std::uint8_t moment,
                                                       std::size_t columns);
// A typed or dragged value: only a finite one replaces the stop's value.
float finite_stop_value(float typed, float previous);

struct PaletteEditorView {
  std::size_t moment = 0;  // the picker's row, whatever number the state holds
  std::string_view moment_key;
  bool has_table = false;  // the grid and the buttons show only over a working copy
  std::vector<std::optional<Rgba>> strip;
};
// The page of `state` with a strip of `strip_columns` columns.
PaletteEditorView palette_editor_view(const PaletteEditorState& state, std::size_t strip_columns);

}  // namespace gustline
