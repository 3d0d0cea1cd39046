#pragma once
// The colour-table editor as a unit of the list (app/ui/units): the parts of
// the record it reads and writes, and its rows (its working copy loaded, or
// a picked file read, before it draws).

#include "app/platform/folders.hpp"
#include "app/ui/palette_editor/palette_editor_apply.hpp"
#include "app/ui/palette_editor/palette_editor_body.hpp"
#include "app/ui/palette_editor/palette_editor_state.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct PaletteEditorUnit {
  static constexpr UnitRowNames rows{"palette editor intake", "palette editor", "palette editor outcome",
                                     DrawPlace::after_offline_pack, ApplyPlace::after_point_windows};

  using Parts = UnitParts<PaletteEditorState, DrawerState, AppUi, AppMapState, AppSettings, AppServices>;

  static void intake(Parts& p) { palette_editor_intake(p.ui, p.map); }
  static std::optional<PaletteEditorOutcome> draw(Parts& p) {
    return show_palette_editor_window(p.drawer, p.state);
  }
  // Saved tables go to the user's colour-table folder.
  static void apply(Parts& p, const PaletteEditorOutcome& outcome) {
    apply_palette_editor_outcome(p.ui, p.map, p.settings, p.services, outcome, colortables_dir());
  }
};

}  // namespace gustline
