#pragma once
// The Palettes page: one colour-table choice per radar moment — its
// default, a built-in alternative, a file of the colour-table folder or a
// palette kept in the settings — with "Browse…" for any file and the load
// error of a table that failed under its row. The folder is listed by the
// frame (once per opening, again after "⟳ Rescan folder"); the page draws
// the list it was given and writes `palettes` at the click.

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/palettes.hpp"
#include "app/settings/settings.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"

namespace gustline {

// What the frame hands the page: the colour-table folder (none without a
// data folder) and each moment's last load error.
struct PalettesPageInput {
  std::optional<std::filesystem::path> folder;
  std::array<std::optional<std::string>, kMomentCount> errors;
};

// A folder entry counts when the text after its last "." is "pal" or
// "pal3" in any letter case (".pal" alone has no extension) and the name is
// valid UTF-8.
bool palette_folder_name_taken(std::string_view name);
// The entries of `folder` so taken, whole names in byte order (capitals
// first); entries are not tested for being files. Empty when the folder
// cannot be listed.
std::vector<std::string> list_palette_folder(const std::filesystem::path& folder);
// The frame's step: lists the folder into `palette_files` while
// `palettes_scanned` is clear, then sets it (a folder that cannot be listed
// leaves the list empty until the flag is cleared again). The listing runs
// through `runner` (at once without a runtime); the list shown stays until
// its answer is taken by a later step.
void palette_folder_step(SettingsWindowState& state, const std::optional<std::filesystem::path>& folder,
                         const OffFrameRunner& runner = {});

// The closed face of a moment's list: the built-in's name, the value's file
// name, or "Default" (no entry, or a value without a usable file name).
std::string palette_shown_name(const PaletteMap& palettes, std::string_view moment);

// One entry of a moment's list and what a click on it stores.
struct PaletteChoice {
  enum class Store : std::uint8_t { Remove, Value, Nothing };
  std::string label;
  bool selected = false;
  Store store = Store::Nothing;
  std::string value;  // for Store::Value
  bool operator==(const PaletteChoice&) const = default;
};
// "Default", the moment's built-ins, the folder's files (a click stores the
// folder joined with the name; selected by file name), the settings' files
// (selected and stored by their whole name), in that order.
std::vector<PaletteChoice> palette_choices(std::string_view moment, const PaletteMap& palettes,
                                           std::span<const std::string> palette_files,
                                           const std::optional<std::filesystem::path>& folder,
                                           std::span<const std::string> web_names);
void apply_palette_choice(PaletteMap& palettes, std::string_view moment, const PaletteChoice& choice);

// "Color tables (GRLevelX .pal)" and "⟳ Rescan folder", which clears the flag.
void show_palette_folder_header(bool& palettes_scanned);
// The grid's rows, one per moment: caption, list, "Browse…" (the moment's
// code into `browse`), and the load error in orange under a failed one.
void show_palette_picker_rows(PaletteMap& palettes, std::span<const std::string> palette_files,
                              const std::optional<std::filesystem::path>& folder,
                              std::span<const std::string> web_names,
                              const std::array<std::optional<std::string>, kMomentCount>& errors,
                              std::optional<std::string>& browse);
void show_palettes_page(SettingsWindowState& state, Settings& s, const PalettesPageInput& in,
                        SettingsWindowOutcome& out);

}  // namespace gustline
