#include "app/frame/radar_intake.hpp"

#include <fmt/core.h>
#include <fmt/chrono.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/alerts/sounds.hpp"
#include "app/notify/quiet_hours.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/scan_intake.hpp"
#include "app/render/timeline.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "base/log.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr std::string_view kRadarIntakeLog = "gustline::app";

void clamp_tilt(Pane& pane) {
  if (pane.scan) hold_pane_tilt(pane, pane.scan->tilt_count);
}

// The pane's frames through the timeline's own rule: a new list replaces the
// keys and the shown frame moves as the timeline moves it (to the newest for a
// pane that follows it, to the nearest for a pending jump).
void take_frame_list(Pane& pane, std::vector<std::string> keys, std::string_view site,
                     std::uint64_t live_loop_frames) {
  Timeline t;
  t.frames = std::move(pane.frame_keys);
  // The site the old frames belong to: a list of another site starts afresh.
  if (!t.frames.empty()) t.station = t.frames.front().substr(0, 4);
  t.current = pane.frame_cursor;
  t.live = pane.live;
  t.playing = pane.playing;
  t.archive_day = pane.selected_day;
  t.live_window = static_cast<std::size_t>(live_loop_window(live_loop_frames));
  if (!pane.live && pane.selected_time) {
    t.pending_jump = TimelineTime(*pane.selected_time);
    t.pending_span_min = pane.span_min;
  }
  refresh_timeline_window(t, std::move(keys), std::string(site));
  if (!t.pending_jump) {
    pane.selected_time.reset();
    pane.span_min = 0;
  }
  pane.frame_keys = std::move(t.frames);
  pane.frame_cursor = t.current;
  pane.live = t.live;
  pane.playing = t.playing;
  // A jump with a span loops the frames around its time.
  if (t.loop_from_jump && t.loop_range) {
    pane.loop_range_on = true;
    pane.loop_start = t.loop_range->first;
    pane.loop_end = t.loop_range->second;
  }
}

// Whether a pane that follows its newest frame shows this volume.
bool newest_follow_shows(const Pane& pane, const std::string& key, base::SysTime scan_time) {
  const bool behind = pane_behind_newest(pane);
  if (!dezova::is_not_tdwr_or_dwd_site(*pane.site)) return true;
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(scan_time)};
  if (day != pane.selected_day) return !behind;
  const auto newest =
      pane.frame_keys.empty() ? std::nullopt : parse_compact_timestamp(pane.frame_keys.back());
  if (pane.frame_keys.empty() || (newest && scan_time > *newest)) return !behind;
  // An older volume (the fallback past a newest one still being written)
  // never takes the place of the loop's older frame on screen.
  return !behind || pane.frame_keys[pane.frame_cursor] == key;
}

// Whether a pane that follows its newest frame shows this volume, and what
// the volume does to its frames and listing day.
bool follow_newest(Pane& pane, const std::string& key, base::SysTime scan_time) {
  const bool shows = newest_follow_shows(pane, key, scan_time);
  if (!dezova::is_not_tdwr_or_dwd_site(*pane.site)) return shows;
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(scan_time)};
  if (day != pane.selected_day) {
    // The new day's frames come with its frame list.
    pane.selected_day = day;
    return shows;
  }
  const auto newest =
      pane.frame_keys.empty() ? std::nullopt : parse_compact_timestamp(pane.frame_keys.back());
  if (pane.frame_keys.empty() || (newest && scan_time > *newest)) {
    if (pane.frame_keys.empty() || pane.frame_keys.back() != key) pane.frame_keys.push_back(key);
    // A newer volume than the one held for the loop's newest slot.
    pane.live_frame.reset();
    if (shows) pane.frame_cursor = pane.frame_keys.size() - 1;
  }
  return shows;
}

// The loop's older frame the pane asked for is shown whatever its age.
bool chosen_frame(const Pane& pane, const std::string& key) {
  return pane_behind_newest(pane) && pane.frame_keys[pane.frame_cursor] == key;
}

