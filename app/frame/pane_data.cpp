#include "app/frame/pane_data.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/frame/radar_intake.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/playback_pace.hpp"
#include "app/pane/scan_intake.hpp"
#include "app/render/timeline.hpp"
#include "app/render/mercator.hpp"
#include "app/state/app.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "app/tasks/live_stream_task.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/radar/archive_fetch.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr std::array<int, 3> kPaneDataPlayingOffsets = {1, 2, 3};
constexpr std::array<int, 4> kPaneDataPausedOffsets = {1, -1, 2, -2};

double pane_data_seconds(Instant from, Instant to) {
  return to > from ? std::chrono::duration<double>(to - from).count() : 0.0;
}

// Step 1: a new site resets the pane's frames and view; on the active pane
// also the storm cells, which are fetched again for the new site.
bool pane_data_site_change(App& app, std::size_t index, ActionHost& host) {
  Pane& p = app.panes[index];
  if (p.site == p.task_site) return false;
  p.task_site = p.site;
  p.scan.reset();
  p.live_frame.reset();
  p.shown_archive_key.reset();
  p.error.clear();
  p.available_moments.fill(false);
  p.loading = false;
  // The old site's listing, should it still be out, answers for another
  // radar and is dropped: it must not hold back the new site's own.
  p.frame_list_loading = false;
  p.frame_list_for.reset();
  p.frame_list_retry_at.reset();
  p.next_try.reset();
  p.newer_fetching.reset();
  p.fetch_failed = false;
  p.failed_volume_time.reset();
  p.relist_fresh = false;
  // The cursor may stand on a pending slot past the loaded frames.
  if (!p.live && !p.selected_time && p.frame_cursor < p.frame_keys.size())
    p.selected_time = parse_compact_timestamp(p.frame_keys[p.frame_cursor]);
  p.frame_keys.clear();
  p.frame_cursor = 0;
  app.radar_build_keys.erase(index);
  if (p.site) {
    const bool keep = std::exchange(p.keep_view_once, false);
    if (!keep) {
      if (const auto* site = dezova::find_radar_site(*p.site)) {
        p.center_x = mercator_x(site->lon);
        p.center_y = mercator_y(site->lat);
      }
    }
  }
  if (index == app.active_pane) {
    CellTrackState& cells = app.feeds.cells;
    cells.cells.clear();
    cells.cells_site.reset();
    // The follow stays: chase mode hands the pane to the radar nearest the
    // fix, and the new radar's list finds the cell again by its position.
    cells.history.clear();
    // Only the Level II network's radars have a storm-cell table.
    if (p.site && dezova::is_not_tdwr_or_dwd_site(*p.site)) host.start_storm_cells(*p.site);
  }
  return true;
}

// The pane's poll interval, held to the settings field's range (an interval
// of 0 would poll every frame), doubled when saving battery.
std::chrono::seconds pane_data_poll_interval(const App& app) {
  auto interval = std::chrono::seconds(clamp_poll_interval(app.settings.poll_interval_secs));
  if (app.settings.battery_saver) interval *= 2;
  return interval;
}

// How long after the last start the next stream may start: a minute, or after
// streams that ended by themselves the poll interval, doubled for each
// further one in a row up to 16 times.
std::chrono::seconds pane_data_live_restart_wait(const App& app) {
  if (app.live_stream_failures == 0) return kLiveStreamRestart;
  return pane_data_poll_interval(app) * (1u << std::min<std::uint32_t>(app.live_stream_failures - 1, 4));
}

