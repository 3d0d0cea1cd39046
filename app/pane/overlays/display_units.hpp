#pragma once
// The units every distance, height and speed on the map is written in, one
// choice for the whole screen: the Units setting's speed unit names the
// system. Metres per second is metric (km, km aloft); knots nautical (nm,
// feet); miles per hour statute (mi, feet).

#include <string>
#include <string_view>

#include "app/settings/enums.hpp"

namespace gustline {

struct ScreenUnit {
  std::string_view text;
  double per_base = 1;  // units per km (distances), per m/s (speeds)
};

// What the storm products and the cells speak in.
inline constexpr double kKmPerNauticalMile = 1.852;
inline constexpr double kKnotsPerMetrePerSecond = 1.943844;

ScreenUnit screen_distance_unit(VelocityUnit units);
ScreenUnit screen_speed_unit(VelocityUnit units);
// Heights aloft (storm tops, bases, echo heights): thousands of feet, or km
// in metric; per_base is units per kft.
ScreenUnit screen_aloft_unit(VelocityUnit units);

// "23 km", "12 nm", "14 mi": whole units, one decimal under ten.
std::string screen_distance_text(double km, VelocityUnit units);
// A height above ground: "1.2 km" in metric, else whole feet ("4100 ft").
std::string screen_height_text(double km, VelocityUnit units);
// "12.5 kt", "6.4 m/s", "14.3 mph" from metres per second.
std::string screen_speed_text(double metres_per_second, VelocityUnit units);
// "21.0 kft", "6.4 km" from thousands of feet, with `decimals` places.
std::string screen_aloft_text(double kft, VelocityUnit units, int decimals = 1);

}  // namespace gustline
