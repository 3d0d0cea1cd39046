#pragma once
// The "Color-Table Editor": one moment's colour table as a working copy over
// a preview ramp, its stops in a grid, and the buttons that add, sort, save,
// import, export and revert. The body edits the working copy (the window's
// own state); saving, files and the settings go through its outcome. It is
// a side-drawer page, 460 points wide.

#include <optional>

#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/palette_editor/palette_editor_state.hpp"
#include "app/ui/palette_editor/palette_editor_view.hpp"

namespace gustline {

struct PaletteEditorOutcome {
  bool save = false;
  bool import = false;
  bool export_file = false;
};
// Edits `state` (its moment, working copy) and returns the commands given.
PaletteEditorOutcome palette_editor_body(PaletteEditorState& state);
// The page while `state` is open; no outcome while another page is on top.
std::optional<PaletteEditorOutcome> show_palette_editor_window(DrawerState& drawer, PaletteEditorState& state);

}  // namespace gustline