// Step 9: the active pane's live stream. It runs while the pane follows the
// newest volume of a Level II site, through a loop of older frames too while
// the newest is held for its slot; another site or pane stops it at once, a
// new one starts only over the newest volume shown or held, which it grows,
// and no sooner than its restart wait, when the step asks for a repaint so
// the start is not left to the next input.
std::optional<double> pane_data_live_stream(App& app, std::size_t index, Instant now, ActionHost& host) {
  if (index != app.active_pane) return std::nullopt;
  const Pane& p = app.panes[index];
  const bool qualifies = p.live && p.site && dezova::is_not_tdwr_or_dwd_site(*p.site);
  // The stream grows the newest volume, on screen or held while the loop
  // shows an older frame.
  const PaneScan* newest = pane_behind_newest(p) ? p.live_frame.get() : p.scan.get();
  const bool shown = newest && newest->scan;
  if (!app.live_stream_cancel) app.live_stream_cancel = std::make_shared<LiveStreamCancel>();
  if (app.live_stream_of) {
    if (qualifies && shown && app.live_stream_of->pane == index && app.live_stream_of->site == *p.site)
      return std::nullopt;
    app.live_stream_cancel->advance();
    app.live_stream_of.reset();
  }
  if (!qualifies || !shown) return std::nullopt;
  const auto wait = pane_data_live_restart_wait(app);
  if (app.live_stream_started && now - *app.live_stream_started < wait)
    return std::chrono::duration<double>(wait - (now - *app.live_stream_started)).count();
  app.live_stream_started = now;
  const std::uint64_t generation = app.live_stream_cancel->generation();
  host.start_live_stream(index, *p.site, newest->scan, app.live_stream_cancel, generation);
  app.live_stream_of = LiveStreamRecord{*p.site, index, generation};
  return std::nullopt;
}

void pane_data_prefetch(App& app, std::size_t index, Instant now, ActionHost& host) {
  std::erase_if(app.prefetching, [&](const auto& e) { return now - e.second >= kVolumeRequestLife; });
  if (app.prefetching.size() >= kMostPrefetches) return;
  const Pane& p = app.panes[index];
  const auto consider = [&](auto offsets) {
    for (int off : offsets) {
      const auto at = static_cast<std::int64_t>(p.frame_cursor) + off;
      if (at < 0 || at >= static_cast<std::int64_t>(p.frame_keys.size())) continue;
      if (app.prefetching.size() >= kMostPrefetches) return;
      const std::string& key = p.frame_keys[static_cast<std::size_t>(at)];
      if (app.volume_cache.contains(key) || app.prefetching.contains(key) || !app.radar_backoff.due(key, now))
        continue;
      app.prefetching.emplace(key, now);
      host.start_prefetch_volume(index, key, p.site.value_or(""));
    }
  };
  if (p.playing)
    consider(kPaneDataPlayingOffsets);
  else
    consider(kPaneDataPausedOffsets);
}

void pane_data_animate(Pane& p, Instant now, std::uint64_t loop_frames, double interval) {
  if (p.anim_clock && pane_data_seconds(*p.anim_clock, now) < interval) return;
  p.anim_clock = now;
  const std::size_t n = p.frame_keys.size();
  if (p.loop_range_on) {
    const std::size_t hi = std::min(n - 1, p.loop_end);
    p.frame_cursor = p.frame_cursor < hi ? p.frame_cursor + 1 : std::min(hi, p.loop_start);
  } else if (p.frame_cursor + 1 < n) {
    ++p.frame_cursor;
    if (!p.live && p.frame_cursor + 1 == n) p.live = true;
  } else if (!p.looping) {
    p.playing = false;
  } else if (p.live) {
    p.frame_cursor = n > loop_frames ? n - loop_frames : 0;
  } else {
    p.frame_cursor = 0;
  }
}

// The newest volume the pane holds: the one it shows, the newest it keeps
// for the loop's newest slot, or the loop's newest frame when the volume
// cache has it; the newest-volume poll fetches nothing when the listing's
// newest is this one.
std::optional<std::string> pane_data_newest_held(const App& app, const Pane& p) {
  std::optional<std::string> held;
  if (pane_behind_newest(p))
    held = p.frame_keys.back();
  else if (p.shown_archive_key)
    held = p.shown_archive_key;
  else if (p.scan && !p.scan->name.empty())
    held = p.scan->name;
  if (p.frame_keys.empty() || !app.volume_cache.contains(p.frame_keys.back())) return held;
  const auto newest = parse_compact_timestamp(p.frame_keys.back());
  const auto held_time = held ? parse_compact_timestamp(*held) : std::nullopt;
  if (newest && (!held_time || *newest > *held_time)) held = p.frame_keys.back();
  return held;
}

