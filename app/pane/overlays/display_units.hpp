#pragma once
// The units every distance, height and speed on the map is written in, one
// choice for the whole screen: the Units setting's speed unit names the
// system. Metres per second is metric (km, km aloft); knots nautical (nm,
// feet); miles per hour statute (mi, feet).

#include <optional>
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

// A speed in whole units for a card ("61 kt", "31 m/s", "70 mph").
std::string screen_speed_whole_text(double metres_per_second, VelocityUnit units);
// Hail size from inches: "1.75 in" in the nautical and statute systems,
// whole millimetres in metric ("44 mm").
std::string screen_hail_text(double inches, VelocityUnit units);
// "21°C", "70°F" from degrees Celsius, with `decimals` places.
std::string screen_temperature_text(double celsius, TempUnit units, int decimals = 0);
// A speed as a feed issues it ("70 MPH", "60 KT", "25 m/s", "90 km/h"), in
// metres per second; none when the text names no number with a known unit.
std::optional<double> issued_speed_metres_per_second(std::string_view text);
// A feed's speed text in the screen's unit ("61 kt" for "70 MPH"); with
// `beside_issued` the feed's own text follows in brackets when it reads
// otherwise ("31 m/s (70 MPH)"). A text naming no speed comes back as it
// stands: there is nothing to convert.
std::string screen_issued_speed_text(std::string_view issued, VelocityUnit units, bool beside_issued);

}  // namespace gustline
