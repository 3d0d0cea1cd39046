#pragma once
// The one writer of the record for the place windows: the naming card's
// zone, and what the popovers and the markers list answered.

#include <cstddef>

#include "app/actions/action_host.hpp"
#include "app/ui/place_windows/place_windows_body.hpp"
#include "app/ui/place_windows/zone_name_card.hpp"

namespace gustline {

struct AppServices;
struct AppSettings;
struct AppUi;

// The name as typed kept on the waiting zone; Save (or Enter) appends the
// zone to the watch zones, Cancel drops it. Nothing without a waiting zone.
void apply_zone_name_card_outcome(AppUi& ui, AppSettings& settings, const ZoneNameCardOutcome& outcome);

// "▶ Watch" opens the link trimmed (before a removal of the same frame),
// "All markers…" the list, "✖ Remove" deletes the marker and closes.
void apply_marker_popover_outcome(AppUi& ui, AppSettings& settings, std::size_t index,
                                  const MarkerPopoverOutcome& outcome, bool still_open, ActionHost& host);

// What the place windows answered, after every window drew: the zone's
// popover, the marker's, then the list (its address search started, its
// icon pick asked of the dialog); an index that no longer fits is closed.
void apply_place_windows_outcome(AppUi& ui, AppSettings& settings, AppServices& services,
                                 const PlaceWindowsOutcome& outcome, ActionHost& host);

}  // namespace gustline
