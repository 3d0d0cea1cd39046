#include "app/frame/panel_phase.hpp"

#include <algorithm>
#include <utility>

#include <fmt/core.h>
#include <imgui.h>

#include "app/actions/palette_actions.hpp"
#include "app/frame/basemap_popup.hpp"
#include "app/frame/chrome_phase.hpp"
#include "app/frame/feed_results.hpp"
#include "app/frame/palette_run.hpp"
#include "app/frame/tile_pack.hpp"
#include "app/platform/folders.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/app_tasks.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/ui_state.hpp"
#include "base/clock.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

std::string panel_pin_label(std::string_view name) {
  std::string_view head = name.substr(0, name.find(','));
  const auto first = head.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = head.find_last_not_of(" \t\r\n");
  return std::string(head.substr(first, last - first + 1));
}

}  // namespace

void start_place_search(App& app, std::string query, PlaceSearchOrigin origin) {
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Place search",
             [query = std::move(query), origin, client = std::shared_ptr<const base::HttpClient>(app.http_client),
              results = app.place_search.place_results, repaint = app.repaint] {
               results->send(PlaceSearchAnswer{origin, dezova::geocode_place_search(*client, query)});
               if (repaint) repaint();
             });
}

void centre_active_pane(App& app, double lon, double lat, double min_zoom) {
  Pane& pane = active_pane(app);
  pane.center_x = mercator_x(lon);
  pane.center_y = mercator_y(lat);
  pane.zoom = std::max(pane.zoom, min_zoom);
}

void drain_place_search(App& app, Instant now) {
  auto& ps = app.place_search;
  while (auto answer = ps.place_results->try_recv()) {
    if (answer->origin == PlaceSearchOrigin::Panel) {
      ps.search_pending = false;
      if (!answer->place) {
        ps.search_status = {answer->place.error(), now};
        continue;
      }
      const dezova::PlaceMatch& p = *answer->place;
      centre_active_pane(app, p.lon, p.lat, 9);
      ps.search_pin = SearchPin{panel_pin_label(p.label), p.lat, p.lon, now};
      ps.search_status = {p.label, now};
    } else {
      ps.marker_search_busy = false;
      if (!answer->place) {
        ps.marker_status = answer->place.error();
        continue;
      }
      const dezova::PlaceMatch& p = *answer->place;
      Marker m;
      m.id = new_short_id();
      m.name = p.label;
      m.lat = p.lat;
      m.lon = p.lon;
      app.settings.markers.push_back(std::move(m));
      if (!try_save_settings(app.settings)) base::log_warn("gustline::app", "settings save failed after a new marker");
      centre_active_pane(app, p.lon, p.lat, 9);
      ps.marker_status = fmt::format("Added \"{}\"", p.label);
      ps.marker_address.clear();
    }
  }
}

