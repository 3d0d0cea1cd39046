/*
 * Carries the side panel's answers into the app's record and starts the saves, fetches and
 * searches that follow from them. apply_main_panel_outcome takes one frame's outcome and skips the
 * optionals left empty. A place search spans frames: it is marked pending when started, and
 * drain_place_search later clears the mark and acts on the answer. Edits that alter the active
 * pane's tilt, motion or threshold also erase its entry in radar_build_keys, so the key of the
 * earlier picture does not linger.
 */
#include "app/ui/panel/panel_apply.hpp"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "app/platform/folders.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/alert_mute.hpp"
#include "app/state/app.hpp"
#include "app/state/settings_copy.hpp"
#include "app/state/app_tasks.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/widgets/basemap_choice.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

// Keeps the text before the first comma, trimmed: " Tulsa , Oklahoma" gives "Tulsa". Without a
// comma find returns npos and substr keeps the whole name; a blank head gives an empty label.
std::string panel_pin_label(std::string_view name) {
  std::string_view head = name.substr(0, name.find(','));
  const auto first = head.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = head.find_last_not_of(" \t\r\n");
  return std::string(head.substr(first, last - first + 1));
}

}  // namespace

void centre_active_pane(App& app, double lon, double lat, double min_zoom) {
  Pane& pane = active_pane(app);
  pane.center_x = mercator_x(lon);
  pane.center_y = mercator_y(lat);
  // Only ever zooms in: with a minimum of 9, a pane at 5 goes to 9 and one at 11 stays there.
  pane.zoom = std::max(pane.zoom, min_zoom);
}

