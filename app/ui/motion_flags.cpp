/*
 * Reads the motion governor kept in the current UI context; without a context, animations count as
 * not reduced.
 */
#include "app/ui/motion_flags.hpp"

#include "app/ui/ui_context.hpp"

namespace gustline {

MotionGovernor* motion_governor() {
  UiContextState* state = ui_context_state();
  return state ? &state->motion : nullptr;
}

bool animations_reduced() {
  const MotionGovernor* g = motion_governor();
  return g && (g->reduce_motion_flag || g->motion_reduced);
}

}  // namespace gustline
