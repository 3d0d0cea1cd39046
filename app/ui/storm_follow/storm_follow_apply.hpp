#pragma once
// The one writer of the record for the follow badge and the chase card: the
// badge's click stops the follow, an expired hint goes, and the chase
// position due is spoken and remembered.

#include "app/ui/storm_follow/storm_follow_body.hpp"

namespace gustline {

struct AppFeeds;
struct AppSettings;
struct AppUi;

void apply_storm_follow_outcome(AppUi& app, AppFeeds& feeds, const AppSettings& settings,
                                const StormFollowOutcome& outcome);

}  // namespace gustline
