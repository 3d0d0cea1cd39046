#pragma once
// Which image time the GOES basemaps show: the times the imagery service has
// around the time of interest (asked in the background once per kind and
// hour), and every frame the one picked from them, or none for the newest
// imagery, handed to the raster tiles.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/tiles/basemap.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/rfc3339.hpp"

namespace gustline {

struct TileStore;

using SatelliteTimes = std::vector<base::UtcTime>;

// The request kind when no GOES basemap is shown.
inline constexpr std::uint8_t kNoSatelliteKind = 255;

struct SatelliteTimeState {
  std::uint8_t kind = kNoSatelliteKind;  // raster kind of the last request
  bool historical = false;               // the last request was for a past hour
  std::int64_t hour = 0;                 // that hour, whole hours since 1970 (UTC)
  SatelliteTimes times;                  // as answered; empty until the answer
  std::optional<std::size_t> pick;       // picked on the GOES time bar
  std::shared_ptr<base::Channel<SatelliteTimes>> results;  // the running request
  bool follows_radar = false;            // the imagery follows the radar's clock
  std::optional<base::UtcTime> time;     // what the raster tiles ask for; none: the newest
};

struct SatelliteWindow {
  base::UtcTime start, end;
  bool historical = false;
  std::int64_t hour = 0;  // historical only
};

// A scan more than 4 hours old: its hour, one before and two after;
// otherwise the last 8 hours.
SatelliteWindow gibs_request_window(std::optional<base::SysTime> scan_time, base::UtcTime now);

// The entry nearest the target (the earlier listed on a tie), when it lies
// less than 31 whole minutes away.
std::optional<base::UtcTime> find_closest_time_within_window(std::span<const base::UtcTime> times,
                                                             base::UtcTime target);

// Stores the time; a different one empties the raster tiles. Returns whether it differed.
bool set_gibs_time(SatelliteTimeState& state, TileStore* store, std::optional<base::UtcTime> time);

// Starts the background request of a window's times for a kind; its one
// answer goes over the channel.
using SatelliteTimesStarter = std::function<void(std::shared_ptr<base::Channel<SatelliteTimes>>,
                                                 BasemapKind, base::UtcTime, base::UtcTime)>;

// The frame's step for the active pane's raster kind and scan time (none
// without a scan): a new request when the kind, the live-or-historical choice
// or the historical hour changed, then the time chosen. Returns whether the
// time changed.
bool update_satellite_time(SatelliteTimeState& state, TileStore* store, BasemapKind raster_kind,
                           std::optional<base::SysTime> scan_time, base::UtcTime now,
                           const SatelliteTimesStarter& start);

// Takes the running request's answer when it has come.
void drain_satellite_times(SatelliteTimeState& state);

}  // namespace gustline