void apply_layer_options_outcome(App& app, const LayerOptionsOutcome& o) {
  const LayerOptionValues before = layer_options_view(app).values;
  const LayerOptionValues& v = o.values;
  FetchStarts& s = app.fetch_starts;
  Settings& st = app.settings;
  const auto put = [](auto& target, const auto& was, const auto& now) {
    if (now != was) target = now;
  };
  put(app.spc_outlook_day, before.spc_outlook_day, v.spc_outlook_day);
  put(app.spc_outlook_kind, before.spc_hazard, v.spc_hazard);
  put(app.ero_day, before.rainfall_outlook_day, v.rainfall_outlook_day);
  put(app.wssi_day, before.winter_impacts_day, v.winter_impacts_day);
  put(app.rotation_track_minutes, before.rotation_window_min, v.rotation_window_min);
  put(app.mesh_window_minutes, before.hail_swath_window_min, v.hail_swath_window_min);
  put(s.snow_analysis_window, before.snow_analysis_window_h, v.snow_analysis_window_h);
  put(app.scit_tracks, before.scit_tracks, v.scit_tracks);
  put(app.arrival_cones, before.arrival_cones, v.arrival_cones);
  put(app.nowcast_minutes, before.nowcast_lead_min, v.nowcast_lead_min);
  put(app.alert_filter, before.alert_filter, v.alert_filter);
  if (v.tropical_wind_on != before.tropical_wind_on || v.tropical_wind_kt != before.tropical_wind_kt) {
    s.tropical_wind_radii = v.tropical_wind_on ? 1 : 0;
    s.tropical_wind_radii_kt = v.tropical_wind_kt;
  }
  if (v.storm_surge != before.storm_surge) s.tropical_storm_surge = v.storm_surge ? 1 : 0;
  put(s.global_model, before.global_model, v.global_model);
  put(s.global_model_hour, before.global_forecast_hour, v.global_forecast_hour);
  put(app.model_diff_selector, before.diff_field, v.diff_field);
  put(s.meso_model, before.environment_model, v.environment_model);
  put(app.contour_field, before.contour_field, v.contour_field);
  put(s.hrrr_hour, before.future_radar_hour, v.future_radar_hour);
  if (v.cape_parcel != before.cape_parcel) s.cape_mixed_layer = v.cape_parcel == 1;
  put(s.srh_depth_km, before.srh_depth_km, v.srh_depth_km);
  put(st.spotter_range_km, before.spotter_range_km, v.spotter_range_km);
  put(st.etop_dbz, before.etop_dbz, v.etop_dbz);
  put(st.lightning_minutes, before.lightning_minutes, v.lightning_minutes);
  put(st.glm_goes_west, before.glm_goes_west, v.glm_goes_west);
  put(st.detectors, before.detectors, v.detectors);
  for (const GridOverlayKind kind : o.requests.refetch) s.grid_started_at.erase(kind);

  namespace rq = layer_request;
  const LayerOptionRequests& r = o.requests;
  FeedStores& f = app.feeds;
  if (r.spc_outlook_changed && app.spc_outlook_day == 1) f.outlook_slots[0].clear();
  if (r.rainfall_outlook_changed) {
    f.excessive_rainfall.clear();
    if (app.ero_day >= 1 && app.ero_day <= 3) spawn_app_task(app, rq::ExcessiveRainfall{app.ero_day});
  }
  if (r.winter_outlook_changed) {
    f.winter_severity.clear();
    if (app.wssi_day >= 1 && app.wssi_day <= 3) spawn_app_task(app, rq::WinterSeverity{app.wssi_day});
  }
  if (r.layers_changed) {
    const std::uint8_t day = app.spc_outlook_day;
    if (day >= 1 && day <= 8 && f.outlook_slots[day - 1].empty())
      spawn_app_task(app, rq::SpcOutlook{day == 1 ? app.spc_outlook_kind : std::uint8_t{0}, day});
    collect_visible_warning_features(app);
  }
}