void drain_place_search(App& app, Instant now) {
  auto& ps = app.place_search;
  // Takes answers until none is waiting. If two places arrive together both are handled, and the
  // later one decides where the map ends up.
  while (auto answer = ps.place_results->try_recv()) {
    if (answer->origin == PlaceSearchOrigin::Panel) {
      // Cleared before the error check, so a failed search also lets the next one start;
      // apply_main_panel_outcome turns requests away while this is set.
      ps.search_pending = false;
      if (!answer->place) {
        // A failure changes only the status: the map and any earlier pin stay as they were.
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
      // The marker is moved from here, so the lines below read the place `p`, which lives in
      // `answer` until the end of this pass. The save is requested after the push so that it
      // covers the new marker.
      app.settings.markers.push_back(std::move(m));
      request_settings_save(app, app);
      centre_active_pane(app, p.lon, p.lat, 9);
      ps.marker_status = fmt::format("Added \"{}\"", p.label);
      // Reached only on success; after an error the typed address is kept for another try.
      ps.marker_address.clear();
    }
  }
}

void apply_layer_options_edit(App& app, const LayerOptionsEdit& edit) {
  const LayerOptionValues& v = edit.values;
  FetchStarts& s = app.fetch_starts;
  Settings& st = app.settings;
  using O = LayerOption;
  // Only options named in `changed` are copied; `values` holds a value for the others too, and
  // those are ignored.
  for (const LayerOption option : edit.changed) {
    switch (option) {
      case O::spc_outlook_day: app.spc_outlook_day = v.spc_outlook_day; break;
      case O::spc_hazard: app.spc_outlook_kind = v.spc_hazard; break;
      case O::rainfall_outlook_day: app.ero_day = v.rainfall_outlook_day; break;
      case O::winter_impacts_day: app.wssi_day = v.winter_impacts_day; break;
      case O::rotation_window_min: app.rotation_track_minutes = v.rotation_window_min; break;
      case O::hail_swath_window_min: app.mesh_window_minutes = v.hail_swath_window_min; break;
      case O::snow_analysis_window_h: s.snow_analysis_window = v.snow_analysis_window_h; break;
      case O::scit_tracks: app.scit_tracks = v.scit_tracks; break;
      case O::arrival_cones: app.arrival_cones = v.arrival_cones; break;
      case O::nowcast_lead_min: app.nowcast_minutes = v.nowcast_lead_min; break;
      case O::alert_filter: app.alert_filter = v.alert_filter; break;
      case O::tropical_wind_on: s.tropical_wind_radii = v.tropical_wind_on ? 1 : 0; break;
      case O::tropical_wind_kt: s.tropical_wind_radii_kt = v.tropical_wind_kt; break;
      case O::storm_surge: s.tropical_storm_surge = v.storm_surge ? 1 : 0; break;
      case O::global_model: s.global_model = v.global_model; break;
      case O::global_forecast_hour: s.global_model_hour = v.global_forecast_hour; break;
      case O::diff_field: app.model_diff_selector = v.diff_field; break;
      case O::environment_model: s.meso_model = v.environment_model; break;
      case O::contour_field: app.contour_field = v.contour_field; break;
      case O::future_radar_hour: s.hrrr_hour = v.future_radar_hour; break;
      // Parcel 1 sets the mixed-layer flag, and any other value clears it.
      case O::cape_parcel: s.cape_mixed_layer = v.cape_parcel == 1; break;
      case O::srh_depth_km: s.srh_depth_km = v.srh_depth_km; break;
      case O::spotter_range_km: st.spotter_range_km = v.spotter_range_km; break;
      case O::etop_dbz: st.etop_dbz = v.etop_dbz; break;
      case O::lightning_minutes: st.lightning_minutes = v.lightning_minutes; break;
      case O::glm_goes_west: st.glm_goes_west = v.glm_goes_west; break;
      case O::detectors: st.detectors = v.detectors; break;
    }
  }
}

void apply_layer_options_outcome(App& app, const LayerOptionsOutcome& o) {
  // Must come first: the requests below read the outlook days from the record, and would otherwise
  // fetch for the previous day.
  if (o.edit) apply_layer_options_edit(app, *o.edit);
  FetchStarts& s = app.fetch_starts;
  // Refetching a grid here means forgetting its start entry; no task is spawned for it in this
  // function.
  for (const GridOverlayKind kind : o.requests.refetch) s.grid_started_at.erase(kind);

  namespace rq = layer_request;
  const LayerOptionRequests& r = o.requests;
  FeedStores& f = app.feeds;
  // The hazard kind matters to day 1 alone, as the fetch below passes 0 for other days. Emptying
  // slot 0 is what lets the `layers_changed` branch fetch it again.
  if (r.spc_outlook_changed && app.spc_outlook_day == 1) f.outlook_slots[0].clear();
  if (r.rainfall_outlook_changed) {
    // Discarded even when the new day is outside 1 to 3, in which case nothing is fetched and the
    // store stays empty.
    f.excessive_rainfall.clear();
    if (app.ero_day >= 1 && app.ero_day <= 3)
      spawn_app_task({app, app, app}, rq::ExcessiveRainfall{app.ero_day});
  }
  if (r.winter_outlook_changed) {
    f.winter_severity.clear();
    if (app.wssi_day >= 1 && app.wssi_day <= 3)
      spawn_app_task({app, app, app}, rq::WinterSeverity{app.wssi_day});
  }
  if (r.layers_changed) {
    const std::uint8_t day = app.spc_outlook_day;
    // The range test comes first because it guards the index: day 3 reads slot 2, while day 0 must
    // never reach the subtraction. A slot already filled is not fetched again.
    if (day >= 1 && day <= 8 && f.outlook_slots[day - 1].empty())
      spawn_app_task({app, app, app}, rq::SpcOutlook{day == 1 ? app.spc_outlook_kind : std::uint8_t{0}, day});
  }
}

void apply_main_panel_outcome(App& app, const MainPanelOutcome& o, Instant now) {
  if (o.layer_options) apply_layer_options_outcome(app, *o.layer_options);
  if (o.close) app.ui->panel->open = false;
  if (o.alerts_tab) overlay_on(app.overlays, OverlayKind::AlertPanel) = *o.alerts_tab;
  if (o.mute) set_alerts_muted(app.settings, *o.mute);
  if (o.open_site_dialog) open_site_dialog(*app.ui);
  Pane& pane = active_pane(app);
  if (o.tilt) {
    choose_pane_tilt(pane, *o.tilt);
    app.radar_build_keys.erase(app.active_pane);
  }
  if (o.alert) centre_active_pane(app, o.alert->lon, o.alert->lat, 8);
  // Product options.
  const ProductOptionsEdit& e = o.options;
  // Compared with the stored value so that an unchanged answer does not cause a save.
  if (e.precip_tint && *e.precip_tint != app.settings.precip_tint) {
    app.settings.precip_tint = *e.precip_tint;
    request_settings_save(app, app);
  }
  if (e.dealias) app.settings.dealias_velocity = *e.dealias;
  if (e.srv) pane.srv = *e.srv;
  // A direction is held at the ends of the range, not wrapped round: 400 becomes 359, not 40.
  if (e.motion_dir) pane.storm_motion_dir_deg = clamp_finite(*e.motion_dir, 0, 359, 0);
  if (e.motion_kt) pane.storm_motion_kt = clamp_finite(*e.motion_kt, 0, 150, 0);
  // Runs after the typed motion, so the cells' mean wins if both came in one outcome. It also
  // turns storm-relative on; with no mean to be had, the motion stays as it is.
  if (e.from_cells)
    if (const auto motion = mean_cell_motion(app.feeds.cells.cells)) {
      pane.storm_motion_dir_deg = motion->dir_deg;
      pane.storm_motion_kt = clamp_finite(motion->speed_kt, 0, 150, 0);
      pane.srv = true;
    }
  // Thresholds are kept by moment within the pane, so products sharing a moment share one
  // threshold.
  const std::size_t m = dezova::moment_index(dezova::moment_info(pane.product).moment);  // past the table: its last row
  if (e.threshold_on) pane.threshold_on[m] = *e.threshold_on;
  if (e.threshold) {
    // The limits depend on the product and the velocity unit. The middle of the range is the
    // fallback: 35 for limits of 10 and 60.
    const MomentRange r = moment_threshold_range(pane.product, app.settings.velocity_unit);
    pane.thresholds[m] = clamp_finite(*e.threshold, r.min, r.max, (r.min + r.max) / 2);
  }
  if (e.srv || e.motion_dir || e.motion_kt || e.from_cells || e.threshold_on || e.threshold)
    app.radar_build_keys.erase(app.active_pane);
  if (o.layer_order && *o.layer_order != app.settings.layer_order) {
    app.settings.layer_order = *o.layer_order;
    request_settings_save(app, app);
  }
  // One panel search at a time: a request made while another is pending is dropped, not queued.
  if (o.place_request && !app.place_search.search_pending) {
    app.place_search.search_pending = true;
    app.place_search.search_status = {"Searching…", now};
    // The origin travels with the search and sends its answer to the panel's branch of
    // drain_place_search, not the one that saves a marker.
    start_place_search(app.place_search, app, *o.place_request, PlaceSearchOrigin::Panel);
  }
  if (o.map.basemap) choose_active_basemap(app, app, *o.map.basemap);
  request_basemap_previews(app, o.map.wanted_previews);
  if (o.map.smooth) {
    app.settings.smooth_radar = *o.map.smooth;
    // Each pane holds its own copy of the switch, so all of them are updated along with the
    // setting, not just the active one.
    for (Pane& p : app.panes) p.smooth = *o.map.smooth;
  }
}

}  // namespace gustline
