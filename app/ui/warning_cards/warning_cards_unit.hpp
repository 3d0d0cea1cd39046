#pragma once
// The active warnings popover as a unit of the list (app/ui/units): the
// parts of the record it reads and writes, and its rows (the warnings an
// Interrogate click picked taken before it draws).

#include "app/ui/warning_cards/warning_cards_apply.hpp"
#include "app/ui/warning_cards/warning_cards_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct ActiveWarningsUnit {
  static constexpr UnitRowNames rows{"warnings at point", "active warnings", "active warnings outcome",
                                     DrawPlace::after_guides, ApplyPlace::after_guides};

  using Parts = UnitParts<ActiveWarningsState, PopoverState, AppUi, AppSettings>;

  static void intake(Parts& p) { take_warnings_at_point(p.ui); }
  static std::optional<ActiveWarningsOutcome> draw(Parts& p) {
    const auto view = active_warnings_view(p.ui, p.settings);
    if (!view) return std::nullopt;
    return draw_active_warnings_window(*view, p.state.open, p.popovers);
  }
  static void apply(Parts& p, const ActiveWarningsOutcome& outcome) {
    apply_active_warnings_outcome(p.ui, outcome);
  }
};

}  // namespace gustline
