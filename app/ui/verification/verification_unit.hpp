#pragma once
// The verification window as a unit of the list (app/ui/units): the parts
// of the record it reads and writes, and its rows (its reply taken each
// frame before it draws).

#include "app/ui/verification/verification_apply.hpp"
#include "app/ui/verification/verification_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct VerificationUnit {
  static constexpr UnitRowNames rows{"verification reply", "verification", "verification outcome",
                                     DrawPlace::after_guides, ApplyPlace::after_guides};

  using Parts = UnitParts<VerificationState, DrawerState, AppUi, AppMapState, AppSettings, AppServices>;

  static void intake(Parts& p) { take_verification_reply(p.ui); }
  static std::optional<VerificationOutcome> draw(Parts& p) {
    if (!p.state.open) return std::nullopt;
    return draw_verification_window(verification_view(p.ui, p.map, p.settings), p.state, p.drawer);
  }
  static void apply(Parts& p, const VerificationOutcome& outcome) {
    apply_verification_outcome(p.ui, p.map, p.services, outcome);
  }
};

}  // namespace gustline
