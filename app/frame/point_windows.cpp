#include "app/frame/point_windows.hpp"

#include <date/date.h>
#include <fmt/format.h>
#include <imgui.h>

#include <cmath>
#include <numbers>

#include "app/actions/action_host.hpp"
#include "app/alerts/cell_tracking.hpp"
#include "app/frame/fetch_starters.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/point_queries.hpp"
#include "app/pane/time_labels.hpp"
#include "app/platform/folders.hpp"
#include "app/state/app.hpp"
#include "app/state/point_starts.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/drawer/drawer.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/window_flags.hpp"
#include "app/ui/windows/forecast_window.hpp"
#include "app/ui/windows/sounding_window.hpp"
#include "base/clock.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "dezova/analysis/sweep_sample.hpp"
#include "dezova/feeds/reports/track_segments.hpp"

namespace gustline {
namespace {

constexpr std::string_view kPointWindowsLog = "gustline::ui";

const Pane* point_windows_active_pane(const App& app) {
  if (app.panes.empty()) return nullptr;
  return &app.panes.at(std::min(app.active_pane, app.panes.size() - 1));
}

const date::time_zone* point_windows_zone(const App& app) {
  const Pane* pane = point_windows_active_pane(app);
  return pane ? site_time_zone(pane->site, app.settings.time_display) : nullptr;
}

bool& point_windows_flag(App& app, WindowKind kind) { return *window_open_flag(*app.ui, kind); }

void discussion_window_phase(App& app, ActionHost& host) {
  bool& open = point_windows_flag(app, WindowKind::Afd);
  if (!open) return;
  auto& w = app.point_windows;
  auto window = show_side_drawer(app.ui->drawer, kDiscussionTitle, open, 0, 560, new_tool_window(kDiscussionTitle));
  if (!window) return;
  DiscussionOutcome outcome;
  if (begin_tool_window(*window)) {
    note_window(window->title);
    outcome =
        show_discussion_body(w.discussion ? &*w.discussion : nullptr, w.discussion_loading,
                             w.discussion_error ? &*w.discussion_error : nullptr, point_windows_zone(app));
  }
  ImGui::End();
  if (outcome.read) open_product_reader_or_say(app, *outcome.read, host);
  if (outcome.refresh) start_forecast_discussion_fetch(app);
}

void tropical_window_phase(App& app, ActionHost& host) {
  if (!app.tropical_window_open) return;
  auto window = show_side_drawer(app.ui->drawer, kTropicalProductsTitle, app.tropical_window_open, 0, 600,
                                 new_tool_window(kTropicalProductsTitle));
  if (!window) return;
  // A copy: the feed may replace the list while the window draws from it.
  const std::vector<dezova::TropicalStorm> storms =
      app.feeds.tropical ? app.feeds.tropical->storms : std::vector<dezova::TropicalStorm>{};
  TropicalPanelOutcome outcome;
  if (begin_tool_window(*window)) {
    note_window(window->title);
    TropicalPanelView view;
    view.storms = storms;
    view.selected_storm = app.selected_tropical_storm ? &*app.selected_tropical_storm : nullptr;
    view.kind = app.tropical_product_kind == kTropicalDiscussion ? TropicalProductKind::Discussion
                                                                 : TropicalProductKind::Advisory;
    view.fetching = app.product_text_loading;
    view.product = app.product_text ? &*app.product_text : nullptr;
    view.error = app.product_text_error ? &*app.product_text_error : nullptr;
    outcome = show_tropical_products_panel(view);
  }
  ImGui::End();
  if (outcome.select) app.selected_tropical_storm = *outcome.select;
  if (outcome.kind) app.tropical_product_kind = static_cast<std::uint8_t>(*outcome.kind);
  if (outcome.request)
    open_tropical_product(app, outcome.request->storm, static_cast<std::uint8_t>(outcome.request->kind));
  if (outcome.read) open_product_reader_or_say(app, *outcome.read, host);
}

void sounding_window_phase(App& app) {
  auto& w = app.point_windows;
  if (app.sounding_window_open) {
    auto window = show_side_drawer(app.ui->drawer, kPointSoundingTitle, app.sounding_window_open, 0, kPointSoundingWidth,
                                   new_tool_window(kPointSoundingTitle));
    if (window) {
      PointSoundingOutcome outcome;
      if (begin_tool_window(*window)) {
        note_window(window->title);
        PointSoundingView view;
        view.sounding_fetching = app.model_sounding_loading;
        view.sounding = app.model_sounding ? &*app.model_sounding : nullptr;
        view.sounding_error = app.model_sounding_error ? &*app.model_sounding_error : nullptr;
        view.observed_sounding = w.observed_sounding ? &*w.observed_sounding : nullptr;
        view.observed_station = w.observed_sounding_label;
        view.observed_sounding_error = w.observed_sounding_error ? &*w.observed_sounding_error : nullptr;
        view.show_observed_sounding = w.show_observed_sounding;
        view.sounding_forecast_hour = app.sounding_model_option;
        view.display_zone = point_windows_zone(app);
        outcome = draw_point_sounding_body(view);
      }
      ImGui::End();
      if (outcome.show_observed) w.show_observed_sounding = *outcome.show_observed;
      if (outcome.forecast_hour) {
        app.sounding_model_option = *outcome.forecast_hour;
        w.sounding_refetch = true;
      }
      if (outcome.csv) apply_csv_export(app, *outcome.csv);
    }
  }
  if (std::exchange(w.sounding_refetch, false)) start_model_sounding(app);
}

// The nowcast for this frame: recomputed when the volume, point or motion
// changed; dropped while the pane shows the archive.
void point_forecast_nowcast(App& app, Pane& pane, LonLat point) {
  auto& w = app.point_windows;
  if (!pane.live) {
    w.nowcast_key.reset();
    w.nowcast.reset();
    return;
  }
  const auto motion = mean_storm_motion(app.feeds.cells.cells);
  if (!motion) return;
  const std::string volume = pane.scan ? pane.scan->name : std::string();
  std::string key = nowcast_key_of(volume, point[0], point[1], *motion);
  if (w.nowcast_key == key) return;
  w.nowcast_key = std::move(key);
  w.nowcast.reset();
  if (!pane.scan) return;
  auto image = pane_sweep_image(*pane.scan, 0, pane.tilt, false, nullptr);
  if (!image || !*image) return;
  w.nowcast = sample_nowcast(**image, point[0], point[1], *motion);
}

void point_forecast_phase(App& app) {
  auto& w = app.point_windows;
  if (!w.forecast_open || app.panes.empty()) return;
  Pane& pane = app.panes.at(std::min(app.active_pane, app.panes.size() - 1));
  const LonLat point = w.forecast_point.value_or(LonLat{0, 0});
  point_forecast_nowcast(app, pane, point);
  const ForecastCellKey key = forecast_cell_key(point[1], point[0]);
  const auto observed = w.observation_cache.find(key);
  const auto gauge = w.gauge_cache.find(key);
  PointForecastView view;
  view.lon = point[0];
  view.lat = point[1];
  view.forecast = &w.forecast;
  view.observation = observed != w.observation_cache.end() ? &observed->second.observation : nullptr;
  view.gauge = gauge != w.gauge_cache.end() ? &gauge->second.gauge : nullptr;
  view.zone = point_windows_zone(app);
  if (w.nowcast) view.nowcast = *w.nowcast;
  view.now = std::chrono::floor<std::chrono::seconds>(app.frame_times.wall);
  ToolWindow window = new_tool_window(kPointForecastTitle);
  window.default_size = {460, 460};
  window.fixed_size = ImVec2{460, 460};
  if (app.ui->popover_anchor) {
    const UiRect area = ui_content_rect();
    window.fixed_pos = confine_to(area, {(*app.ui->popover_anchor)[0] + 12, (*app.ui->popover_anchor)[1] + 12}, {460, 460});
  }
  bool open = true;
  if (begin_tool_window(window, &open)) {
    note_window(window.title);
    draw_point_forecast(view);
  }
  ImGui::End();
  if (!open) w.forecast_open = false;
}

}  // namespace

void start_sounding_at(App& app, double lon, double lat) {
  auto& w = app.point_windows;
  app.sounding_model_option = 0;
  app.sounding_point = LonLat{lon, lat};
  start_model_sounding(app);
  app.model_sounding_error.reset();
  w.observed_sounding_label.clear();
  w.observed_sounding.reset();
  w.observed_sounding_error.reset();
  w.observed_results.drop();  // a late answer to the last click is dropped
  const auto nearest = nearest_upper_air_station(lat, lon);
  if (!nearest) return;  // the point keeps only its model sounding
  auto tx = w.observed_results.start();
  const UpperAirStation station = upper_air_stations()[nearest->index];
  const Pane* pane = point_windows_active_pane(app);
  const std::string volume = pane && pane->scan ? pane->scan->name : std::string();
  const base::SysTime launch = sounding_launch_time(volume, app.frame_times.wall);
  w.observed_sounding_label = observed_sounding_label(station, launch);
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Observed sounding",
             [tx, client = app.http_client, station, launch, repaint = app.repaint] {
               run_observed_sounding_task(tx, app_dir("cache"), *client, station, launch);
               if (repaint) repaint();
             });
}

