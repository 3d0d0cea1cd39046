/*
 * Turns distances, heights, speeds, hail sizes and temperatures into short on-screen texts in the
 * chosen units. The distance, speed and aloft formatters take a label and a factor from a unit
 * picker, multiply and print; height, hail and temperature choose inline because their formats
 * differ by system. Speeds issued as text go the other way first: number and unit are parsed to
 * metres per second, then printed by the whole-number speed formatter.
 */
#include "app/pane/overlays/display_units.hpp"

#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/core.h>

namespace gustline {

ScreenUnit screen_distance_unit(VelocityUnit units) {
  switch (units) {
    case VelocityUnit::MetersPerSecond:
      return {"km", 1.0};
    case VelocityUnit::Mph:
      return {"mi", 1.0 / 1.609344};
    // Knots leaves the switch for the nautical return below, which also catches a value outside
    // the enum.
    case VelocityUnit::Knots:
      break;
  }
  return {"nm", 1.0 / kKmPerNauticalMile};
}

ScreenUnit screen_speed_unit(VelocityUnit units) {
  switch (units) {
    case VelocityUnit::MetersPerSecond:
      return {"m/s", 1.0};
    case VelocityUnit::Mph:
      return {"mph", 2.236936};
    case VelocityUnit::Knots:
      break;
  }
  return {"kt", kKnotsPerMetrePerSecond};
}

ScreenUnit screen_aloft_unit(VelocityUnit units) {
  // Knots and miles per hour share thousands of feet; metric turns 21 kft into 21 * 0.3048 = 6.4
  // km.
  if (units == VelocityUnit::MetersPerSecond) return {"km", 0.3048};
  return {"kft", 1.0};
}

std::string screen_distance_text(double km, VelocityUnit units) {
  const ScreenUnit u = screen_distance_unit(units);
  const double v = km * u.per_base;
  // The cut-off is tested after conversion: 15 km prints as "8.1 nm", but as "15 km" in metric.
  return std::fabs(v) < 10 ? fmt::format("{:.1f} {}", v, u.text) : fmt::format("{:.0f} {}", v, u.text);
}

std::string screen_height_text(double km, VelocityUnit units) {
  if (units == VelocityUnit::MetersPerSecond) return fmt::format("{:.1f} km", km);
  return fmt::format("{:.0f} ft", km * 3280.84);
}

std::string screen_speed_text(double metres_per_second, VelocityUnit units) {
  const ScreenUnit u = screen_speed_unit(units);
  return fmt::format("{:.1f} {}", metres_per_second * u.per_base, u.text);
}

std::string screen_aloft_text(double kft, VelocityUnit units, int decimals) {
  const ScreenUnit u = screen_aloft_unit(units);
  return fmt::format("{:.{}f} {}", kft * u.per_base, decimals, u.text);
}

std::string screen_speed_whole_text(double metres_per_second, VelocityUnit units) {
  const ScreenUnit u = screen_speed_unit(units);
  return fmt::format("{:.0f} {}", metres_per_second * u.per_base, u.text);
}

std::string screen_hail_text(double inches, VelocityUnit units) {
  if (units == VelocityUnit::MetersPerSecond) return fmt::format("{:.0f} mm", inches * 25.4);
  return fmt::format("{:.2f} in", inches);
}

std::string screen_temperature_text(double celsius, TempUnit units, int decimals) {
  if (units == TempUnit::Celsius) return fmt::format("{:.{}f}°C", celsius, decimals);
  return fmt::format("{:.{}f}°F", celsius * 9 / 5 + 32, decimals);
}

namespace {

// Drops spaces and case so that "60 KT" and "60 kt" compare equal. The cast is needed because
// std::tolower is undefined for a negative char.
std::string display_units_lower(std::string_view s) {
  std::string out;
  for (const char c : s)
    if (c != ' ') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

}  // namespace

std::optional<double> issued_speed_metres_per_second(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == text.size()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (ec != std::errc{}) return std::nullopt;
  // All that follows the number must be the unit: "70 MPH" leaves "mph" and gives 70 / 2.236936 =
  // 31.3, while "70 mph gusts" gives none.
  const std::string unit = display_units_lower(text.substr(static_cast<std::size_t>(end - text.data())));
  if (unit == "mph") return v / 2.236936;
  if (unit == "kt" || unit == "kts" || unit == "knots") return v / kKnotsPerMetrePerSecond;
  if (unit == "m/s" || unit == "mps") return v;
  if (unit == "km/h" || unit == "kph") return v / 3.6;
  return std::nullopt;
}

std::string screen_issued_speed_text(std::string_view issued, VelocityUnit units, bool beside_issued) {
  const auto mps = issued_speed_metres_per_second(issued);
  if (!mps) return std::string(issued);
  std::string shown = screen_speed_whole_text(*mps, units);
  // Compared without spaces and case, "60 KT" shown in knots gets no bracketed repeat.
  if (beside_issued && display_units_lower(shown) != display_units_lower(issued))
    shown += fmt::format(" ({})", issued);
  return shown;
}

}  // namespace gustline
