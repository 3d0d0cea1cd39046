#pragma once
// Radar-data intake: once per frame the frame drains the radar-data channel.
// Every decoded volume goes into the shared volume cache; each pane gets the
// frame list and the volume it asked for; a pane that follows its newest frame
// stays on the newest scan; a live update refreshes only the cached sweep
// images it touched; failures end on the pane; each new scan goes to the
// new-scan chime. A message for a pane that now shows another site, or for a
// live stream the window no longer runs, is dropped without effect.

#include <functional>
#include <string>

#include "app/pane/pane.hpp"
#include "app/platform/instant.hpp"
#include "app/settings/records.hpp"
#include "app/tasks/radar_messages.hpp"
#include "base/clock.hpp"

namespace gustline {

struct AppMapState;
struct AppServices;
struct AppSettings;

// How the new-scan chime sounds and tells the hour; the real player and the
// process's time zone unless a test gives its own.
struct ScanChime {
  std::function<void(const AlertSound&, float volume)> play;
  std::function<int(base::SysTime)> local_hour;
  const base::Clock* clock = nullptr;  // the wall clock for quiet hours; the process clock when none
};

// Every message waiting in `app.radar_messages`, without blocking.
// The keys of a pane's radar fetches in `app.radar_backoff`: a volume by key
// is its key; a day's listing and a site's newest volume are these.
std::string frame_list_backoff_key(std::string_view site, std::chrono::year_month_day day);
std::string newest_volume_backoff_key(std::string_view site);

void drain_radar_messages(AppMapState& map, AppSettings& settings, AppServices& services, Instant now,
                          const ScanChime& chime = {});

// One message, as the drain applies it.
void apply_radar_message(AppMapState& map, AppSettings& settings, AppServices& services,
                         RadarFetchMessage message, Instant now, const ScanChime& chime = {});

// A moment of the frame's steady time (`at`, seen at the frame's `now`) on
// the record's clock, as the screen tells it.
base::SysTime record_time_of(const AppServices& services, Instant at, Instant now);

// "VCP 212 (Precipitation, SZ-2)" for the known patterns, "VCP 99" for others.
std::string coverage_pattern_label(std::uint16_t number);

// ORs the moments of the pane's scan into the pane's seen moments and moves
// the chosen moment to the first available one when it is not available
// (a pane that has seen none counts every moment as available).
void update_available_moments(Pane& pane);

// Plays the scan sound for a newer scan of the active pane when it follows
// its newest frame and the chime is on, outside quiet hours and unless alerts
// are muted; the first scan after start only sets the reference time.
void chime_new_scan(AppMapState& map, AppSettings& settings, AppServices& services, std::size_t pane,
                    base::SysTime scan_time, const ScanChime& chime = {});

}  // namespace gustline
