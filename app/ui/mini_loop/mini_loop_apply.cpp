#include "app/ui/mini_loop/mini_loop_apply.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "app/pane/pane_scan.hpp"
#include "app/pane/playback_pace.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/ui/mini_loop/mini_loop_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

double mini_loop_seconds(Instant from, Instant to) {
  return to > from ? std::chrono::duration<double>(to - from).count() : 0.0;
}

// The scan of frame `key` for the mini loop: true when it is there to show.
// The pane's own entry is shared when it is that frame; a volume in the cache
// becomes an entry of the mini loop's; else the volume is fetched once.
bool mini_loop_find_frame(AppUi& app, AppMapState& map, std::size_t index, const std::string& key,
                          Instant now, ActionHost& host) {
  const Pane& p = map.panes[index];
  const std::string site = p.site.value_or("");
  MiniLoopPlayback& ml = app.ui->mini_loop->playback;
  if (ml.scan && ml.scan->site != site) ml.scan.reset();
  if (ml.scan && ml.scan->name == key) return true;
  if (p.scan && p.scan->name == key && p.scan->site == site) {
    ml.scan = p.scan;
    return true;
  }
  if (const auto* cached = map.volume_cache.get(key); cached && *cached) {
    auto entry = std::make_shared<PaneScan>(make_pane_scan(*cached, site, p.data_generation));
    entry->name = key;
    if (const auto time = parse_compact_timestamp(key)) entry->time = *time;
    ml.scan = std::move(entry);
    return true;
  }
  if (!map.prefetching.contains(key)) {
    map.prefetching.emplace(key, now);
    host.start_prefetch_volume(index, key, site);
  }
  return false;
}

}  // namespace

std::optional<double> mini_loop_step(AppUi& app, AppMapState& map, AppSettings& settings, Instant now,
                                     ActionHost& host) {
  const bool on = overlay_on(map.overlays, OverlayKind::MiniLoop);
  if (on && !app.ui->mini_loop->open) app.ui->mini_loop->open = true;
  if (!on && app.ui->mini_loop->open) close_mini_loop(app, map);
  if (!app.ui->mini_loop->open || map.panes.empty()) return std::nullopt;
  MiniLoopPlayback& ml = app.ui->mini_loop->playback;
  // Requests that never answered are asked again (as the pane's own are).
  std::erase_if(map.prefetching, [&](const auto& e) { return now - e.second >= kVolumeRequestLife; });
  const std::size_t index = mini_loop_pane_index(map);
  const Pane& p = map.panes[index];
  const MiniLoopSpan span = mini_loop_span(p, settings.settings.live_loop_frames);
  if (span.count == 0) {
    // No frame list (a single live volume, a radar without an archive): the
    // pane's own scan is the loop.
    ml.scan.reset();
    ml.stepped_at.reset();
    app.ui->mini_loop->position = 0;
    return std::nullopt;
  }
  // A list that shrank (another site or day) starts again at its first frame.
  if (app.ui->mini_loop->position >= span.count) app.ui->mini_loop->position = 0;
  const auto key_at = [&](std::size_t position) { return p.frame_keys[span.first + position]; };
  const bool shown = mini_loop_find_frame(app, map, index, key_at(app.ui->mini_loop->position), now, host);
  if (span.count == 1) return std::nullopt;
  if (!ml.stepped_at) ml.stepped_at = now;
  const double interval = loop_frame_interval_seconds(p.frame_rate, settings.settings.battery_saver);
  if (mini_loop_seconds(*ml.stepped_at, now) < interval)
    return interval - mini_loop_seconds(*ml.stepped_at, now);
  // A frame still being fetched holds the loop, for a while.
  if (!shown) {
    const auto asked = map.prefetching.find(key_at(app.ui->mini_loop->position));
    if (asked != map.prefetching.end() && now - asked->second < kPlaybackHold) return interval;
  }
  app.ui->mini_loop->position = (app.ui->mini_loop->position + 1) % span.count;
  ml.stepped_at = now;
  mini_loop_find_frame(app, map, index, key_at(app.ui->mini_loop->position), now, host);
  return interval;
}

void close_mini_loop(AppUi& app, AppMapState& map) {
  *app.ui->mini_loop = {};
  overlay_on(map.overlays, OverlayKind::MiniLoop) = false;
  map.radar_build_keys.erase(static_cast<std::uint64_t>(kMiniLoopView));
}

void apply_mini_loop_outcome(AppUi& app, AppMapState& map, const MiniLoopOutcome& outcome) {
  if (outcome.closed) close_mini_loop(app, map);
}

}  // namespace gustline
