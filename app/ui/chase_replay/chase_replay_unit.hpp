#pragma once
// The Chase Replay as a unit of the list (app/ui/units): the parts of the
// record it reads and writes, and its rows. While the replay plays it asks
// the frame for the next frame soon.

#include "app/ui/chase_replay/chase_replay_apply.hpp"
#include "app/ui/chase_replay/chase_replay_body.hpp"
#include "app/ui/chase_replay/chase_replay_state.hpp"
#include "app/ui/chase_replay/chase_replay_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct ChaseReplayUnit {
  static constexpr UnitRowNames rows{
      {}, "chase replay", "chase replay outcome", DrawPlace::after_guides, ApplyPlace::after_point_windows};

  using Parts = UnitParts<ChaseReplayState, AppMapState, AppServices>;

  static std::optional<ChaseReplayOutcome> draw(Parts& p) {
    if (!p.state.open) return std::nullopt;
    return draw_chase_replay_window(chase_replay_view(p.state, p.map), p.state.open);
  }
  static void apply(Parts& p, const ChaseReplayOutcome& outcome, const UnitFrame& frame) {
    if (apply_chase_replay_outcome(p.state, p.map, p.services, outcome, frame.ui_time))
      frame.asks->next_frame_soon = true;
  }
};

}  // namespace gustline
