#pragma once
// The one writer of the record for the "Color-Table Editor": the working
// copy loaded for a new moment and a picked file taken in before the page
// draws, and what its buttons asked for after.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/settings/settings.hpp"
#include "app/state/app_parts.hpp"
#include "app/ui/palette_editor/palette_editor_body.hpp"
#include "base/result.hpp"

namespace gustline {

// "💾 Save & apply": the table as "<KEY>.pal" in the colour-table folder,
// written off the frame by the record's file writer, and `palettes` pointing
// at it once the answer is taken (`take_palette_saves`); without a folder, in
// `web_files` under that name at once. A table without stops is refused (the
// reader would refuse it and the moment fall back to its default); a failed
// write changes no setting.
base::Status save_palette_table(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                std::uint8_t moment, const ColorTable& table,
                                const std::optional<std::filesystem::path>& folder);

// Each frame: the saves written since, installed at the next settings check
// (also when the entry named this file already); a failed one is an error
// toast.
void take_palette_saves(AppUi& app, AppMapState& map, AppSettings& settings);

// While the editor is open: the working copy loaded for a new moment, a
// picked palette file parsed into it (a text that does not parse leaves it,
// with a warning).
void palette_editor_intake(AppUi& app, AppMapState& map);

// A save into `folder` (or the settings' own files without one) installs the
// table at the next settings check, a refused save is an error toast; import
// and export go through the file dialogs.
void apply_palette_editor_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                  const PaletteEditorOutcome& outcome,
                                  const std::optional<std::filesystem::path>& folder);

}  // namespace gustline