// Step 8 at the live loop's newest slot: the newest volume back on screen,
// as held while the loop showed older frames, else from the cache; its load
// is the newest-volume poll's.
void pane_data_newest_slot(App& app, std::size_t index) {
  Pane& p = app.panes[index];
  // A live loop paused on an older frame keeps that frame.
  if (p.frame_keys.empty() || p.frame_cursor + 1 != p.frame_keys.size()) return;
  if (p.live_frame && !pane_scan_is_newest(p, *p.live_frame)) p.live_frame.reset();
  if (restore_live_frame(p, index, app.radar_build_keys)) {
    update_available_moments(p);
    return;
  }
  if (p.scan && pane_scan_is_newest(p, *p.scan)) return;
  const std::string& key = p.frame_keys.back();
  if (const auto* cached = app.volume_cache.get(key); cached && *cached) {
    const auto installed = install_pane_scan(
        p, index, app.radar_build_keys, {p.site.value_or(""), p.data_generation, *cached, false, {}, true});
    if (installed == ScanInstall::installed) {
      p.scan->name = key;
      if (const auto time = parse_compact_timestamp(key)) p.scan->time = *time;
      update_available_moments(p);
    }
  }
}

// Step 8: the frame on screen from the cache, else its load, then neighbours.
void pane_data_frame_on_screen(App& app, std::size_t index, Instant now, ActionHost& host) {
  Pane& p = app.panes[index];
  if (!p.live) p.live_frame.reset();
  if (p.frame_cursor >= p.frame_keys.size()) return;
  const std::string key = p.frame_keys[p.frame_cursor];
  if (!(p.scan && p.scan->name == key)) {
    if (const auto* cached = app.volume_cache.get(key); cached && *cached) {
      const auto time = parse_compact_timestamp(key);
      const auto installed = install_pane_scan(
          p, index, app.radar_build_keys, {p.site.value_or(""), p.data_generation, *cached, false, {}, true});
      if (installed == ScanInstall::installed) {
        p.scan->name = key;
        if (time) p.scan->time = *time;
        p.loading = false;
        update_available_moments(p);
      }
    } else if (const auto* failing = app.radar_backoff.failure(key); failing && now < failing->next_try) {
      p.next_try = record_time_of(app, failing->next_try, now);
    } else if (!p.loading) {
      p.loading = true;
      p.loading_since = app.clock->now();
      host.start_archive_volume(index, key, p.site.value_or(""));
    }
  }
  pane_data_prefetch(app, index, now, host);
}

}  // namespace

