#include "app/ui/storm_follow/storm_follow_apply.hpp"

#include "app/state/app.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

void apply_storm_follow_outcome(App& app, const StormFollowOutcome& outcome) {
  StormFollowState& follow = app.ui->storm_follow;
  if (outcome.drop_hint) follow.transient_hint.reset();
  if (outcome.stop_following) app.feeds.cells.tracked.reset();
  if (outcome.spoken) follow.chase_spoken_at = outcome.spoken;
  if (outcome.sentence && app.feeds.outputs.speak) app.feeds.outputs.speak(app.settings, *outcome.sentence);
}

}  // namespace gustline
