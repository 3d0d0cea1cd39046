#pragma once
// The "Sensors" drawer page, open while the Sensors overlay is on: the
// nearest station's observations of the active radar's site. The page's
// close comes back as its outcome; `apply_sensors_outcome` turns the overlay
// off at the unit's Apply row.

#include <optional>

#include "app/ui/sensors/sensors_body.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppSettings;
struct AppUi;

// The page's view from the record: the slot's answer only while it is for
// the active pane's site, times in that site's zone.
SensorsView sensors_view_of(const AppUi& ui, const AppMapState& map, const AppSettings& settings,
                            const AppFeeds& feeds);

// Nothing while the overlay is off.
std::optional<SensorsOutcome> sensors_window_phase(AppUi& ui, const AppMapState& map,
                                                   const AppSettings& settings, const AppFeeds& feeds);

}  // namespace gustline
