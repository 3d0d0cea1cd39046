#include "app/frame/panel_phase.hpp"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "app/actions/palette_actions.hpp"
#include "app/frame/chrome_phase.hpp"
#include "app/frame/tile_pack.hpp"
#include "app/platform/folders.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tasks/task_errors.hpp"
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

void apply_main_panel_outcome(App& app, MainPanelOutcome o, WindowRequests& window, ActionHost& host,
                              Instant now) {
  if (o.close) app.panel_open = false;
  if (o.alerts_tab) overlay_on(app.overlays, OverlayKind::AlertPanel) = *o.alerts_tab;
  if (o.mute) app.settings.mute_alerts = *o.mute;
  if (o.open_site_dialog && !app.site_dialog) app.site_dialog = SiteDialogState{};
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
  if (o.map.basemap) {
    pane.basemap = *o.map.basemap;
    app.settings.basemap = std::string(basemap_key(*o.map.basemap));
  }
  if (o.map.smooth) {
    app.settings.smooth_radar = *o.map.smooth;
    for (Pane& p : app.panes) p.smooth = *o.map.smooth;
  }
  apply_startup_pack_outcome(app, o.map.startup);
  if (o.command) {
    run_palette_action(app, *o.command, host);
    app.panel_search_text.clear();
  }
  apply_app_menu_outcome(app, o.menu, window, host);
}

WindowRequests panel_phase(App& app, const PanelFrame& frame, ActionHost& host) {
  WindowRequests window;
  drain_place_search(app, frame.now);
  // A focus request lasts only while the panel is shown, until its field takes it.
  if (!app.panel_open || app.streamer_mode) {
    app.focus_panel_search = false;
    return window;
  }
  const base::UtcTime utc_now = std::chrono::time_point_cast<std::chrono::nanoseconds>(base::clock().now());
  const MainPanelView view =
      main_panel_view(app, chrome_accent(app.settings, frame.os_dark), frame.window_height, utc_now);
  MainPanelOutcome out = draw_main_panel(view, app.panel_search_text, app.focus_panel_search);
  apply_main_panel_outcome(app, std::move(out), window, host, frame.now);
  return window;
}

}  // namespace gustline
