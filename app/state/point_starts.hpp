#pragma once
// The point windows' fetch starts and their answers' intake: the forecast
// discussion of the active pane's office and the Forecast tool's forecast and
// observation of a clicked point, each answer taken once.

#include <chrono>

#include "app/state/app.hpp"

namespace gustline {

// The discussion of the office serving the active pane's radar; "no site
// selected" (and nothing started) without a known site.
void start_forecast_discussion_fetch(App& app);

// Opens the Forecast popover at the point and asks for what its 0.05° cell
// does not hold fresh (900 s): the forecast, the nearest observation and the
// nearest river gauge.
void start_point_forecast(App& app, double lon, double lat, std::chrono::steady_clock::time_point now);

// Takes the answers that have arrived: the discussion, the forecast (into its
// cell's cache; an error only into the popover), the observation, the
// gauge (whatever the look-up sent) and the observed sounding.
void take_point_window_answers(App& app, std::chrono::steady_clock::time_point now);

}  // namespace gustline