void start_climatology_at(App& app, double lon, double lat, base::SysTime now) {
  point_windows_flag(app, WindowKind::Climatology) = true;
  app.tornado_tracks.error.reset();
  app.warning_history.reset();

  if (app.warning_history_rx) app.warning_history_rx->close();
  app.warning_history_rx = base::make_channel<WarningHistoryReply>();
  if (app.runtime && app.http_client) {
    const std::string edate = date::format("%Y-%m-%d", std::chrono::floor<std::chrono::days>(now));
    spawn_task(*app.runtime, "Warning history",
               [tx = app.warning_history_rx, edate, client = app.http_client, lon, lat, repaint = app.repaint] {
                 run_warning_history_task(tx, edate, client, lon, lat);
                 if (repaint) repaint();
               });
  }

  const LonLat point{lon, lat};
  app.climatology_point = point;
  if (app.tornado_tracks.database) {
    app.climatology_tracks = dezova::select_segments_within_40km(*app.tornado_tracks.database, lat, lon);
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

std::string nowcast_key_of(std::string_view volume, double lon, double lat, const CellMotion& m) {
  return fmt::format("{}|{:.4f},{:.4f}|{},{}", volume, lon, lat, m.direction_deg, m.speed_kt);
}

std::optional<std::vector<NowcastSample>> sample_nowcast(const dezova::SweepImage& image, double lon, double lat,
                                                         const CellMotion& m) {
  if (!(m.speed_kt > 1.0f)) return std::nullopt;
  double heading = std::fmod(static_cast<double>(m.direction_deg) + 180.0, 360.0);
  if (heading < 0) heading += 360.0;
  std::vector<NowcastSample> out;
  out.reserve(61);
  for (int minute = 0; minute <= 60; ++minute) {
    const double km = static_cast<double>(m.speed_kt) * 1.852 * minute / 60.0;
    const auto at = minute == 0 ? std::array<double, 2>{lon, lat} : destination_point(lon, lat, heading, km);
    const auto sample = dezova::sample_sweep_image(image, at[0], at[1]);
    if (!sample)
      out.emplace_back(std::nullopt);
    else if (!sample->value || sample->range_folded)
      out.emplace_back(-std::numeric_limits<float>::infinity());
    else
      out.emplace_back(*sample->value);
  }
  return out;
}

base::Result<std::string> open_product_reader(const ProductReaderRequest& request, ActionHost& host) {
  const auto failed = [](std::string why) {
    base::log_warn(kPointWindowsLog, "reader failed: {}", why);
    return base::fail(std::move(why));
  };
  const auto cache = app_dir("cache");
  if (!cache) return failed("no cache directory");
  std::error_code ec;
  std::filesystem::create_directories(*cache, ec);
  if (ec) return failed(ec.message());
  const std::filesystem::path path = *cache / product_reader_file_name(request.title);
  if (auto s =
          base::write_file_atomic(path, product_reader_page(request.title, request.issued, request.text));
      !s)
    return failed(s.error());
  // Only pages of the cache folder go to the desktop's opener.
  const auto absolute = std::filesystem::absolute(path, ec);
  if (ec || absolute.parent_path() != std::filesystem::absolute(*cache, ec))
    return failed("page outside the cache folder");
  host.open_address(product_reader_file_url(absolute));
  return absolute.string();
}

void open_product_reader_or_say(App& app, const ProductReaderRequest& request, ActionHost& host) {
  if (auto page = open_product_reader(request, host); !page)
    push_status_toast(app, fmt::format("Couldn't write the reading page \u2014 {}", page.error()),
                      ToastKind::Error);
}

void point_windows_phase(App& app, ActionHost& host, std::chrono::steady_clock::time_point now) {
  take_point_window_answers(app, now);
  discussion_window_phase(app, host);
  tropical_window_phase(app, host);
  sounding_window_phase(app);
  point_forecast_phase(app);
}

}  // namespace gustline
