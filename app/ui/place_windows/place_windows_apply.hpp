#pragma once
// The one writer of the record for the place windows' naming card.

#include "app/ui/place_windows/zone_name_card.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;

// The name as typed kept on the waiting zone; Save (or Enter) appends the
// zone to the watch zones, Cancel drops it. Nothing without a waiting zone.
void apply_zone_name_card_outcome(AppMapState& map, AppSettings& settings,
                                  const ZoneNameCardOutcome& outcome);

}  // namespace gustline
