#include "app/ui/map_pane/map_pane_draw.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <fmt/chrono.h>
#include <fmt/core.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/pane/basemap_load.hpp"
#include "app/pane/field_legend.hpp"
#include "app/pane/frame_on_screen.hpp"
#include "app/pane/gridded_layers.hpp"
#include "app/pane/overlays/field_observers.hpp"
#include "app/pane/overlays/point_overlays.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/overlays/reference_overlays.hpp"
#include "app/pane/overlays/station_plots.hpp"
#include "app/pane/overlays/tool_overlays.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/pane/pane_paint.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/pane_tiles.hpp"
#include "app/pane/pane_vector_tiles.hpp"
#include "app/pane/radar_layer.hpp"
#include "app/pane/satellite_time.hpp"
#include "app/pane/time_labels.hpp"
#include "app/render/map_renderer.hpp"
#include "app/state/app_alerts.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/feed_stores.hpp"
#include "app/state/share_state.hpp"
#include "app/tasks/sounding_tasks.hpp"
#include "app/tiles/satellite_times.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/ui/map_pane/layer_strengths.hpp"
#include "app/ui/map_pane/map_pane_input.hpp"
#include "app/ui/map_pane/map_pane_view.hpp"
#include "app/ui/map_pane/pane_tooltip.hpp"
#include "app/ui/map_pane/shape_paint.hpp"
#include "app/ui/motion_flags.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "base/runtime.hpp"
#include "dezova/analysis/dealias.hpp"

