#pragma once
// The header rows of two tool windows: the wind profile's (its caption, the
// number of levels and the switch between the hodograph and the
// time-height chart) and the point forecast popover's (the point, and the
// forecast's source once it has loaded). Each draws in one row of the
// current window.

#include <cstdint>
#include <optional>
#include <string>

#include "app/ui/point_windows/point_windows_state.hpp"

namespace gustline {

// The wind profile's two presentations, as the header's switch stores them.
inline constexpr std::uint8_t kWindProfileHodograph = 0;
inline constexpr std::uint8_t kWindProfileTimeHeight = 1;

// The caption (or "—"), "{} levels", and the two selectable labels bound
// to `presentation`; a click on one selects it.
void show_wind_profile_header(const std::optional<std::string>& caption, std::size_t levels,
                              std::uint8_t& presentation);

// The point's text "lat, lon" with three decimals each.
std::string point_forecast_point_text(double lon, double lat);
// "lat, lon", then "· <source>" only for a loaded forecast that names one.
void show_point_forecast_header(double lon, double lat, const PointForecastState* forecast);

}  // namespace gustline
