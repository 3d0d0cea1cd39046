#pragma once
// The start routines of the point tools: a Sounding, Forecast or Climatology
// click records its point, opens the tool's window, decides from the caches
// what must be fetched and starts those fetches on the runtime. Each click
// replaces the last query of its tool: only the newest request's answer is
// taken (take_point_query_answers, every frame).

#include <chrono>

#include "app/state/app.hpp"
#include "base/clock.hpp"

namespace gustline {

void start_sounding_at(App& app, double lon, double lat, base::SysTime now);
void start_point_forecast(App& app, double lon, double lat, std::chrono::steady_clock::time_point now);
void start_climatology_at(App& app, double lon, double lat, base::SysTime now);

// Takes the one answer of each request in flight: the observed sounding (or
// its error), the observation and the forecast into their caches stamped
// `now`, the forecast into the slot.
void take_point_query_answers(App& app, std::chrono::steady_clock::time_point now);

}  // namespace gustline
