#pragma once
// The alerts the pane raises from the active pane's radar data whether or not
// the user made a rule: a debris signature, a couplet, rotation near a saved
// place, rain about to reach one; and the pass of the user's rules over the
// signatures, once per volume.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/alerts/cell_tracking.hpp"
#include "app/alerts/rules.hpp"
#include "app/pane/overlays/detections.hpp"
#include "app/pane/sweep_sampling.hpp"

namespace gustline {

// Where the storms go: the bearing they move toward and their speed.
struct CellMotion {
  double direction_deg = 0;
  double speed_kt = 0;
};

// The mean motion vector of the cells with a finite direction and speed; none
// without such a cell.
std::optional<CellMotion> mean_storm_motion(const std::vector<StormCell>& cells);

struct RainArrival {
  std::string place;
  float minutes = 0;
  bool operator==(const RainArrival&) const = default;
};

// What the built-in alerts keep between volumes.
struct RadarAlertState {
  bool tds_alerted = false;
  bool rotation_alerted = false;
  std::map<std::string, base::SysTime> rotation_place_last;
  std::map<std::string, std::uint8_t> rain_hits, rain_misses;
  std::map<std::string, base::SysTime> rain_last;
  std::vector<RainArrival> rain_arrivals;
  std::optional<DetectionKey> rain_slot;
  // The volume the rules pass last ran on.
  std::optional<DetectionKey> rule_slot;
};

// Where the alerts go: the rule engine's context (settings, recent alerts,
// clock, notifications, sounds) and the terminal bell.
struct RadarAlertContext {
  RuleContext& rules;
  RadarAlertState& state;
  std::function<void()> bell;
};

// After a new debris list: one alert on the first volume with signatures
// after one without.
void check_tds_alert(RadarAlertContext& ctx, const std::vector<dezova::TdsCluster>& found);

// After a new couplet list (strongest first): the latched couplet alert, then
// rotation near each place (a cool-down of 600 s per place id). `site_label`
// is the pane's site or empty; (site_lon, site_lat) the image's radar.
void check_rotation_alerts(RadarAlertContext& ctx, const std::vector<dezova::RotationCouplet>& found,
                           const std::string& site_label, double site_lon, double site_lat);

struct RainCheckInput {
  DetectionKey key;          // the pane's volume
  bool live = false;         // the pane follows its newest volume
  std::optional<CellMotion> motion;
  // The reflectivity image of the pane's tilt, none when it cannot be built.
  std::function<SharedSweep()> reflectivity;
};

// Rain heading for the places: once per volume, a notification on the second
// volume in a row, again after 1800 s or two dry volumes.
void check_rain_arrival(RadarAlertContext& ctx, const RainCheckInput& in);

// The rules over this frame's signatures, once per volume key; `site` the
// pane's radar (lon, lat) when known.
void run_radar_rule_pass(RadarAlertContext& ctx, const DetectionKey& key, const PaneDetections& found,
                         const std::optional<std::array<double, 2>>& site);

}  // namespace gustline
