/*
 * Copies what the side panel shows out of the application's state into plain view structs.
 * main_panel_view gathers the whole panel from the active pane, the settings and the overlays, and
 * calls layer_options_view for the layer values. Both look the pane up with at(), so the active
 * index must be valid. The other functions are pure rules that work from their arguments alone.
 */
#include "app/ui/panel/panel_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "app/pane/pane_scan.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/state/view_bounds.hpp"
#include "app/ui/catalogue/catalogue_list.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

// The limits stay in the stored unit whatever the user picked; only the unit text and the factor
// change. With knots a stored 10 m/s is shown as 19.4 kt, while a moment that is no wind speed
// keeps its own unit and a factor of 1.
MomentRange moment_threshold_range(dezova::Moment moment, VelocityUnit unit) {
  const dezova::MomentInfo& row = dezova::moment_info(moment);
  MomentRange r{row.low, row.high, row.unit, 1};
  if (row.wind_speed) {
    switch (unit) {
      case VelocityUnit::Knots:
        r.unit = "kt", r.factor = 1.943844f;
        break;
      case VelocityUnit::MetersPerSecond:
        r.unit = "m/s", r.factor = 1;
        break;
      case VelocityUnit::Mph:
        r.unit = "mph", r.factor = 2.236936f;
        break;
    }
  }
  return r;
}

float clamp_finite(float v, float lo, float hi, float fallback) {
  // Tested first because std::clamp hands NaN back unchanged. Infinity takes the fallback too, not
  // the nearer limit. The fallback is then clamped as well, so 400 for a range of 0 to 359 gives
  // 359, and one that is not finite gives `lo`.
  if (!std::isfinite(v)) v = std::isfinite(fallback) ? fallback : lo;
  return std::clamp(v, lo, hi);
}

// Averaged as plain numbers, 350 and 10 degrees would give 180. Summed as vectors, two cells with
// those directions at 20 kt give 0 degrees and about 19.7 kt, while equal and opposite motions
// cancel to a speed near 0.
std::optional<PanelCellMotion> mean_cell_motion(std::span<const dezova::StormCell> cells) {
  double sx = 0, sy = 0;
  std::size_t n = 0;
  for (const auto& c : cells) {
    // A cell without both values is left out of `n` as well as the sums, so it does not pull the
    // mean towards zero.
    if (!c.movement_deg || !c.movement_kt) continue;
    const double d = *c.movement_deg, s = *c.movement_kt;
    if (!std::isfinite(d) || !std::isfinite(s)) continue;
    const double t = d * std::numbers::pi / 180.0;
    sx += s * std::cos(t);
    sy += s * std::sin(t);
    ++n;
  }
  if (n == 0) return std::nullopt;
  const double mx = sx / static_cast<double>(n), my = sy / static_cast<double>(n);
  double dir = std::fmod(std::atan2(my, mx) * 180.0 / std::numbers::pi, 360.0);
  // atan2 gives -180 to 180, so a negative angle gets a full turn added: -90 becomes 270.
  if (dir < 0) dir += 360.0;
  if (dir >= 360.0) dir = 0;
  return PanelCellMotion{static_cast<float>(dir), static_cast<float>(std::hypot(mx, my))};
}

// At zoom 1 a window 900 high leaves 758. One 250 high would leave 108, so the floor of 160
// applies and the panel takes more than the room left.
float main_panel_height(float window_height, float zoom) {
  return std::max(window_height - 142.0f * zoom, 160.0f * zoom);
}

// The first of catalogue_matches counts as the best, so the order that function gives decides what
// is picked.
std::optional<std::size_t> best_catalogue_match(std::span<const CommandEntry> catalogue, std::string_view query) {
  if (query.empty()) return std::nullopt;
  const auto matches = catalogue_matches(catalogue, query);
  if (matches.empty()) return std::nullopt;
  return matches.front();
}

