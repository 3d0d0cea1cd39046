#pragma once
// What the point tools decide before they fetch: the upper-air station
// nearest a Sounding click and the launch its sounding is asked for, the
// 0.05° cell a Forecast click's answers are cached under, and whether a
// cached answer is still fresh.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/tasks/sounding_tasks.hpp"

namespace gustline {

struct NearestUpperAir {
  std::size_t index = 0;  // into upper_air_stations()
  double km = 0;
};

// The station of the smallest squared degree distance, longitudes scaled by
// max(|cos lat|, 0.01); the earlier row on a tie. None beyond 800 km.
std::optional<NearestUpperAir> nearest_upper_air_station(double lat, double lon);

// The launch at or before the active volume's time (its name's date at
// characters 5-12 and time at 14-19), or before `now` when the name does
// not give one.
base::SysTime sounding_launch_time(std::string_view volume_name, base::SysTime now);

// "72357 (Norman, OK) 20 May 12Z"
std::string observed_sounding_label(const UpperAirStation& station, base::SysTime launch);

// (lat × 20, lon × 20), each rounded half away from zero and held to the
// 32-bit range; a value that is not a number gives 0.
std::pair<std::int32_t, std::int32_t> forecast_cell_key(double lat, double lon);

// Fresh below 900 s since it arrived, and when the clock went backwards.
bool point_answer_fresh(std::chrono::steady_clock::time_point arrived, std::chrono::steady_clock::time_point now);

}  // namespace gustline