void after_scan(AppMapState& map, AppSettings& settings, AppServices& services, std::size_t index,
                base::SysTime scan_time, const ScanChime& chime) {
  Pane& pane = map.panes[index];
  pane.loading = false;
  // A volume older than the newest one that failed (the one before it, a
  // loop frame) leaves that failure standing.
  if (!pane.failed_volume_time || scan_time >= *pane.failed_volume_time) {
    pane.error.clear();
    pane.next_try.reset();
    pane.fetch_failed = false;
    pane.failed_volume_time.reset();
  }
  pane.newer_fetching.reset();
  clamp_tilt(pane);
  update_available_moments(pane);
  map.pending_loads.erase(index);
  chime_new_scan(map, settings, services, index, scan_time, chime);
}

void apply_volume(AppMapState& map, AppSettings& settings, AppServices& services, radar_fetch::Volume v,
                  const ScanChime& chime) {
  map.radar_backoff.succeeded(v.key);
  if (v.newest) map.radar_backoff.succeeded(newest_volume_backoff_key(v.site));
  auto shared = std::make_shared<const radar_archive::RadarScan>(std::move(v.scan));
  map.volume_cache.put(v.key, shared);
  Pane& pane = map.panes[v.pane];
  const bool show = !pane.live || follow_newest(pane, v.key, v.scan_time);
  if (show) {
    // The pane's own guard keeps a pane that follows its newest volume from
    // stepping back to an older one that answered late.
    const auto installed = install_pane_scan(
        pane, v.pane, map.radar_build_keys,
        {v.site, pane.data_generation, std::move(shared), false, {}, chosen_frame(pane, v.key)});
    if (installed == ScanInstall::installed) {
      pane.scan->name = v.key;
      pane.scan->time = v.scan_time;
      pane.shown_archive_key = v.key;
    }
  }
  // Not shown after all: its first sweep is not shown in its place either.
  if (pane.first_sweep && pane.first_sweep->name == v.key) {
    pane.first_sweep.reset();
    map.radar_build_keys.erase(v.pane);
  }
  after_scan(map, settings, services, v.pane, v.scan_time, chime);
}

// On screen ahead of its volume, under the volume's rules, and only while
// the pane still waits for that volume: nothing is cached, chimed or
// detected, and the pane stays loading until the volume comes.
void apply_first_sweep(AppMapState& map, radar_fetch::FirstSweep f) {
  Pane& pane = map.panes[f.pane];
  // Its volume came first (or the pane shows it already).
  if (map.volume_cache.contains(f.key) || (pane.scan && pane.scan->name == f.key)) return;
  if (pane.live ? !newest_follow_shows(pane, f.key, f.scan_time)
                : !pane.frame_keys.empty() &&
                      (pane.frame_cursor >= pane.frame_keys.size() || pane.frame_keys[pane.frame_cursor] != f.key))
    return;
  auto shared = std::make_shared<const radar_archive::RadarScan>(std::move(f.scan));
  const auto installed = install_first_sweep(
      pane, f.pane, map.radar_build_keys,
      {f.site, pane.data_generation, std::move(shared), false, {}, chosen_frame(pane, f.key)}, f.tilt);
  if (installed != ScanInstall::installed) return;
  pane.first_sweep->name = std::move(f.key);
  pane.first_sweep->time = f.scan_time;
}

void apply_live_update(AppMapState& map, AppSettings& settings, AppServices& services,
                       radar_fetch::LiveUpdate u, Instant now, const ScanChime& chime) {
  // Only the stream the window runs for this pane may change it: updates of a
  // stream that was stopped (a site switch, a newer stream) are stale.
  if (!map.live_stream_of || map.live_stream_of->pane != u.pane ||
      map.live_stream_of->generation != u.generation || !u.scan)
    return;
  Pane& pane = map.panes[u.pane];
  if (!pane.live) return;
  const std::uint16_t pattern = u.scan->coverage_pattern.number;
  if (pane_behind_newest(pane)) {
    // The loop shows an older frame: the chunk grows the newest one only,
    // which comes back on screen at the loop's newest slot.
    if (hold_live_frame(pane, {u.site, pane.data_generation, std::move(u.scan), true, u.changed_tilts}) !=
        ScanInstall::installed)
      return;
    map.live_stream_failures = 0;
    pane.coverage_label = coverage_pattern_label(pattern);
    pane.live_frame->name = std::move(u.chunk_name);
    pane.live_frame->time = u.scan_time;
    pane.updated_at = now;
    for (std::size_t m = 0; m < kMomentCount; ++m) pane.available_moments[m] |= pane.live_frame->moments[m];
    chime_new_scan(map, settings, services, u.pane, u.scan_time, chime);
    return;
  }
  const auto installed =
      install_pane_scan(pane, u.pane, map.radar_build_keys,
                        {u.site, pane.data_generation, std::move(u.scan), true, u.changed_tilts});
  if (installed != ScanInstall::installed) return;
  map.live_stream_failures = 0;
  pane.coverage_label = coverage_pattern_label(pattern);
  pane.scan->name = std::move(u.chunk_name);
  pane.scan->time = u.scan_time;
  pane.updated_at = now;
  after_scan(map, settings, services, u.pane, u.scan_time, chime);
}

