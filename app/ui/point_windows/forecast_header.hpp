#pragma once
// The header row of the point forecast popover: the point, and the
// forecast's source once it has loaded, in one row of the current window.

#include <string>

#include "app/ui/point_windows/point_windows_state.hpp"

namespace gustline {

// The point's text "lat, lon" with three decimals each.
std::string point_forecast_point_text(double lon, double lat);
// "lat, lon", then "· <source>" only for a loaded forecast that names one.
void show_point_forecast_header(double lon, double lat, const PointForecastState* forecast);

}  // namespace gustline