PaneDataStep start_pane_data_tasks(App& app, std::size_t index, Instant now, ActionHost& host) {
  PaneDataStep out;
  const bool changed = pane_data_site_change(app, index, host);
  Pane& p = app.panes[index];
  const std::uint64_t loop_frames = live_loop_window(app.settings.live_loop_frames);
  // A reload lists the day again.
  if (std::exchange(p.reload, false)) p.frame_list_for.reset();

  // Step 3: the day's frame list (Level II sites only), again after a failure
  // once its back-off has passed.
  const bool level2 = p.site && dezova::is_not_tdwr_or_dwd_site(*p.site);
  const bool listed =
      p.frame_list_for && p.frame_list_for->first == *p.site && p.frame_list_for->second == p.selected_day;
  const bool retry_due = !p.site || app.radar_backoff.due(frame_list_backoff_key(*p.site, p.selected_day), now);
  if (level2 && !listed && !p.frame_list_loading && retry_due) {
    p.frame_list_loading = true;
    p.frame_list_retry_at.reset();
    // The user's reload lists afresh from the store, not the listing's memory.
    if (p.relist_fresh) dezova::level2::forget_archive_day(*p.site, std::chrono::sys_days{p.selected_day});
    host.start_frame_list(index, *p.site, std::chrono::sys_days{p.selected_day});
  }

  // Step 4: the newest volume while following live, no sooner than a failing
  // poll's back-off; after the user's reload, once its listing has answered,
  // so that the poll's own listing is that answer and nothing is asked twice.
  if (p.live && p.site) {
    const auto interval = pane_data_poll_interval(app);
    const double interval_s = std::chrono::duration<double>(interval).count();
    const bool recent = !changed && p.live_polled_at && pane_data_seconds(*p.live_polled_at, now) < interval_s;
    // An idle window draws only when asked: the frame asks to be woken when
    // the next poll is due, or the interval would stretch to the next input.
    if (recent) out.repaint_within = std::max(0.0, interval_s - pane_data_seconds(*p.live_polled_at, now));
    const std::string backoff_key = newest_volume_backoff_key(*p.site);
    // A cleared poll stamp (a wake, F5) asks now, a failing poll too: the
    // failure of a poll still in flight when it was cleared does not hold it.
    if (!p.live_polled_at) app.radar_backoff.forget_if([&](std::string_view k) { return k == backoff_key; });
    if (const auto* failing = app.radar_backoff.failure(backoff_key); failing && p.live_polled_at)
      p.next_try = record_time_of(app, std::max(failing->next_try, *p.live_polled_at + interval), now);
    const bool after_listing = p.relist_fresh && p.frame_list_loading;
    if (!recent && !p.loading && !after_listing && app.radar_backoff.due(backoff_key, now)) {
      std::optional<std::string> known = pane_data_newest_held(app, p);
      p.loading = true;
      p.loading_since = app.clock->now();
      p.live_polled_at = now;
      host.start_newest_volume(index, *p.site, std::move(known));
    }
  }

  // Steps 5 to 7: playback waits for a frame being fetched, then steps.
  if (p.playing && !p.frame_keys.empty()) {
    bool hold = false;
    if (p.frame_cursor + 1 < p.frame_keys.size()) {
      const std::string& next = p.frame_keys[p.frame_cursor + 1];
      const auto asked = app.prefetching.find(next);
      hold = !app.volume_cache.contains(next) && asked != app.prefetching.end() &&
             now - asked->second < kPlaybackHold;
    }
    const double interval = loop_frame_interval_seconds(p.frame_rate, app.settings.battery_saver);
    if (!hold) pane_data_animate(p, now, loop_frames, interval);
    if (p.playing) {
      const double next = p.anim_clock ? std::max(0.0, interval - pane_data_seconds(*p.anim_clock, now)) : 0.0;
      if (!out.repaint_within || next < *out.repaint_within) out.repaint_within = next;
    }
  }

  // Step 8.
  if (!p.live || pane_behind_newest(p))
    pane_data_frame_on_screen(app, index, now, host);
  else
    pane_data_newest_slot(app, index);
  if (const auto restart = pane_data_live_stream(app, index, now, host))
    if (!out.repaint_within || *restart < *out.repaint_within) out.repaint_within = restart;
  return out;
}

bool poll_volume3d_build(App& app) {
  Volume3dWindowState& v = app.ui->radar_tools->volume3d;
  if (!v.open || !v.job) return false;
  if (auto built = v.job->try_recv()) {
    v.upload = std::move(*built);
    v.job.reset();
    return true;
  }
  if (v.job->closed()) {
    // A failed build: the next request for the same volume builds again.
    v.job.reset();
    v.built_for.reset();
  }
  return false;
}

std::optional<double> run_pane_data_step(App& app, Instant now, ActionHost& host) {
  std::optional<double> soonest;
  if (poll_volume3d_build(app)) soonest = 0.0;
  for (std::size_t i = 0; i < app.panes.size(); ++i) {
    const auto step = start_pane_data_tasks(app, i, now, host);
    if (step.repaint_within && (!soonest || *step.repaint_within < *soonest)) soonest = step.repaint_within;
  }
  return soonest;
}

}  // namespace gustline
