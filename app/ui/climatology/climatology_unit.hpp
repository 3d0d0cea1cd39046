#pragma once
// The climatology window as a unit of the list (app/ui/units): the parts of
// the record it reads and writes, and its rows (its tracks taken before it
// draws).

#include "app/ui/climatology/climatology_apply.hpp"
#include "app/ui/climatology/climatology_body.hpp"
#include "app/ui/climatology/climatology_state.hpp"
#include "app/ui/climatology/climatology_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct ClimatologyUnit {
  static constexpr UnitRowNames rows{"climatology intake", "climatology", "climatology outcome",
                                     DrawPlace::after_storm_cells, ApplyPlace::after_point_windows};

  using Parts = UnitParts<ClimatologyState, DrawerState, AppUi, AppServices>;

  static void intake(Parts& p) { climatology_intake(p.ui); }
  static std::optional<ClimatologyOutcome> draw(Parts& p) {
    if (!p.state.open) return std::nullopt;
    return show_climatology_window(p.drawer, p.state, climatology_view(p.state));
  }
  static void apply(Parts& p, const ClimatologyOutcome& outcome) {
    apply_climatology_outcome(p.services, outcome);
  }
};

}  // namespace gustline
