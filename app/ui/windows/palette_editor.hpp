#pragma once
// The "Color-Table Editor": one moment's colour table as a working copy over
// a preview ramp, its stops in a grid, and the buttons that add, sort, save,
// import, export and revert. The body edits the working copy (the window's
// own state); saving, files and the settings go through its outcome. It is
// a side-drawer page, 460 points wide.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/colormap.hpp"
#include "app/settings/settings.hpp"
#include "app/state/app_map.hpp"
#include "app/ui/drawer/drawer_state.hpp"
#include "base/result.hpp"

namespace gustline {

inline constexpr const char* kPaletteEditorTitle = "Color-Table Editor";
inline constexpr float kPaletteEditorWidth = 460;

struct PaletteMomentInfo {
  std::string_view key;  // the picker's text, the `palettes` key and the file stem
  float preview_low, preview_high;
};
inline constexpr std::array<PaletteMomentInfo, 7> kPaletteMoments = {{
    {"REF", -32, 95},
    {"VEL", -127, 127},
    {"SW", 0, 63},
    {"ZDR", -7.9f, 7.9f},
    {"PHI", 0, 360},
    {"KDP", -2, 8},
    {"CC", 0, 1.05f},
}};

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

// "💾 Save & apply": the table as "<KEY>.pal" in the colour-table folder and
// `palettes` pointing at it, or, without a folder, in `web_files` under that
// name. A table without stops is refused (the reader would refuse it and the
// moment fall back to its default); a failed write changes no setting.
base::Status save_palette_table(Settings& settings, std::uint8_t moment, const ColorTable& table,
                                const std::optional<std::filesystem::path>& folder);

struct PaletteEditorOutcome {
  bool save = false;
  bool import = false;
  bool export_file = false;
};
// Edits `state` (its moment, working copy) and returns the commands given.
PaletteEditorOutcome palette_editor_body(PaletteEditorState& state);
// The page; no outcome while another page is on top.
std::optional<PaletteEditorOutcome> show_palette_editor_window(DrawerState& drawer, bool& open,
                                                               PaletteEditorState& state);

}  // namespace gustline
