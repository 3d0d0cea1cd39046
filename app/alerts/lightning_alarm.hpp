#pragma once
// The lightning alarm for saved places: a place with a lightning grid value of
// at least 0.05 within 15 km is notified, at most once every ten minutes per
// place, and one sound goes with every grid that raised an alarm.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/alerts/rules.hpp"

namespace gustline {

using AlarmInstant = std::chrono::steady_clock::time_point;

// Last alarm per place; bounded like the rule cooldowns (past the limit the
// oldest alarm makes room: its ten minutes are long over).
struct LightningCooldowns {
  std::map<std::string, AlarmInstant, std::less<>> last;
  std::size_t limit = 4096;
};

inline constexpr double kLightningRadiusKm = 15.0;
inline constexpr float kLightningThreshold = 0.05f;

// The largest value within 15 km of (lon, lat), by a window of cells around
// the place; none when no finite value lies that near.
std::optional<float> largest_lightning_near(const CellGrid& grid, double lon, double lat);

struct LightningAlarmContext {
  const Settings& settings;
  RuleState& state;  // the recent-alerts list
  LightningCooldowns& cooldowns;
  AlarmInstant now;
  base::SysTime wall_now;
  int local_hour = 0;
  Notify notify;
  PlaySound play_sound;
  std::optional<std::array<double, 2>> gps;
};

void run_lightning_alarm(LightningAlarmContext& ctx, const CellGrid& grid);

}  // namespace gustline
