#pragma once
// The one writer of the record for the follow badge and the chase card: the
// badge's click stops the follow, an expired hint goes, and the chase
// position due is spoken and remembered.

#include "app/ui/storm_follow/storm_follow_body.hpp"

namespace gustline {

struct App;

void apply_storm_follow_outcome(App& app, const StormFollowOutcome& outcome);

}  // namespace gustline
