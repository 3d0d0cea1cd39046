/*
 * Gathers the state of the point tools' windows into one view each frame and hands it to the
 * drawing code, whose outcome goes back to the caller. Only the parts of open windows are filled
 * in. The view mostly borrows: its pointers lead into the app's state, so that state must stay put
 * until the drawing call returns. A Climatology click is also started here; it opens its window
 * through the same flags that the drawing uses.
 */
#include "app/frame/point_windows.hpp"

#include <date/date.h>

#include <algorithm>
#include <vector>

#include "app/pane/point_queries.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/point_windows/point_windows_apply.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/window_flags.hpp"
#include "dezova/feeds/reports/track_segments.hpp"

namespace gustline {
namespace {

// An active index past the end falls back to the last pane: 3 with two panes gives pane 1. The
// empty case has to go first, since size() - 1 would wrap around.
const Pane* point_windows_active_pane(const App& app) {
  if (app.panes.empty()) return nullptr;
  return &app.panes.at(std::min(app.active_pane, app.panes.size() - 1));
}

// Null when there is no pane to take a site from.
const date::time_zone* point_windows_zone(const App& app) {
  const Pane* pane = point_windows_active_pane(app);
  return pane ? site_time_zone(pane->site, app.settings.time_display) : nullptr;
}

// Returns the stored flag itself, so writing to it opens or closes the window. app.ui must be set,
// and the kind must be one that has a flag.
bool& point_windows_flag(App& app, WindowKind kind) { return *window_open_flag(*app.ui, kind); }

}  // namespace

// Starts two separate lookups for the point: the warning history, fetched anew on each click, and
// the tornado tracks, which come from a database loaded once and then searched in memory.
void start_climatology_at(App& app, double lon, double lat, base::SysTime now) {
  point_windows_flag(app, WindowKind::Climatology) = true;
  app.tornado_tracks.error.reset();
  app.warning_history.reset();

  // Closing the old channel cuts off the previous click's task before a new one takes its place.
  if (app.warning_history_rx) app.warning_history_rx->close();
  app.warning_history_rx = base::make_channel<WarningHistoryReply>();
  if (app.runtime && app.http_client) {
    // The day in UTC: at 23:30 on the 4th in a zone six hours behind, this is already the 5th.
    const std::string edate = date::format("%Y-%m-%d", std::chrono::floor<std::chrono::days>(now));
    spawn_task(*app.runtime, "Warning history",
               [tx = app.warning_history_rx, edate, client = app.http_client, lon, lat, repaint = app.repaint] {
                 run_warning_history_task(tx, edate, client, lon, lat);
                 if (repaint) repaint();
               });
  }

  // LonLat holds longitude first, while the track selection below takes latitude first.
  const LonLat point{lon, lat};
  app.climatology_point = point;
  if (app.tornado_tracks.database) {
    app.climatology_tracks = dezova::select_segments_within_40km(*app.tornado_tracks.database, lat, lon);
    // Otherwise a point from a click made before the database was there would still count as
    // waiting.
    app.climatology_pending_point.reset();
    return;
  }
  // The tracks are selected when the database lands (the Climatology window's
  // intake).
  app.climatology_pending_point = point;
  if (app.runtime && app.http_client)
    spawn_tornado_climatology_load(app.tornado_tracks, *app.runtime, app.http_client, tornado_database_cache_path());
  else
    app.tornado_tracks.loading = true;  // no runtime in this record: the load stays asked for
}

PointWindowsOutcome draw_point_windows_window(App& app) {
  auto& ui = *app.ui;
  const auto& w = app.point_windows;
  bool& discussion_open = point_windows_flag(app, WindowKind::Afd);
  const date::time_zone* zone = point_windows_zone(app);
  PointWindowsView view;
  // An open window gets its part even with nothing loaded; null pointers and the loading flag tell
  // the drawing code what to show.
  if (discussion_open)
    view.discussion = DiscussionView{w.discussion ? &*w.discussion : nullptr, w.discussion_loading,
                                     w.discussion_error ? &*w.discussion_error : nullptr, zone};
  // A copy: the feed may replace the list while the window draws from it.
  std::vector<dezova::TropicalStorm> storms;
  if (ui.point_windows.tropical_open) {
    // Without a tropical feed the list stays empty and the window is still drawn. The copy is
    // declared outside this block so that it is alive at the drawing call.
    if (app.feeds.tropical) storms = app.feeds.tropical->storms;
    TropicalPanelView& t = view.tropical.emplace();
    t.storms = storms;
    t.selected_storm = ui.point_windows.selected_tropical_storm ? &*ui.point_windows.selected_tropical_storm : nullptr;
    // Any kind other than the discussion is shown as the advisory.
    t.kind = ui.point_windows.tropical_product_kind == kTropicalDiscussion ? TropicalProductKind::Discussion
                                                                           : TropicalProductKind::Advisory;
    t.fetching = app.product_text_loading;
    t.product = app.product_text ? &*app.product_text : nullptr;
    t.error = app.product_text_error ? &*app.product_text_error : nullptr;
  }
  if (ui.point_windows.sounding_open) {
    PointSoundingView& v = view.sounding.emplace();
    v.sounding_fetching = app.model_sounding_loading;
    v.sounding = app.model_sounding ? &*app.model_sounding : nullptr;
    v.sounding_error = app.model_sounding_error ? &*app.model_sounding_error : nullptr;
    v.observed_sounding = w.observed_sounding ? &*w.observed_sounding : nullptr;
    v.observed_station = w.observed_sounding_label;
    v.observed_sounding_error = w.observed_sounding_error ? &*w.observed_sounding_error : nullptr;
    v.show_observed_sounding = ui.point_windows.show_observed_sounding;
    v.sounding_forecast_hour = app.sounding_model_option;
    v.display_zone = zone;
    v.units = app.settings.velocity_unit;
  }
  if (ui.point_windows.forecast_open && !app.panes.empty()) {
    // With no point chosen yet the window falls back to 0, 0.
    const LonLat point = w.forecast_point.value_or(LonLat{0, 0});
    // The caches are searched by cell, not by exact point, so this key must be made the same way
    // as when the answers were stored.
    const ForecastCellKey key = forecast_cell_key(point[1], point[0]);
    // Looked up with find, so drawing adds no entries. Age is not tested here: an old answer is
    // shown until it is replaced.
    const auto observed = w.observation_cache.find(key);
    const auto gauge = w.gauge_cache.find(key);
    PointForecastView& f = view.forecast.emplace();
    f.lon = point[0];
    f.lat = point[1];
    f.forecast = &w.forecast;
    f.observation = observed != w.observation_cache.end() ? &observed->second.observation : nullptr;
    f.gauge = gauge != w.gauge_cache.end() ? &gauge->second.gauge : nullptr;
    f.zone = zone;
    if (w.nowcast) f.nowcast = *w.nowcast;
    // Whole seconds, rounded down: 12:00:05.9 becomes 12:00:05.
    f.now = std::chrono::floor<std::chrono::seconds>(app.frame_times.wall);
    view.forecast_anchor = ui.popover_anchor;
  }
  return draw_point_windows(view, discussion_open, ui.point_windows, ui.drawer);
}

}  // namespace gustline