void apply_load_failed(AppMapState& map, AppServices& services, radar_fetch::LoadFailed f, Instant now) {
  Pane& pane = map.panes[f.pane];
  pane.loading = false;
  // The frame on screen stays; the pane says the newer one did not come.
  pane.newer_fetching.reset();
  // Not asked again before its turn, however often the frame comes round.
  const Instant retry =
      map.radar_backoff.failed(f.key ? *f.key : newest_volume_backoff_key(f.site), f.error, now);
  pane.next_try = record_time_of(services, retry, now);
  // A first sweep whose volume then failed stands for nothing.
  if (pane.first_sweep) {
    pane.first_sweep.reset();
    map.radar_build_keys.erase(f.pane);
  }
  // A newest volume still being written is expected while the radar scans.
  if (is_incomplete_volume_error(f.error)) {
    base::log_debug(kRadarIntakeLog, "head volume not complete yet: {}", f.error);
    pane.fetch_failed = false;
    pane.failed_volume_time.reset();
    return;
  }
  pane.fetch_failed = true;
  pane.failed_volume_time = f.volume_time;
  pane.error = std::move(f.error);
}

}  // namespace

base::SysTime record_time_of(const AppServices& services, Instant at, Instant now) {
  return services.clock->now() + std::chrono::ceil<base::SysTime::duration>(at - now);
}

std::string frame_list_backoff_key(std::string_view site, std::chrono::year_month_day day) {
  return fmt::format("listing of {} for {:%Y-%m-%d}", site, std::chrono::sys_days{day});
}

std::string newest_volume_backoff_key(std::string_view site) {
  return fmt::format("newest volume of {}", site);
}

std::string coverage_pattern_label(std::uint16_t number) {
  struct Known {
    std::uint16_t number;
    std::string_view text;
  };
  static constexpr Known kKnown[] = {
      {12, "Precipitation, fast update"},  {31, "Clear air, long pulse"},
      {32, "Clear air, short pulse"},      {35, "Clear air, SZ-2"},
      {112, "Precipitation, MPDA + SZ-2"}, {212, "Precipitation, SZ-2"},
      {215, "General surveillance, SZ-2"},
  };
  for (const auto& k : kKnown)
    if (k.number == number) return fmt::format("VCP {} ({})", number, k.text);
  return fmt::format("VCP {}", number);
}

void update_available_moments(Pane& pane) {
  if (!pane.scan) return;
  for (std::size_t m = 0; m < kMomentCount; ++m) pane.available_moments[m] |= pane.scan->moments[m];
  const auto& seen = pane.available_moments;
  if (std::none_of(seen.begin(), seen.end(), [](bool b) { return b; })) return;
  if (seen[dezova::moment_index(pane.product)]) return;
  pane.product = dezova::kAllMoments[std::size_t(std::find(seen.begin(), seen.end(), true) - seen.begin())];
}

void chime_new_scan(AppMapState& map, AppSettings& settings, AppServices& services, std::size_t index,
                    base::SysTime scan_time, const ScanChime& chime) {
  const Settings& s = settings.settings;
  if (index != map.active_pane || index >= map.panes.size()) return;
  // Every scan the active pane takes moves the mark, live or not, chime on
  // or off: the first scan of a start, or one that reached the pane before
  // it went live, is no new scan when the live stream brings the next.
  const bool newer = map.last_chimed_scan && scan_time > *map.last_chimed_scan;
  if (!map.last_chimed_scan || newer) map.last_chimed_scan = scan_time;
  if (!newer || !s.scan_chime || !map.panes[index].live) return;
  const auto wall = (chime.clock ? *chime.clock : *services.clock).now();
  const int hour = chime.local_hour ? chime.local_hour(wall) : system_local_hour(wall);
  if (s.mute_alerts || in_quiet_hours(s, hour)) return;
  if (chime.play)
    chime.play(s.scan_sound, s.alert_volume);
  else if (services.runtime)
    play_alert_sound(*services.runtime, s.scan_sound, s.alert_volume);
}