void apply_main_panel_outcome(App& app, MainPanelOutcome o, WindowRequests& window, ActionHost& host,
                              Instant now) {
  if (o.layer_options) apply_layer_options_outcome(app, *o.layer_options);
  if (o.close) app.ui->panel_open = false;
  if (o.alerts_tab) overlay_on(app.overlays, OverlayKind::AlertPanel) = *o.alerts_tab;
  if (o.mute) app.settings.mute_alerts = *o.mute;
  if (o.open_site_dialog && !app.ui->site_dialog) app.ui->site_dialog = SiteDialogState{};
  Pane& pane = active_pane(app);
  if (o.tilt) {
    pane.tilt = *o.tilt;
    app.radar_build_keys.erase(app.active_pane);
  }
  if (o.alert) centre_active_pane(app, o.alert->lon, o.alert->lat, 8);
  // Product options.
  const ProductOptionsEdit& e = o.options;
  if (e.precip_tint && *e.precip_tint != app.settings.precip_tint) {
    app.settings.precip_tint = *e.precip_tint;
    if (!try_save_settings(app.settings)) base::log_warn("gustline::app", "settings save failed");
  }
  if (e.dealias) app.settings.dealias_velocity = *e.dealias;
  if (e.srv) pane.srv = *e.srv;
  if (e.motion_dir) pane.storm_motion_dir_deg = clamp_finite(*e.motion_dir, 0, 359, 0);
  if (e.motion_kt) pane.storm_motion_kt = clamp_finite(*e.motion_kt, 0, 150, 0);
  if (e.from_cells)
    if (const auto motion = mean_cell_motion(app.feeds.cells.cells)) {
      pane.storm_motion_dir_deg = motion->dir_deg;
      pane.storm_motion_kt = clamp_finite(motion->speed_kt, 0, 150, 0);
      pane.srv = true;
    }
  const std::size_t m = std::min<std::size_t>(pane.product, kPaneProducts - 1);
  if (e.threshold_on) pane.threshold_on[m] = *e.threshold_on;
  if (e.threshold) {
    const MomentRange r = moment_threshold_range(pane.product, app.settings.velocity_unit);
    pane.thresholds[m] = clamp_finite(*e.threshold, r.min, r.max, (r.min + r.max) / 2);
  }
  if (e.srv || e.motion_dir || e.motion_kt || e.from_cells || e.threshold_on || e.threshold)
    app.radar_build_keys.erase(app.active_pane);
  if (o.layer_order && *o.layer_order != app.settings.layer_order) {
    app.settings.layer_order = std::move(*o.layer_order);
    if (!try_save_settings(app.settings)) base::log_warn("gustline::app", "settings save failed");
  }
  if (o.place_request && !app.place_search.search_pending) {
    app.place_search.search_pending = true;
    app.place_search.search_status = {"Searching…", now};
    start_place_search(app, std::move(*o.place_request), PlaceSearchOrigin::Panel);
  }
  if (o.map.basemap) choose_active_basemap(app, *o.map.basemap);
  request_basemap_previews(app, o.map.wanted_previews);
  if (o.map.smooth) {
    app.settings.smooth_radar = *o.map.smooth;
    for (Pane& p : app.panes) p.smooth = *o.map.smooth;
  }
  apply_startup_pack_outcome(app, o.map.startup);
  if (o.command) {
    run_palette_action(app, *o.command, host);
    app.ui->panel_search_text.clear();
  }
  apply_app_menu_outcome(app, o.menu, window, host);
}

WindowRequests panel_phase(App& app, const PanelFrame& frame, ActionHost& host) {
  WindowRequests window;
  drain_place_search(app, frame.now);
  // A focus request lasts only while the panel is shown, until its field takes it.
  if (!app.ui->panel_open || app.ui->streamer_mode) {
    app.ui->focus_panel_search = false;
    return window;
  }
  // A drawer page takes the panel's column: the panel waits, still open,
  // until the page closes.
  if (app.ui->drawer.frame_nr == static_cast<std::uint64_t>(ImGui::GetFrameCount()) && !app.ui->drawer.stack.empty())
    return window;
  show_hint_once(app, "info_links", "Rows with an \u24d8 explain themselves \u2014 click it for what the abbreviation means");
  const base::UtcTime utc_now = std::chrono::time_point_cast<std::chrono::nanoseconds>(app.frame_times.wall);
  take_basemap_thumbnails(app);
  const MainPanelView view = main_panel_view(app, chrome_accent(app.settings, frame.os_dark), frame.window_height,
                                             utc_now, basemap_thumbnail_lookup(app));
  MainPanelOutcome out = draw_main_panel(view, app.ui->panel_search_text, app.ui->focus_panel_search);
  if (out.tour_rows) add_tour_anchor(app.ui->tour, 1, *out.tour_rows);
  if (out.tour_panel) {
    add_tour_anchor(app.ui->tour, 2, *out.tour_panel);
    app.ui->tour.panel_drawn = true;
  }
  apply_main_panel_outcome(app, std::move(out), window, host, frame.now);
  return window;
}

}  // namespace gustline