namespace gustline {
namespace {

bool dark_visuals() {
  const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  return 0.2126f * bg.x + 0.7152f * bg.y + 0.0722f * bg.z < 0.5f;
}

}  // namespace

bool update_basemap_tile_state(const MapPaneParts& parts, float pixels_per_point) {
  const AppServices& services = parts.services;
  if (!services.tile_store) return false;
  TileStore& store = *services.tile_store;
  const Settings& s = parts.settings.settings;
  if (store.mapbox_key != s.mapbox_key || store.maptiler_key != s.maptiler_key) {
    store.mapbox_key = s.mapbox_key;
    store.maptiler_key = s.maptiler_key;
    reset_raster_tiles(store);
  }
  if (store.custom_template != s.custom_tile_url) {
    store.custom_template = s.custom_tile_url;
    reset_raster_tiles(store);
  }
  store.custom_max_zoom = s.custom_tile_max_z == 0 ? 1 : std::min<std::uint8_t>(s.custom_tile_max_z, 22);
  const bool high_dpi = pixels_per_point > 1.0f;
  if (high_dpi == store.high_dpi) return false;
  store.high_dpi = high_dpi;
  reset_raster_tiles(store);
  return true;
}

bool update_satellite_tile_time(const MapPaneParts& parts, bool dark_ui) {
  AppMapState& map = parts.map;
  const AppServices& services = parts.services;
  if (map.panes.empty()) return false;
  const Pane& pane = map.panes[std::min(map.active_pane, map.panes.size() - 1)];
  const BasemapKind kind = resolve_basemap(pane.basemap, dark_ui);
  const auto scan_time = pane.scan ? std::optional(pane.scan->time) : std::nullopt;
  const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(parts.ui.frame_times.wall);
  const SatelliteTimesStarter start = [&services](std::shared_ptr<base::Channel<SatelliteTimes>> tx, BasemapKind k,
                                             base::UtcTime from, base::UtcTime to) {
    if (!services.runtime || !services.http_client) return;
    services.runtime->spawn([tx = std::move(tx), client = services.http_client, k, from, to] {
      fetch_satellite_times(tx, *client, k, from, to);
    });
  };
  return update_satellite_time(map.satellite, services.tile_store.get(), kind, scan_time, now, start);
}

bool update_vector_tile_state(AppMapState& map, bool dark_ui, std::chrono::steady_clock::time_point now) {
  if (!map.vector_tiles) return false;
  std::vector<BasemapKind> resolved;
  for (const Pane& p : map.panes) resolved.push_back(resolve_basemap(p.basemap, dark_ui));
  const auto k = vector_basemap_pane(resolved, map.active_pane);
  if (!k) {
    // Panes still fetch tiles for their labels, at the zoom the tiles were
    // built for: no vector basemap in use starts no change of it.
    map.vector_frame.walk_zoom = map.vector_tiles->display_zoom;
    return false;
  }
  const auto style = vector_style_for(resolved[*k]);
  if (!style) return false;
  return update_vector_basemap(*map.vector_tiles, map.vector_frame, *style, map.panes[*k].zoom, now);
}

std::uint8_t loop_pictures(const Pane& pane) {
  if (!pane.playing || pane.frame_keys.empty()) return 1;
  const std::size_t n = pane.frame_keys.size();
  const std::size_t frames = pane.loop_range_on && pane.loop_start <= pane.loop_end
                                 ? std::min(n - 1, pane.loop_end) - std::min(n - 1, pane.loop_start) + 1
                                 : n;
  return static_cast<std::uint8_t>(std::clamp<std::size_t>(frames, 1, kMostViewPictures));
}

MapFrame assemble_map_frame(const MapPaneParts& parts, std::size_t index, const PaneRect& rect, BasemapKind basemap,
                            const PaneFrameFlags& flags, float pixels_per_point, const MapPaneHooks& hooks) {
  AppMapState& map = parts.map;
  const AppServices& services = parts.services;
  const AppSettings& settings = parts.settings;
  const AppFeeds& feeds = parts.feeds;
  Pane& pane = map.panes.at(index);
  MapFrame f;
  f.view_id = flags.view.value_or(static_cast<std::int32_t>(index));
  if (services.tile_store) {
    PaneTileFrame tiles =
        pane_raster_tiles(*services.tile_store, map.raster_frame, basemap, pane, rect.width(), rect.height(),
                          pixels_per_point, flags.first_pane, flags.last_pane, *services.clock);
    f.visible_tiles = std::move(tiles.visible);
    f.tile_uploads = std::move(tiles.uploads);
    f.tile_evictions = std::move(tiles.releases);
  }
  if (!map.dealias_references) map.dealias_references = std::make_shared<dezova::DealiasReferences>();
  const SweepBuilds builds{{services.runtime.get(), services.repaint}, map.dealias_references};
  const RadarLayerInputs radar_in{map.color_tables,
                                  settings.settings.dealias_velocity,
                                  settings.settings.precip_tint,
                                  feeds.precip_type_raster,
                                  map.dealias_references.get(),
                                  services.runtime ? &builds : nullptr};
  RadarLayerStep radar =
      radar_layer_step(pane, static_cast<std::uint64_t>(f.view_id), map.radar_build_keys, radar_in);
  f.draw_radar = radar.draw;
  f.radar = std::move(radar.radar);
  const double s = world_points(pane.zoom);
  const float w = std::max(rect.width(), 1.0f), h = std::max(rect.height(), 1.0f);
  f.grid_opacities = pane_field_layers(pane, settings.settings.field_opacity);
  // The hail layers of the last live volume are not this frame's in a
  // replay, a stale field is drawn weaker, and the first pane hands over the
  // grids that arrived or went since the last frame.
  if (hooks.grid_layers) hooks.grid_layers(f, pane, flags.first_pane);
  const WindLayerInputs wind_in{&feeds.wind_field, overlay_on(map.overlays, OverlayKind::Wind), map.gpu_wind,
                                map.wind_dt};
  if (auto wind = pane_wind_layer(pane, w, h, wind_in, map.wind_texture_key)) {
    f.wind_params = wind->params;
    f.wind_params->opacity *= map_layer_strengths(feeds, services).wind;
    f.wind_grid_upload = std::move(wind->texture);
  }
  f.camera = Camera{static_cast<float>(pane.center_x), static_cast<float>(pane.center_y),
                    static_cast<float>(2 * s / w), static_cast<float>(-(2 * s) / h)};
  f.tile_source = basemap_source_index(basemap);
  // Every pane asks for the vector tiles of its view for their place names;
  // only a vector basemap draws their geometry.
  if (map.vector_tiles) {
    const bool geometry = is_vector_style(basemap);
    PaneVectorTiles v = pane_vector_tiles(*map.vector_tiles, map.vector_frame, pane, w, h,
                                          parts.ui.frame_times.now, {geometry, flags.first_pane});
    if (map.view_labels.size() <= index) map.view_labels.resize(index + 1);
    update_view_labels(map.view_labels[index], *map.vector_tiles, v.visible);
    f.vector_draw_list = std::move(v.draw_list);
    f.vector_uploads = std::move(v.uploads);
    f.vector_removals = std::move(v.releases);
    f.vector_above_tiles = geometry && basemap == BasemapKind::hybrid_satellite;
  }
  // The overlay mesh is one for all views: the first frame after a rebuild
  // carries it to the renderer, and every view draws it while it has triangles.
  if (map.overlay_mesh_upload) {
    f.overlay = map.overlay_mesh;
    map.overlay_mesh_upload = false;
  }
  f.draw_overlay = map.overlay_mesh_ready;
  f.clear_tiles = flags.raster_reset;
  f.clear_vector_tiles = flags.vector_reset;
  f.radar_pictures = loop_pictures(pane);
  return f;
}

// Text sizes as the painter lays them out: at the interface's zoom, the
// legends' at their own size (their column is laid out in pixels).
static ScreenPoint pane_text_size_at(std::string_view text, float points) {
  const ImVec2 v = ImGui::GetFont()->CalcTextSizeA(points, FLT_MAX, 0, text.data(), text.data() + text.size());
  return {v.x, v.y};
}
static ScreenPoint pane_overlay_text_size(std::string_view text, float size) {
  return pane_text_size_at(text, size * ui_zoom());
}

// The point feeds of the record as the point layers read them.
static PointOverlayView pane_point_overlays(const MapPaneParts& parts, const Pane& pane, const PaneRect& rect,
                                            const PaneInput& input) {
  const AppMapState& map = parts.map;
  const AppSettings& settings = parts.settings;
  const AppAlerts& alerts = parts.alerts;
  const FeedStores& f = parts.feeds.feeds;
  PointOverlayInput in{.pane = &pane, .rect = rect, .hovered = input.hovered, .pointer = input.hover};
  in.zone = site_time_zone(pane.site, settings.settings.time_display);
  in.temp_unit = settings.settings.temp_unit;
  in.storm_reports_on = overlay_on(map.overlays, OverlayKind::StormReports);
  const std::vector<dezova::StormReport>* archived =
      f.storm_reports_pending ? f.archived_storm_reports.peek(*f.storm_reports_pending) : nullptr;
  in.storm_reports = archived ? *archived : f.storm_reports;
  in.aqi_on = overlay_on(map.overlays, OverlayKind::Aqi);
  in.air_quality = f.air_quality;
  in.fires_on = overlay_on(map.overlays, OverlayKind::Fires);
  in.fires = f.wildfires.incidents;
  in.recon_on = overlay_on(map.overlays, OverlayKind::Recon);
  in.recon = f.recon;
  in.pireps_on = overlay_on(map.overlays, OverlayKind::Pireps);
  in.pireps = f.pireps;
  in.mping_on = overlay_on(map.overlays, OverlayKind::Mping);
  in.mping = f.mping;
  in.webcams_on = overlay_on(map.overlays, OverlayKind::Webcams);
  in.webcams = f.webcams;
  in.warnings = alerts.alert_features;
  in.stations_on = overlay_on(map.overlays, OverlayKind::Stations);
  in.stations = f.station_readings;
  in.damage_on = overlay_on(map.overlays, OverlayKind::Dat);
  in.damage = &f.damage;
  in.sounding_tool = map.tool == MapTool::Sounding;
  in.upper_air = upper_air_stations();
  // A layer of a stale feed is drawn weaker, as every stale layer is; a
  // chosen archive set of reports is no live feed.
  namespace rq = layer_request;
  const auto of = [&](const LayerRequest& feed) { return feed_layer_strength(parts.feeds, parts.services, feed); };
  in.strength = {archived ? 1.0f : of(rq::StormReports{}), of(rq::AirQuality{}), of(rq::Wildfires{}),
                 of(rq::Recon{}),   of(rq::Pireps{}),       of(rq::MpingReports{}), of(rq::Webcams{}),
                 of(rq::Stations{}), of(rq::DamageSurveys{})};
  return point_overlay_view(in);
}

// The tools' marks of the record; `tracks` holds the climatology's tracks
// in the overlay's form for as long as the input is used.
static ToolOverlayInput pane_tool_overlays(const MapPaneParts& parts, const Pane& pane, const PaneRect& rect,
                                           std::vector<ClimatologyTrack>& tracks) {
  const AppMapState& map = parts.map;
  const AppSettings& settings = parts.settings;
  const AppFeeds& feeds = parts.feeds;
  const AppUi& ui = parts.ui;
  ToolOverlayInput in{.pane = &pane, .rect = rect};
  in.units = settings.settings.velocity_unit;
  in.blockage_on = overlay_on(map.overlays, OverlayKind::Blockage);
  if (const auto& shown = feeds.fetch_starts.blockage_image; shown && feeds.fetch_starts.blockage_texture)
    in.blockage = MapImage{feeds.fetch_starts.blockage_texture->handle.id(), shown->view[0], shown->view[1],
                           shown->view[2], shown->view[3]};
  in.strokes = map.draw_strokes;
  in.zones = settings.settings.alert_polygons;
  in.zone_vertices = map.zone_vertices;
  in.chase_log = settings.settings.chase_log;
  in.chase = &map.chase_track;
  in.measure_points = map.measure_points;
  in.section_points = map.section_points;
  in.measure = pane_overlay_text_size;
  in.climatology_open = ui.ui->climatology.open;
  if (in.climatology_open) {
    tracks.clear();
    for (const dezova::TornadoTrack& t : ui.ui->climatology.selection)  // an unknown rating (-1) reads as 255: grey
      tracks.push_back({t.slat, t.slon, t.elat, t.elon, static_cast<std::uint8_t>(t.mag)});
    in.climatology_tracks = tracks;
    in.climatology_query = ui.ui->climatology.point;
  }
  return in;
}

WarningEmphasisInput pane_warning_emphasis_input(const MapPaneParts& parts, std::size_t index, const PaneRect& rect) {
  const AppMapState& map = parts.map;
  const AppAlerts& alerts = parts.alerts;
  const AppSettings& settings = parts.settings;
  const AppFeeds& feeds = parts.feeds;
  const AppUi& ui = parts.ui;
  const Pane& pane = map.panes.at(index);
  WarningEmphasisInput emphasis;
  emphasis.pane = &pane;
  emphasis.rect = rect;
  emphasis.active = index == map.active_pane;
  emphasis.alerts_on = overlay_on(map.overlays, OverlayKind::Alerts);
  emphasis.time_seconds = std::chrono::duration<double>(ui.frame_times.now.time_since_epoch()).count();
  emphasis.pulse_steps_per_second = pulse_steps_per_second(
      {ui.previous_focused, ui.window_minimised, animations_reduced(), settings.settings.battery_saver});
  emphasis.warnings = alerts.alert_features;
  emphasis.markers = settings.settings.markers;
  emphasis.probsevere_on = overlay_on(map.overlays, OverlayKind::ProbSevere);
  emphasis.probsevere = feeds.feeds.probsevere;
  emphasis.hrrr_hour = feeds.fetch_starts.hrrr_hour;
  if (feeds.feeds.hrrr_valid_time)
    emphasis.hrrr_valid = std::chrono::floor<std::chrono::seconds>(*feeds.feeds.hrrr_valid_time);
  emphasis.zone = site_time_zone(pane.site, settings.settings.time_display);
  emphasis.measure = pane_overlay_text_size;
  // The row is drawn after the panes: where the toolkit placed it last frame.
  if (ImGui::GetCurrentContext()) {
    const std::string row = fmt::format("pane moments {}", index);
    if (const ImGuiWindow* w = ImGui::FindWindowByName(row.c_str()); w && w->WasActive)
      emphasis.controls_bottom = w->Pos.y + w->Size.y;
  }
  return emphasis;
}

// The overlays over the radar, in the pane's clip, in the pane's order: the
// radar overlays, the point feeds, spotters, gauges and storms, warning
// emphasis, station plots, the blockage image, the map items, the reference
// overlays, the tools' marks and the legends.
// The box of the detectors' notes, when there are any.
static std::optional<PaneRect> draw_pane_overlays(const MapPaneParts& parts, std::size_t index, const PaneRect& rect,
                                                  BasemapKind basemap, const PaneInput& input,
                                                  const MapPaneHooks& hooks) {
  AppMapState& map = parts.map;
  const AppSettings& settings = parts.settings;
  const AppFeeds& feeds = parts.feeds;
  const AppShare& share = parts.share;
  AppUi& ui = parts.ui;
  RadarOverlaySections radar =
      hooks.radar_overlays ? hooks.radar_overlays(index, rect, basemap, input, pane_overlay_text_size)
                           : RadarOverlaySections{};
  const Pane& pane = map.panes.at(index);
  const PointOverlayView points = pane_point_overlays(parts, pane, rect, input);
  FieldObserverInput observers{.pane = &pane, .rect = rect, .hovered = input.hovered, .pointer = input.hover};
  if (input.clicked) observers.click = input.pointer;
  observers.now = std::chrono::floor<std::chrono::seconds>(ui.frame_times.wall);
  const Pane& active = map.panes.at(std::min(map.active_pane, map.panes.size() - 1));
  observers.zone = site_time_zone(active.site, settings.settings.time_display);
  observers.spotters_on = overlay_on(map.overlays, OverlayKind::Spotters);
  observers.spotter_range_km = settings.settings.spotter_range_km;
  observers.spotters = feeds.feeds.spotters;
  observers.gauges_on = overlay_on(map.overlays, OverlayKind::Gauges);
  observers.gauges = feeds.feeds.river_gauges;
  observers.tropical_on = overlay_on(map.overlays, OverlayKind::Tropical) && feeds.feeds.tropical.has_value();
  if (feeds.feeds.tropical) observers.storms = feeds.feeds.tropical->storms;
  // Spotters, gauges, storms and station plots of a stale feed are drawn
  // weaker, as every stale layer is.
  const MapLayerStrengths strengths = map_layer_strengths(feeds, parts.services);
  observers.strength = {strengths.spotters, strengths.gauges, strengths.tropical_storms};
  const FieldObserverView observed = field_observer_view(observers, map.label_register);
  if (observed.picked_spotter) {
    ui.ui->feature_details.picked_spotter = feeds.feeds.spotters[*observed.picked_spotter];
    if (input.pointer) ui.ui->popover_anchor = std::array<float, 2>{input.pointer->x, input.pointer->y};
  }

  WarningEmphasisView warnings = warning_emphasis_view(pane_warning_emphasis_input(parts, index, rect));
  if (warnings.next_step_in)
    map.warning_pulse_in = std::min(map.warning_pulse_in.value_or(*warnings.next_step_in), *warnings.next_step_in);

  StationPlotInput plots{&pane,
                         rect,
                         overlay_on(map.overlays, OverlayKind::Metar),
                         input.hovered,
                         input.hover,
                         feeds.feeds.station_reports,
                         &feeds.feeds.tafs,
                         settings.settings.temp_unit,
                         strengths.station_plots};
  const StationPlotView stations = station_plot_view(plots, map.label_register);

  ReferenceOverlayInput reference{.pane = &pane,
                                  .rect = rect,
                                  .range_rings = overlay_on(map.overlays, OverlayKind::RangeRings),
                                  .units = settings.settings.velocity_unit,
                                  .radar_sites = overlay_on(map.overlays, OverlayKind::RadarSites)};
  reference.markers = settings.settings.markers;
  reference.accent = overlay_accent(settings.settings.theme, settings.settings.accent);
  if (map.gps_fix)
    reference.own_position = own_position_marker(settings.settings.share_position, map.chase_mode,
                                                 LonLatPoint{map.gps_fix->longitude, map.gps_fix->latitude});
  reference.own_position_stale = map.gps_position_stale;
  std::vector<Peer> peers;
  for (const auto& [id, peer] : share.peers) peers.push_back(peer);
  reference.peers = peers;
  reference.now_unix =
      std::chrono::floor<std::chrono::seconds>(ui.frame_times.wall).time_since_epoch().count();
  const ShapeList shapes = reference_overlay_shapes(reference, map.label_register);
  std::vector<ClimatologyTrack> climatology_tracks;
  const ToolOverlayInput tools = pane_tool_overlays(parts, pane, rect, climatology_tracks);
  const PaneItemsSection items = hooks.items ? hooks.items(index, rect, input) : PaneItemsSection{};
  const ShapeList legends =
      hooks.legends ? hooks.legends(index, rect,
                                    [](std::string_view text, float size) { return pane_text_size_at(text, size).x; })
                    : ShapeList{};

  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, true);
  const float marks = ui_zoom();
  paint_shapes(*list, radar.under, marks);
  paint_shapes(*list, points.shapes, marks);
  paint_shapes(*list, observed.shapes, marks);
  paint_shapes(*list, warnings.shapes, marks);
  paint_shapes(*list, stations.shapes, marks);
  paint_shapes(*list, blockage_shapes(tools), marks);
  paint_shapes(*list, items.shapes, marks);
  paint_shapes(*list, shapes, marks);
  paint_shapes(*list, tool_overlay_shapes(tools), marks);
  paint_shapes(*list, legends);
  list->PopClipRect();
  for (const HoverText& hover : points.hovers) show_pane_tooltip(hover.text);
  for (const HoverText& hover : observed.hovers) show_pane_tooltip(hover.text);
  for (const HoverText& hover : stations.hovers) show_pane_tooltip(hover.text);
  for (const std::string& text : items.tooltips) show_pane_tooltip(text);
  if (radar.readout && input.hover)
    show_pane_readout(*radar.readout, rect, *input.hover, map.map_overlay_rects);
  if (items.model_diff) show_pane_tooltip(*items.model_diff);
  return radar.notes_box;
}

