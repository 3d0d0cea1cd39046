#pragma once
// The radar site dialog as a unit of the list (app/ui/units): the parts of
// the record it reads and writes, and its rows.

#include "app/ui/site_dialog/site_dialog_apply.hpp"
#include "app/ui/site_dialog/site_dialog_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct SiteDialogUnit {
  static constexpr UnitRowNames rows{
      {}, "site dialog", "site dialog outcome", DrawPlace::after_guides, ApplyPlace::after_guides};

  using Parts = UnitParts<std::optional<SiteDialogState>, AppUi, AppMapState, AppSettings>;

  static std::optional<SiteDialogOutcome> draw(Parts& p) {
    if (!p.state) return std::nullopt;
    return draw_site_dialog(p.state, site_dialog_rows_of(p.ui, p.map, p.settings));
  }
  static void apply(Parts& p, const SiteDialogOutcome& outcome, const UnitFrame& frame) {
    apply_site_dialog_outcome(p.ui, p.map, p.settings, outcome, frame.now);
  }
};

}  // namespace gustline
