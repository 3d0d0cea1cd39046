#pragma once
// Where the real KLOT volume has an echo on a window's screen: the strongest
// gate of its lowest sweep within a range band whose point stands inside a
// screen box and samples as a value, for cases that rest the pointer on
// weather.

#include <array>
#include <optional>
#include <string>

#include "app/pane/camera.hpp"

namespace window_test {

// The pane as a deep link to (lon, lat, zoom) at KLOT leaves it.
gustline::Pane klot_view(double lon, double lat, double zoom);

// `box` is x0, y0, x1, y1 in the window's points; none when no echo lies there.
std::optional<gustline::ScreenPoint> klot_strongest_echo(const std::string& volume_bytes,
                                                         const gustline::Pane& view,
                                                         const gustline::PaneRect& rect, float near_km,
                                                         float far_km, const std::array<float, 4>& box);

}  // namespace window_test