void apply_radar_message(AppMapState& map, AppSettings& settings, AppServices& services,
                         RadarFetchMessage message, Instant now, const ScanChime& chime) {
  if (const auto* ended = std::get_if<radar_fetch::LiveEnded>(&message)) {
    // Its own end, not the window's stop (which forgets the stream first).
    if (apply_live_ended(map.live_stream_of, *ended)) ++map.live_stream_failures;
    return;
  }
  std::vector<std::optional<std::string>> sites;
  sites.reserve(map.panes.size());
  for (const auto& p : map.panes) sites.push_back(p.site);
  if (!message_for_current_pane(message, sites)) return;
  Pane& pane = map.panes[message_pane(message)];
  std::visit(
      [&](auto&& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, radar_fetch::Unchanged>) {
          base::log_debug(kRadarIntakeLog, "newest volume of {} unchanged: the pane holds it", m.site);
          pane.loading = false;
          pane.next_try.reset();
          pane.newer_fetching.reset();
          pane.fetch_failed = false;
          pane.failed_volume_time.reset();
          // The pane holds the newest volume: the failure to reach it is over,
          // and the map's status line no longer names it.
          pane.error.clear();
          map.radar_backoff.succeeded(newest_volume_backoff_key(m.site));
        } else if constexpr (std::is_same_v<M, radar_fetch::NewestFetching>) {
          if (pane.live) pane.newer_fetching = m.scan_time;
        } else if constexpr (std::is_same_v<M, radar_fetch::LoadFailed>) {
          apply_load_failed(map, services, std::move(m), now);
        } else if constexpr (std::is_same_v<M, radar_fetch::FrameList>) {
          pane.frame_list_loading = false;
          pane.relist_fresh = false;
          map.radar_backoff.succeeded(frame_list_backoff_key(m.site, std::chrono::year_month_day{m.date}));
          if (pane.selected_day != std::chrono::year_month_day{m.date}) return;
          pane.frame_list_for = {{m.site, pane.selected_day}};
          take_frame_list(pane, std::move(m.keys), m.site, settings.settings.live_loop_frames);
          map.pending_loads.erase(m.pane);
        } else if constexpr (std::is_same_v<M, radar_fetch::FrameListFailed>) {
          pane.frame_list_loading = false;
          pane.relist_fresh = false;
          pane.frame_list_retry_at = map.radar_backoff.failed(
              frame_list_backoff_key(m.site, std::chrono::year_month_day{m.date}), m.error, now);
          pane.next_try = record_time_of(services, *pane.frame_list_retry_at, now);
        } else if constexpr (std::is_same_v<M, radar_fetch::PrefetchFailed>) {
          map.prefetching.erase(m.key);
          map.radar_backoff.failed(m.key, m.error, now);
        } else if constexpr (std::is_same_v<M, radar_fetch::Prefetched>) {
          map.prefetching.erase(m.key);
          map.radar_backoff.succeeded(m.key);
          map.volume_cache.put(m.key, std::make_shared<const radar_archive::RadarScan>(std::move(m.scan)));
        } else if constexpr (std::is_same_v<M, radar_fetch::Volume>) {
          apply_volume(map, settings, services, std::move(m), chime);
        } else if constexpr (std::is_same_v<M, radar_fetch::FirstSweep>) {
          apply_first_sweep(map, std::move(m));
        } else if constexpr (std::is_same_v<M, radar_fetch::LiveUpdate>) {
          apply_live_update(map, settings, services, std::move(m), now, chime);
        }
      },
      std::move(message));
}

void drain_radar_messages(AppMapState& map, AppSettings& settings, AppServices& services, Instant now,
                          const ScanChime& chime) {
  if (!map.radar_messages) return;
  while (auto message = map.radar_messages->try_recv())
    apply_radar_message(map, settings, services, std::move(*message), now, chime);
}

}  // namespace gustline