void paint_placefile_symbols(ImDrawList& list, const Pane& pane, const PaneRect& rect,
                             std::span<const PlacefileSymbol> symbols) {
  if (symbols.empty()) return;
  list.PushClipRect({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, true);
  for (const PlacefileSymbol& s : symbols) {
    const ScreenPoint p = project_to_screen(pane, rect, s.lon, s.lat);
    const ImVec2 at{p.x + s.dx, p.y + s.dy};
    const ImU32 colour = IM_COL32(s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
    if (!s.texture) {
      const char* text = s.text.c_str();
      const ImVec2 size = ImGui::CalcTextSize(text, text + s.text.size());
      list.AddText({at.x - size.x / 2, at.y - size.y / 2}, colour, text, text + s.text.size());
      continue;
    }
    // The hot spot sits on the point; the icon turns about it.
    const double a = s.angle * std::numbers::pi / 180;
    const float c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
    const auto corner = [&](float x, float y) {
      const float ox = x - s.hot_x, oy = y - s.hot_y;
      return ImVec2{at.x + ox * c - oy * sn, at.y + ox * sn + oy * c};
    };
    list.AddImageQuad(s.texture->toolkit_id(), corner(0, 0), corner(s.width, 0), corner(s.width, s.height),
                      corner(0, s.height), {s.uv[0], s.uv[1]}, {s.uv[2], s.uv[1]}, {s.uv[2], s.uv[3]},
                      {s.uv[0], s.uv[3]}, colour);
  }
  list.PopClipRect();
}

std::optional<MapPaneClick> draw_pane_frame(const MapPaneParts& parts, std::size_t index, const PaneRect& rect,
                                            const PaneFrameFlags& flags, std::span<const PlacefileSymbol> symbols,
                                            const MapPaneHooks& hooks) {
  AppMapState& map = parts.map;
  const AppServices& services = parts.services;
  const AppUi& ui = parts.ui;
  keep_camera_in_range(map.panes.at(index));
  const BasemapKind basemap = resolve_basemap(map.panes.at(index).basemap, dark_visuals());
  const PaneInput in = read_pane_input(ui.frame_times.now, index, rect);
  std::optional<MapPaneClick> click;
  if (run_pane_input({map, parts.settings, parts.ui}, index, rect, in) && in.pointer) click = MapPaneClick{index, rect, *in.pointer};

  auto paint = std::make_unique<PanePaint>();
  paint->frame =
      assemble_map_frame(parts, index, rect, basemap, flags, ImGui::GetIO().DisplayFramebufferScale.x, hooks);
  paint->rect = rect;
  paint->renderer = services.renderer;
  if (paint->renderer) {
    const ImGuiIO& io = ImGui::GetIO();
    const PanePixels px =
        pane_pixels(rect, 0, 0, io.DisplaySize.y, io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y);
    paint->redraw_layers = layer_picture_changes(*paint->renderer, paint->frame, px.width, px.height);
  }
  const bool uploads = !paint->frame.tile_uploads.empty() || !paint->frame.vector_uploads.empty() ||
                       !paint->frame.grid_uploads.empty();
  if (uploads && services.repaint) services.repaint();
  if (paint->renderer) add_pane_paint(*paint);
  const Pane& pane = map.panes.at(index);
  paint_placefile_symbols(*ImGui::GetWindowDrawList(), pane, rect, symbols);
  const std::optional<PaneRect> notes = draw_pane_overlays(parts, index, rect, basemap, in, hooks);
  // The status lines stand above the time bar, which floats over the
  // pane's bottom, and above the detectors' notes: the pane's error, and
  // over it what keeps the basemap from loading, for as long as it does.
  // Like the notes, they keep clear of the side panel and the drawer's page,
  // which reach too high to rise above: they stand right of them.
  std::vector<PaneRect> below = hooks.floating_boxes ? hooks.floating_boxes() : std::vector<PaneRect>{};
  if (notes) below.push_back(*notes);
  float line_bottom = rect.max_y;
  const auto status_line = [&](const std::string& full, ImU32 colour, std::string_view hover = {}) {
    const float right = pane_status_line_right(rect);
    const float full_width = std::min(ui_text_width(full), std::max(0.0f, right - (rect.min_x + 8)));
    // A line's room grows with the UI's scale: at 2 the text alone is 27 points high.
    const float line_height = std::max(24.0f, ImGui::GetTextLineHeight() + 10);
    const PaneLinePlace place = pane_status_line_place(rect, line_bottom, full_width, line_height, below);
    // A line longer than its room is cut short of the right edge's controls,
    // the whole of it under the pointer.
    const std::string text = text_cut_to_width(full, std::max(0.0f, place.right - place.left),
                                               [](std::string_view t) { return ui_text_width(t); });
    const float width = ui_text_width(text);
    const ImVec2 at{place.left, place.bottom - line_height};
    ImGui::GetWindowDrawList()->AddText(at, colour, text.c_str());
    const ImVec2 end{at.x + width, at.y + ImGui::GetTextLineHeight()};
    note_text_at(text, at, end);
    const std::string_view whole = hover.empty() ? std::string_view(full) : hover;
    if ((text != whole) && in.hover && in.hover->x >= at.x && in.hover->x < end.x && in.hover->y >= at.y &&
        in.hover->y < end.y)
      show_pane_tooltip(whole);
    line_bottom = place.bottom - line_height;
  };
  if (!pane.error.empty()) {
    status_line(pane_error_words(pane.error), IM_COL32(255, 120, 120, 255), pane.error);
    if (index == map.active_pane) map.pane_error_line_top = line_bottom;
  }
  if (const auto failure = pane_basemap_failure(basemap, services.tile_store.get(),
                                                map.vector_tiles ? &*map.vector_tiles : nullptr))
    status_line(basemap_failure_line(*failure), IM_COL32(240, 190, 90, 255));
  map.pane_paints.push_back(std::move(paint));
  return click;
}

void update_wind_clock(AppMapState& map, Instant now) {
  if (!overlay_on(map.overlays, OverlayKind::Wind)) {
    map.wind_frame_at.reset();
    map.wind_dt = 0;
    return;
  }
  const double since =
      map.wind_frame_at ? std::chrono::duration<double>(now - *map.wind_frame_at).count() : 0.0;
  map.wind_dt = static_cast<float>(std::clamp(since, 0.0, kMaxWindFrameSeconds));
  map.wind_frame_at = now;
  // A closed pane's particles go with it, so a later pane at that index
  // starts fresh rather than inheriting another view's trails.
  if (map.radar_overlays)
    std::erase_if(map.radar_overlays->wind_particles, [&](const auto& entry) {
      return entry.first < 0 || static_cast<std::size_t>(entry.first) >= map.panes.size();
    });
}

MapPaneOutcome draw_map_area(const MapPaneParts& parts, std::span<const PlacefileSymbol> symbols,
                             const MapPaneHooks& hooks) {
  AppMapState& map = parts.map;
  const AppUi& ui = parts.ui;
  MapPaneOutcome out;
  if (map.panes.empty()) return out;
  map.pane_paints.clear();
  begin_label_frame(map.label_register);
  map.warning_pulse_in.reset();
  if (overlay_on(map.overlays, OverlayKind::LinkCameras)) link_pane_cameras(map.panes, map.active_pane);
  update_wind_clock(map, ui.frame_times.now);
  const ImGuiIO& io = ImGui::GetIO();
  // Both steps run every frame; either one resets the renderer's raster tiles.
  const bool density_reset = update_basemap_tile_state(parts, io.DisplayFramebufferScale.x);
  const bool raster_reset = update_satellite_tile_time(parts, dark_visuals()) || density_reset;
  const bool vector_reset = update_vector_tile_state(map, dark_visuals(), ui.frame_times.now);
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  constexpr ImGuiWindowFlags kFlags =
      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus |
      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground |
      ImGuiWindowFlags_NoNav;  // with the map in front, the arrows step its loop
  if (ImGui::Begin("map", nullptr, kFlags)) {
    note_window("map");
    const std::size_t n = map.panes.size();
    const auto rects = pane_rectangles(PaneRect{0, 0, io.DisplaySize.x, io.DisplaySize.y}, n);
    map.map_viewport_size = {io.DisplaySize.x, io.DisplaySize.y};
    if (map.active_pane < rects.size())
      map.map_viewport_size = {rects[map.active_pane].width(), rects[map.active_pane].height()};
    for (std::size_t i = 0; i < rects.size(); ++i)
      if (auto click =
              draw_pane_frame(parts, i, rects[i],
                              {raster_reset && i == 0, vector_reset && i == 0, i == 0, i + 1 == n}, symbols,
                              hooks))
        out.clicks.push_back(*click);
    // After the panes' input, so the rows and outlines show the pane made
    // active by this frame's drag or wheel.
    out.moment = draw_map_pane_rows(map_pane_view(map, parts.settings.settings, io.DisplaySize.x, io.DisplaySize.y));
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  return out;
}

}  // namespace gustline
