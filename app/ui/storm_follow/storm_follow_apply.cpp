/*
 * Writes back what the storm follow's drawing reported; each field of the outcome acts on its own,
 * so one frame can drop the hint, stop the follow and speak.
 */
#include "app/ui/storm_follow/storm_follow_apply.hpp"

#include "app/state/app_feeds.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/storm_follow/storm_follow_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

void apply_storm_follow_outcome(AppUi& app, AppFeeds& feeds, const AppSettings& settings,
                                const StormFollowOutcome& outcome) {
  StormFollowState& follow = app.ui->storm_follow;
  if (outcome.drop_hint) follow.transient_hint.reset();
  if (outcome.stop_following) feeds.feeds.cells.tracked.reset();
  // Stored whether or not a speak output is set, so the spacing between sentences runs either way.
  if (outcome.spoken) follow.chase_spoken_at = outcome.spoken;
  if (outcome.sentence && feeds.feeds.outputs.speak)
    feeds.feeds.outputs.speak(settings.settings, *outcome.sentence);
}

}  // namespace gustline
