/*
 * Chooses the image time of the GOES basemap from a list of times fetched in the background.
 * update_satellite_time starts a request when the kind or the window calls for one,
 * drain_satellite_times moves the answer into the state, and the next update picks from it and
 * passes the choice on through set_gibs_time. One state holds one running request; a new request
 * replaces its channel, so a late answer to the old one cannot land in the new list.
 */
#include "app/pane/satellite_time.hpp"

#include <chrono>
#include <cstdlib>

#include "app/pane/pane_tiles.hpp"
#include "app/tiles/tile_store.hpp"

namespace gustline {
namespace {

using std::chrono::hours;

constexpr std::chrono::seconds kHistoricalAge{4 * 3600};
constexpr std::int64_t kMaxPickMinutes = 31;

// Drops the receiving end: an answer still on its way is discarded.
void drop_request(SatelliteTimeState& state) {
  if (state.results) state.results->close();
  state.results.reset();
}

}  // namespace

SatelliteWindow gibs_request_window(std::optional<base::SysTime> scan_time, base::UtcTime now) {
  // A scan from 18:40 looked at by 23:00 is 4 h 20 min old, so its window runs from 17:00 to
  // 20:00. Every scan within one hour gives the same window, so stepping through them asks nothing
  // new.
  if (scan_time && now - *scan_time > kHistoricalAge) {
    const auto hour = std::chrono::floor<hours>(*scan_time);
    return {hour - hours(1), hour + hours(2), true, hour.time_since_epoch().count()};
  }
  return {now - hours(8), now, false, 0};
}

std::optional<base::UtcTime> find_closest_time_within_window(std::span<const base::UtcTime> times,
                                                             base::UtcTime target) {
  std::optional<base::UtcTime> best;
  std::int64_t best_gap = 0;  // whole seconds
  for (const base::UtcTime& t : times) {
    const std::int64_t gap = std::llabs(std::chrono::duration_cast<std::chrono::seconds>(t - target).count());
    if (!best || gap < best_gap) {
      best = t;
      best_gap = gap;
    }
  }
  // Whole minutes: 30 min 59 s still counts, 31 min does not.
  if (best && best_gap / 60 >= kMaxPickMinutes) return std::nullopt;
  return best;
}

bool set_gibs_time(SatelliteTimeState& state, TileStore* store, std::optional<base::UtcTime> time) {
  // This runs every frame, so an equal time must return here; otherwise the raster tiles would be
  // emptied each time.
  if (time == state.time) return false;
  state.time = time;
  if (store) {
    store->satellite_time =
        time ? std::optional(std::chrono::floor<std::chrono::milliseconds>(*time)) : std::nullopt;
    reset_raster_tiles(*store);
  }
  return true;
}

bool update_satellite_time(SatelliteTimeState& state, TileStore* store, BasemapKind raster_kind,
                           std::optional<base::SysTime> scan_time, base::UtcTime now,
                           const SatelliteTimesStarter& start) {
  if (!is_goes_kind(raster_kind)) {
    // Once the state is cleared, further frames without a GOES basemap end here. Resetting the
    // kind also makes a return to the same basemap ask afresh.
    if (state.kind == kNoSatelliteKind) return false;
    drop_request(state);
    state.kind = kNoSatelliteKind;
    state.historical = false;
    state.times.clear();
    return set_gibs_time(state, store, std::nullopt);
  }
  const SatelliteWindow window = gibs_request_window(scan_time, now);
  const auto kind = static_cast<std::uint8_t>(raster_kind);
  // A live window moves with the clock but asks nothing new by itself.
  const bool new_request = state.kind != kind || window.historical != state.historical ||
                           (window.historical && window.hour != state.hour);
  if (new_request) {
    state.kind = kind;
    state.historical = window.historical;
    if (window.historical) state.hour = window.hour;
    // The old list and pick belong to another kind or window; they go now so that nothing below
    // chooses from them while the answer is on its way.
    state.times.clear();
    state.pick.reset();
    drop_request(state);
    state.results = base::make_channel<SatelliteTimes>();
    if (start) start(state.results, raster_kind, window.start, window.end);
  }

  std::optional<base::UtcTime> t;
  if (state.follows_radar && scan_time) {
    t = find_closest_time_within_window(state.times, *scan_time);
  } else if (!state.follows_radar && state.pick && *state.pick < state.times.size()) {
    t = state.times[*state.pick];
  }
  // For a past hour, no time would mean the newest imagery beside an old scan, so the last listed
  // time stands in. Until the answer comes the list is empty and the time stays none.
  if (!t && state.historical && !state.times.empty()) t = state.times.back();
  return set_gibs_time(state, store, t);
}

void drain_satellite_times(SatelliteTimeState& state) {
  if (!state.results) return;
  if (auto times = state.results->try_recv()) {
    state.times = std::move(*times);
    // The list is replaced whole: a pick past a shorter list's end is dropped.
    if (state.pick && *state.pick >= state.times.size()) state.pick.reset();
    // One answer ends the request, so a channel in the state means one is still awaited. An empty
    // answer ends it too, and is not asked again until the kind or window changes.
    drop_request(state);
  }
}

}  // namespace gustline
