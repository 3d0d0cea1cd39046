#pragma once
// Frame steps between the fetch starts and the map area: the HRRR future
// radar past the newest frame, the summary of the notifications held during
// quiet hours, the warning tour, the motion governor and the OBS hint.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pane/alerts_in_view.hpp"
#include "app/settings/settings.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/motion_flags.hpp"

namespace gustline {

struct AppAlerts;
struct AppFeeds;
struct AppMapState;
struct AppSettings;
struct AppUi;

// While the active pane stands past its newest frame the HRRR future radar
// is shown on it with the forecast hour of that position; back on its
// frames, the overlay goes again if this step put (or found) it there.
void future_radar_step(AppMapState& map, AppFeeds& feeds);

// (title, body) of the summary of `held` notifications (none when empty).
std::optional<std::pair<std::string, std::string>> held_alert_summary(const std::vector<TextPair>& held);
// On the first frame after quiet hours end (the local hour given), sends
// one summary of what was held and empties the held list.
void held_alert_summary_step(AppSettings& settings, AppFeeds& feeds, AppAlerts& alerts, int local_hour);

// The tour's stops: the warnings' stops of app/pane/alerts_in_view, tornado
// warnings first (each group in list order).
std::vector<TourStop> warning_tour_stops(const AppAlerts& alerts);
// Every 12 s while the tour runs, the active pane moves to the next stop
// (zoom at least 8.5). True when it moved.
bool warning_tour_step(AppUi& app, AppMapState& map, AppAlerts& alerts, Instant now);

// Copies `reduce_motion`; after 30 consecutive frames slower than 1/30 s it
// trips for the rest of the run. True on the frame it trips.
bool motion_governor_step(MotionGovernor& governor, bool reduce_motion, float frame_seconds);

}  // namespace gustline