MainPanelView main_panel_view(App& app, const Rgb& accent, float window_height, base::UtcTime now,
                              const BasemapThumbnailLookup& thumbnails) {
  MainPanelView v;
  v.accent = accent;
  v.alerts_tab = overlay_on(app.overlays, OverlayKind::AlertPanel);
  v.tour_products = tour_at_step(*app.ui, 1);
  // One set of bounds serves both the alert cards and the pack estimate, so the two describe the
  // same view.
  const ViewBounds b = active_pane_view_bounds(app);
  v.alerts = alert_cards_view(alerts_in_view(app.alert_features, b), now);
  v.mute = app.settings.mute_alerts;
  const Pane& pane = app.panes.at(app.active_pane);
  v.alerts_feed = feed_list_note(app.freshness, layer_slot_of(layer_request::ActiveAlerts{}), "Warnings",
                                 app.clock->now(), site_time_zone(pane.site, app.settings.time_display));
  v.site = pane.site && !pane.site->empty() ? *pane.site : "Pick a site";
  v.product = pane.product == dezova::Moment::Velocity && pane.srv
                  ? std::string("Storm rotation (SRV)")
                  : std::string(dezova::moment_info(pane.product).title);
  // Without a loaded scan the tilt list stays empty, yet the pane's tilt is copied all the same.
  // Check `tilt` against the list before using it as an index.
  if (pane.scan) v.tilts = pane.scan->tilt_angles;
  v.tilt = pane.tilt;
  ProductOptionsView& o = v.options;
  o.moment = pane.product;
  o.precip_tint = app.settings.precip_tint;
  o.dealias = app.settings.dealias_velocity;
  o.srv = pane.srv;
  // Only the copy that is shown is held to the range; the pane keeps its own value.
  o.motion_dir = clamp_finite(pane.storm_motion_dir_deg, 0, 359, 0);
  o.motion_kt = clamp_finite(pane.storm_motion_kt, 0, 150, 0);
  const std::size_t m = dezova::moment_index(dezova::moment_info(pane.product).moment);  // past the table: its last row
  o.threshold_on = pane.threshold_on[m];
  o.threshold = pane.thresholds[m];
  o.range = moment_threshold_range(pane.product, app.settings.velocity_unit);
  v.catalogue = build_command_registry(app, app, app);
  v.layer_order = app.settings.layer_order;
  v.height = main_panel_height(window_height, app.ui_zoom);
  PackInputs pack;
  // What the pack would fetch is what the pane shows: "auto" as the theme has it.
  pack.kind = resolve_basemap(pane.basemap, app.style_dark);
  pack.bounds = b;
  pack.zooms = active_pane_tile_zoom_range(app, app, app);
  pack.hires_dem = app.settings.pack_hires_dem;
  pack.include_vector = app.settings.pack_include_vector;
  pack.include_satellite = app.settings.pack_include_satellite;
  // Without a tile store the keys and the custom source keep their PackInputs defaults, and the
  // estimate still runs.
  if (app.tile_store) {
    pack.mapbox_token = app.tile_store->mapbox_key;
    pack.maptiler_key = app.tile_store->maptiler_key;
    pack.custom_template = app.tile_store->custom_template;
    pack.custom_max_zoom = app.tile_store->custom_max_zoom;
  }
  pack.vector_source_known = app.vector_tiles.has_value();
  v.map = map_section_view(pane.basemap, app.settings, offline_pack_estimate(pack), thumbnails);
  // Written into the result of map_section_view, so these lines must follow that assignment, which
  // would overwrite them.
  v.map.startup.pane_site = pane.site;
  v.map.startup.running = app.tile_pack.job.has_value();
  v.map.startup.total = app.tile_pack.total;
  v.map.startup.received = app.tile_pack.received;
  v.map.startup.failed = app.tile_pack.failed;
  v.layer_options = layer_options_view(app);
  v.menu = app_menu_view(app);
  return v;
}

LayerOptionsView layer_options_view(const App& app) {
  LayerOptionsView v;
  const Pane& pane = app.panes.at(app.active_pane);
  v.fields = pane.fields_on;
  const auto on = [&](OverlayKind k) { return overlay_on(app.overlays, k); };
  v.spotters = on(OverlayKind::Spotters);
  v.cells = on(OverlayKind::Cells);
  v.nowcast = on(OverlayKind::Nowcast);
  v.alerts = on(OverlayKind::Alerts);
  v.tropical = on(OverlayKind::Tropical);
  v.tbss = on(OverlayKind::Tbss);
  v.zdr_columns = on(OverlayKind::ZdrColumns);
  v.glm = on(OverlayKind::GlmLightning);
  v.site = pane.site && !pane.site->empty() ? *pane.site : "—";
  // True when there are no frames or the cursor is on the last one: of 10 frames, cursor 9 passes
  // and 8 does not. Adding 1 to the cursor avoids size() - 1, which would wrap on an empty list.
  v.mosaic_note = mosaic_status_text(
      pane.frame_keys.empty() || pane.frame_cursor + 1 >= pane.frame_keys.size(), app.feeds.mosaic_sites,
      app.feeds.mosaic_oldest, std::chrono::time_point_cast<std::chrono::nanoseconds>(app.frame_times.wall));
  LayerOptionValues& o = v.values;
  const FetchStarts& s = app.fetch_starts;
  o.spc_outlook_day = app.spc_outlook_day;
  o.spc_hazard = app.spc_outlook_kind;
  o.rainfall_outlook_day = app.ero_day;
  o.winter_impacts_day = app.wssi_day;
  o.rotation_window_min = app.rotation_track_minutes;
  o.hail_swath_window_min = app.mesh_window_minutes;
  o.snow_analysis_window_h = s.snow_analysis_window;
  o.scit_tracks = app.scit_tracks;
  o.arrival_cones = app.arrival_cones;
  o.nowcast_lead_min = app.nowcast_minutes;
  o.alert_filter = app.alert_filter;
  o.tropical_wind_on = s.tropical_wind_radii != 0;
  o.tropical_wind_kt = s.tropical_wind_radii_kt;
  o.storm_surge = s.tropical_storm_surge != 0;
  o.global_model = s.global_model;
  o.global_forecast_hour = s.global_model_hour;
  o.diff_field = app.model_diff_selector;
  o.environment_model = s.meso_model;
  o.contour_field = app.contour_field;
  o.future_radar_hour = s.hrrr_hour;
  o.cape_parcel = s.cape_mixed_layer ? 1 : 0;
  o.srh_depth_km = s.srh_depth_km;
  v.diff_valid_times = model_diff_valid_times(app.model_diff_description);
  // The label is made for hour 18 at most, whereas the option above is copied as stored and left
  // to hold_layer_option_ranges.
  v.future_radar_valid = future_radar_valid_label(app.feeds.hrrr_run_time, app.feeds.hrrr_valid_time,
                                                  std::min<std::uint8_t>(s.hrrr_hour, 18),
                                                  site_time_zone(pane.site, app.settings.time_display));
  o.spotter_range_km = app.settings.spotter_range_km;
  o.etop_dbz = app.settings.etop_dbz;
  o.lightning_minutes = app.settings.lightning_minutes;
  o.glm_goes_west = app.settings.glm_goes_west;
  o.detectors = app.settings.detectors;
  // A hand-edited settings file is held to the ranges when read, too.
  hold_layer_option_ranges(o);
  return v;
}

}  // namespace gustline
