#pragma once
// The Storm Digest as a unit of the list (app/ui/units): the parts of the
// record it reads and writes, and its rows (its rewrite's answer taken
// before it draws). A new digest is written from the whole record's
// warnings, reports and view, so its apply takes the record.

#include "app/ui/storm_digest/storm_digest_apply.hpp"
#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "app/ui/storm_digest/storm_digest_state.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct StormDigestUnit {
  static constexpr UnitRowNames rows{"storm digest reply", "storm digest", "storm digest outcome",
                                     DrawPlace::after_offline_pack, ApplyPlace::after_storm_cells};

  using Parts = UnitParts<StormDigestState, DrawerState, App>;

  static void intake(Parts& p) { take_storm_digest_reply(p.state); }
  static std::optional<StormDigestOutcome> draw(Parts& p) {
    return draw_storm_digest_window(p.state, p.drawer);
  }
  static void apply(Parts& p, const StormDigestOutcome& outcome) {
    apply_storm_digest_outcome(p.record, outcome);
  }
};

}  // namespace gustline
