/*
 * Small per-frame steps that act on shared app state and keep their memory between frames in
 * FetchStarts, the UI state or the governor. Most act on a change, such as the cursor passing the
 * newest frame, quiet hours ending or an interval running out, so they rely on being called
 * regularly. The functions that build the summary and the tour stops leave the state alone, and
 * the steps use their results.
 */
#include "app/frame/frame_stages.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>
#include <imgui.h>

#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/notify/quiet_hours.hpp"
#include "app/pane/camera.hpp"
#include "app/state/app_alerts.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "base/ascii.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

constexpr double kTourMinZoom = 8.5;
constexpr std::size_t kSummaryTitles = 4;

}  // namespace

void future_radar_step(AppMapState& map, AppFeeds& feeds) {
  FetchStarts& s = feeds.fetch_starts;
  Pane& pane = map.panes.at(map.active_pane);
  const std::size_t count = pane.frame_keys.size();
  if (count > 0 && pane.frame_cursor >= count) {
    // With 10 frames the last real one is cursor 9, so cursor 10 gives forecast hour 1 and cursor
    // 12 gives hour 3.
    s.hrrr_hour = static_cast<std::uint8_t>(pane.frame_cursor - count + 1);
    pane.fields_on.insert(GridOverlayKind::Hrrr);
    // Remembers that this step turned the overlay on, so the branch below removes it once and
    // leaves alone an overlay switched on while the pane stands on real frames.
    s.hrrr_auto_on = true;
  } else if (s.hrrr_auto_on) {
    pane.fields_on.erase(GridOverlayKind::Hrrr);
    s.hrrr_auto_on = false;
  }
}

std::optional<std::pair<std::string, std::string>> held_alert_summary(const std::vector<TextPair>& held) {
  if (held.empty()) return std::nullopt;
  const std::size_t n = held.size();
  std::string title = n == 1 ? std::string("1 alert while you were away") : fmt::format("{} alerts while you were away", n);
  std::string body;
  for (std::size_t i = 0; i < std::min(n, kSummaryTitles); ++i) {
    if (i) body += '\n';
    body += held[i].first;
  }
  // Only the titles are listed, four at most: six held alerts give four lines and then "(+2
  // more)".
  if (n > kSummaryTitles) body += fmt::format("\n(+{} more)", n - kSummaryTitles);
  return std::pair{std::move(title), std::move(body)};
}

void held_alert_summary_step(AppSettings& settings, AppFeeds& feeds, AppAlerts& alerts, int local_hour) {
  FetchStarts& s = feeds.fetch_starts;
  const bool quiet_now = in_quiet_hours(settings.settings, local_hour);
  if (!quiet_now && s.quiet_was_active && alerts.quiet_pending_list) {
    std::vector<TextPair> held;
    {
      // The lock covers only the swap, which also empties the shared list. The summary is built
      // and sent after it is released, so a thread adding an entry never waits for the
      // notification.
      std::lock_guard lock(alerts.quiet_pending_list->mutex);
      held.swap(alerts.quiet_pending_list->entries);
    }
    if (auto summary = held_alert_summary(held); summary && feeds.feeds.outputs.notify)
      feeds.feeds.outputs.notify(settings.settings, summary->first, summary->second, false);
  }
  // Updated last, because the test above needs the previous call's value to see quiet hours end.
  s.quiet_was_active = quiet_now;
}

std::vector<TourStop> warning_tour_stops(const AppAlerts& alerts) {
  std::vector<TourStop> stops = warning_tour_stops(alerts.alert_features);
  // False sorts before true, which puts tornado warnings first; the stable sort keeps the list
  // order within both groups.
  std::ranges::stable_sort(stops, {}, &TourStop::not_tornado);
  return stops;
}

bool warning_tour_step(AppUi& app, AppMapState& map, AppAlerts& alerts, Instant now) {
  if (!app.ui->streamer_tour) return false;
  if (!interval_passed(app.ui->tour_last_step, now, std::chrono::seconds(12))) return false;
  const auto stops = warning_tour_stops(alerts);
  // Returns before the time is stamped, so with no warnings the 12 seconds don't restart and a new
  // warning is not held back by them.
  if (stops.empty()) return false;
  app.ui->tour_last_step = now;
  // The stops are rebuilt for each move and may have become fewer. The modulo keeps the index
  // valid: 5 with three stops left gives 6 % 3 = 0.
  app.ui->tour_index = (app.ui->tour_index + 1) % stops.size();
  const TourStop& stop = stops[app.ui->tour_index];
  Pane& pane = map.panes.at(map.active_pane);
  const auto [x, y] = mercator_fraction(stop.lon, stop.lat);
  pane.center_x = x;
  pane.center_y = y;
  pane.zoom = pane.zoom > kTourMinZoom ? pane.zoom : kTourMinZoom;
  keep_camera_in_range(pane);
  return true;
}

bool motion_governor_step(MotionGovernor& governor, bool reduce_motion, float frame_seconds) {
  // Copied before the early return, so the user's setting is still followed after the governor has
  // tripped.
  governor.reduce_motion_flag = reduce_motion;
  if (governor.motion_reduced) return false;
  // One frame at or under 1/30 s sets the count back to 0, so scattered slow frames don't add up.
  governor.slow_frames = frame_seconds > 1.0f / 30.0f ? governor.slow_frames + 1 : 0;
  if (governor.slow_frames < 30) return false;
  governor.motion_reduced = true;
  base::log_info("gustline::ui::motion", "motion: frames sustained under 30 fps, reducing animation");
  return true;
}

}  // namespace gustline
