/*
 * Brings the map's tile stores up to date once a frame, then turns each pane into a MapFrame for
 * the renderer and the ImGui drawing that lies over it. draw_map_area leads: it drops last frame's
 * paints, advances the wind clock, runs the three tile updates, and calls draw_pane_frame for each
 * pane in order. A pane reads its input before its map frame is assembled, so a drag or wheel turn
 * shows in the same frame. The PanePaint made for a pane stays in map.pane_paints after the walk,
 * because the paint callback reads it when the draw lists are rendered. The redraw area, picture
 * key and settle functions then work from that same list.
 */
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
#include "app/pane/overlays/radar_overlay_state.hpp"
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
#include "app/tiles/satellite_times.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/ui/map_pane/layer_strengths.hpp"
#include "app/ui/map_pane/map_pane_input.hpp"
#include "app/ui/map_pane/map_pane_view.hpp"
#include "app/ui/map_pane/pane_layers.hpp"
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

// Weighs the window background's red, green and blue by how bright each looks; the weights add up
// to 1, so a grey of 0.2 gives 0.2 and counts as dark, while 0.9 counts as light. The result feeds
// resolve_basemap, so a change of ImGui style can change the basemap as well.
bool dark_visuals() {
  const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  return 0.2126f * bg.x + 0.7152f * bg.y + 0.0722f * bg.z < 0.5f;
}

}  // namespace

// Compares what the store was last set up with against the settings, and copies the new values
// before emptying it, so the next frame finds them equal and does not empty it again. Without a
// tile store there is nothing to keep and no reset.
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
  // The limit is kept within 1 to 22: a setting of 0 becomes 1, 18 stays and 30 becomes 22. It is
  // written every frame and empties no tiles by itself.
  store.custom_max_zoom = s.custom_tile_max_z == 0 ? 1 : std::min<std::uint8_t>(s.custom_tile_max_z, 22);
  const bool high_dpi = pixels_per_point > 1.0f;
  // Density is a yes or no here, not a scale: going from 1.5 to 2 pixels a point keeps the tiles,
  // going from 1 to 1.5 empties them and returns true.
  if (high_dpi == store.high_dpi) return false;
  store.high_dpi = high_dpi;
  reset_raster_tiles(store);
  return true;
}

bool update_satellite_tile_time(const MapPaneParts& parts, bool dark_ui) {
  AppMapState& map = parts.map;
  const AppServices& services = parts.services;
  if (map.panes.empty()) return false;
  // active_pane may lie past the end, so it is held to the last pane: 3 with two panes gives 1.
  // The empty check above must come first, or size() - 1 would wrap around.
  const Pane& pane = map.panes[std::min(map.active_pane, map.panes.size() - 1)];
  const BasemapKind kind = resolve_basemap(pane.basemap, dark_ui);
  // A pane with no scan passes no time, which leaves the choice to update_satellite_time with only
  // the wall clock to go by.
  const auto scan_time = pane.scan ? std::optional(pane.scan->time) : std::nullopt;
  const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(parts.ui.frame_times.wall);
  // Handed over as a call so the update decides whether a fetch is needed. The spawned task takes
  // its own copies of the channel, the client and the time range, because it can run after this
  // function and its locals are gone.
  const SatelliteTimesStarter start = [&services](std::shared_ptr<base::Channel<SatelliteTimes>> tx, BasemapKind k,
                                             base::UtcTime from, base::UtcTime to) {
    // Without a runtime or a client the request ends here and nothing is sent on the channel.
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
  // One entry per pane in pane order, so the index picked from this list is also valid for
  // map.panes below.
  for (const Pane& p : map.panes) resolved.push_back(resolve_basemap(p.basemap, dark_ui));
  const auto k = vector_basemap_pane(resolved, map.active_pane);
  if (!k) {
    // Panes still fetch tiles for their labels, at the zoom the tiles were
    // built for: no vector basemap in use starts no change of it.
    map.vector_frame.walk_zoom = map.vector_tiles->display_zoom;
    return false;
  }
  // The style and the zoom both come from pane k, which need not be the active one. A basemap with
  // no vector style leaves the tiles as they are.
  const auto style = vector_style_for(resolved[*k]);
  if (!style) return false;
  return update_vector_basemap(*map.vector_tiles, map.vector_frame, *style, map.panes[*k].zoom, now);
}

// A pane that is not playing, or has no frames, needs one picture. The empty check also protects
// the n - 1 below from wrapping.
std::uint8_t loop_pictures(const Pane& pane) {
  if (!pane.playing || pane.frame_keys.empty()) return 1;
  const std::size_t n = pane.frame_keys.size();
  // Both ends are held to the last frame before counting, both included: with 10 frames and a
  // range of 3 to 20 the count is 9 - 3 + 1 = 7. A range whose start lies after its end is ignored
  // and the whole loop counts.
  const std::size_t frames = pane.loop_range_on && pane.loop_start <= pane.loop_end
                                 ? std::min(n - 1, pane.loop_end) - std::min(n - 1, pane.loop_start) + 1
                                 : n;
  // Clamped while still a size_t, since a direct cast of 300 frames to eight bits would give 44.
  return static_cast<std::uint8_t>(std::clamp<std::size_t>(frames, 1, kMostViewPictures));
}

// Not a pure read of the state: it hands over tile uploads and removals and takes down the overlay
// mesh's upload flag, so a frame assembled and then thrown away loses them for the renderer. An
// index past the panes throws, from at().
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
  // Made on first use and then kept in the map state, so all panes share one set. It must exist
  // before the next lines, which hand it on both as a shared pointer and as a plain one.
  if (!map.dealias_references) map.dealias_references = std::make_shared<dezova::DealiasReferences>();
  const SweepBuilds builds{{services.runtime.get(), services.repaint}, map.dealias_references};
  // With no runtime the builds pointer is null, so the radar step has nowhere to start background
  // work.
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
  // A pane squeezed to nothing still counts as one point each way, which keeps the camera's
  // divisions by w and h below from dividing by zero.
  const float w = std::max(rect.width(), 1.0f), h = std::max(rect.height(), 1.0f);
  // Filled before the grid hook runs, because the hook takes the frame and weakens the opacity of
  // a stale field; the other order would overwrite that.
  f.grid_opacities = pane_field_layers(pane, settings.settings.field_opacity);
  // The hail layers of the last live volume are not this frame's in a
  // replay, a stale field is drawn weaker, and the first pane hands over the
  // grids that arrived or went since the last frame.
  if (hooks.grid_layers) hooks.grid_layers(f, pane, flags.first_pane);
  const WindLayerInputs wind_in{&feeds.wind_field, overlay_on(map.overlays, OverlayKind::Wind), map.gpu_wind,
                                map.wind_dt};
  if (auto wind = pane_wind_layer(pane, w, h, wind_in, map.wind_texture_key)) {
    f.wind_params = wind->params;
    // Scales the layer's own opacity and does not replace it: 0.8 at a strength of 0.5 draws at
    // 0.4.
    f.wind_params->opacity *= map_layer_strengths(feeds, services).wind;
    f.wind_grid_upload = std::move(wind->texture);
  }
  // Clip space is two units wide, hence the 2: with s = 1024 and w = 512 the x scale is 4, so half
  // the world's width fills the pane. The y scale is negative because y grows down the map but up
  // in clip space.
  f.camera = Camera{static_cast<float>(pane.center_x), static_cast<float>(pane.center_y),
                    static_cast<float>(2 * s / w), static_cast<float>(-(2 * s) / h)};
  f.tile_source = basemap_source_index(basemap);
  // Every pane asks for the vector tiles of its view for their place names;
  // only a vector basemap draws their geometry.
  if (map.vector_tiles) {
    const bool geometry = is_vector_style(basemap);
    PaneVectorTiles v = pane_vector_tiles(*map.vector_tiles, map.vector_frame, pane, w, h,
                                          parts.ui.frame_times.now, {geometry, flags.first_pane});
    // Grown to reach this pane's index, so pane 2 with one entry present makes three. It is never
    // shrunk here, and growing can move the entries, so no reference to one may be held across
    // this line.
    if (map.view_labels.size() <= index) map.view_labels.resize(index + 1);
    update_view_labels(map.view_labels[index], *map.vector_tiles, v.visible);
    f.vector_draw_list = std::move(v.draw_list);
    f.vector_uploads = std::move(v.uploads);
    f.vector_removals = std::move(v.releases);
    // True only for the hybrid basemap, where the vector geometry has to lie over the imagery and
    // not under it.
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
  // More than one picture also tells draw_pane_frame that a loop is playing, and only then does it
  // ask for a picture serial.
  f.radar_pictures = loop_pictures(pane);
  return f;
}

// Gathers one pane's inputs without drawing anything. The result points at the pane inside
// map.panes, so use it before panes are added or removed.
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
  // The objects are passed whether or not the overlay is on; probsevere_on is what tells the
  // reader to use them.
  emphasis.probsevere = feeds.feeds.probsevere.current();
  emphasis.hrrr_hour = feeds.fetch_starts.hrrr_hour;
  if (feeds.feeds.hrrr_valid_time)
    emphasis.hrrr_valid = std::chrono::floor<std::chrono::seconds>(*feeds.feeds.hrrr_valid_time);
  emphasis.zone = site_time_zone(pane.site, settings.settings.time_display);
  emphasis.measure = pane_overlay_text_size;
  // The row is drawn after the panes: where the toolkit placed it last frame.
  if (ImGui::GetCurrentContext()) {
    // This name has to match the one the moment row's window is opened with. If it does not, no
    // window is found and controls_bottom keeps its default, as it does when the row was not shown
    // last frame.
    const std::string row = fmt::format("pane moments {}", index);
    // WasActive speaks of the previous frame, which is the right test as this frame's row does not
    // exist yet. A row at y 10 that is 24 high gives a bottom of 34.
    if (const ImGuiWindow* w = ImGui::FindWindowByName(row.c_str()); w && w->WasActive)
      emphasis.controls_bottom = w->Pos.y + w->Size.y;
  }
  return emphasis;
}

// The pane's layers over the radar, in the pane's clip, in the list's order
// (app/pane/overlays/pane_layer_list.inc); what the pointer finds on them after.
// The box of the detectors' notes, when there are any.
static std::optional<PaneRect> draw_pane_overlays(const MapPaneParts& parts, std::size_t index, const PaneRect& rect,
                                                  BasemapKind basemap, const PaneInput& input,
                                                  const MapPaneHooks& hooks) {
  // Passed on as a changeable object: besides reading it, the layers can leave the box of their
  // notes in it, which is this function's return value.
  PaneLayerInputs in{.parts = parts,
                     .hooks = hooks,
                     .index = index,
                     .pane = parts.map.panes.at(index),
                     .rect = rect,
                     .basemap = basemap,
                     .input = input};
  PaneDrawList draw;
  std::vector<PaneHover> hovers;
  run_pane_layers(parts.map.pane_layers, in, draw, hovers);

  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, true);
  // Pieces marked as Marks grow with the UI's zoom; the others are painted at their own size. They
  // are painted in list order, so a later piece covers an earlier one.
  const float marks = ui_zoom();
  for (const PaneDrawList::Piece& piece : draw.pieces)
    paint_shapes(*list, *piece.shapes, piece.scale == PaneDrawList::Scale::Marks ? marks : 1.0f);
  list->PopClipRect();
  // Shown after the clip is popped, so a tooltip near the pane's edge is not cut off. A readout
  // needs a pointer position and is dropped when there is none.
  for (const PaneHover& hover : hovers) {
    if (hover.kind == PaneHover::Kind::Tooltip) show_pane_tooltip(hover.text);
    else if (input.hover) show_pane_readout(hover.text, rect, *input.hover, parts.map.map_overlay_rects);
  }
  return in.notes_box;
}

void paint_placefile_symbols(ImDrawList& list, const Pane& pane, const PaneRect& rect,
                             std::span<const PlacefileSymbol> symbols) {
  if (symbols.empty()) return;
  list.PushClipRect({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, true);
  for (const PlacefileSymbol& s : symbols) {
    // The longitude and latitude give the anchor on screen; dx and dy then shift it in screen
    // points, so the shift stays the same size at every zoom.
    const ScreenPoint p = project_to_screen(pane, rect, s.lon, s.lat);
    const ImVec2 at{p.x + s.dx, p.y + s.dy};
    const ImU32 colour = IM_COL32(s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
    // A symbol without a texture is a text label, centred on its anchor: text 40 points wide at x
    // = 100 starts at 80. The end pointer is passed along so the whole string is used, even with a
    // zero byte inside.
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
    // Corners and texture coordinates both run top left, top right, bottom right, bottom left. The
    // two orders must stay matched, or the icon comes out mirrored or twisted.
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
  // Done before anything reads the pane's centre or zoom, so input and projection start from a
  // camera within range.
  keep_camera_in_range(map.panes.at(index));
  const BasemapKind basemap = resolve_basemap(map.panes.at(index).basemap, dark_visuals());
  // Must come before assemble_map_frame: run_pane_input may move the camera, and the frame,
  // symbols and overlays all have to use the same one.
  const PaneInput in = read_pane_input(ui.frame_times.now, index, rect);
  std::optional<MapPaneClick> click;
  // The gate runs every frame, since it also applies panning and zooming; a click is reported only
  // if it passes and the pointer's position is known.
  if (run_pane_input({map, parts.settings, parts.ui}, index, rect, in) && in.pointer) click = MapPaneClick{index, rect, *in.pointer};

  // Held on the heap because the draw list keeps its plain address: moving the pointer into
  // map.pane_paints, or that vector growing, leaves the object where it is.
  auto paint = std::make_unique<PanePaint>();
  paint->frame =
      assemble_map_frame(parts, index, rect, basemap, flags, ImGui::GetIO().DisplayFramebufferScale.x, hooks);
  paint->rect = rect;
  paint->renderer = services.renderer;
  if (paint->renderer) {
    const ImGuiIO& io = ImGui::GetIO();
    const PanePixels px =
        pane_pixels(rect, 0, 0, io.DisplaySize.y, io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y);
    // Asked now, ahead of the drawing, so the frame's painter can learn from redraw_layers and
    // redraw_area how much of the window must be painted again.
    const auto change = layer_picture_change(*paint->renderer, paint->frame, px.width, px.height);
    paint->redraw_layers = change.has_value();
    if (paint->frame.radar_pictures > 1)
      paint->picture = layer_picture_serial(*paint->renderer, paint->frame, px.width, px.height);
    // An area is noted only when the change is smaller than the whole picture. With redraw_layers
    // set and no area, pane_paints_redraw_area takes the pane as changed everywhere.
    if (change && (change->width != static_cast<std::int32_t>(px.width) ||
                   change->height != static_cast<std::int32_t>(px.height)))
      paint->redraw_area = pane_pixel_box_points(px, change->x, change->y, change->width, change->height,
                                                 io.DisplaySize.y, io.DisplayFramebufferScale.x,
                                                 io.DisplayFramebufferScale.y);
  }
  const bool uploads = !paint->frame.tile_uploads.empty() || !paint->frame.vector_uploads.empty() ||
                       !paint->frame.grid_uploads.empty();
  // Tiles or grids that go up with this frame ask for one more frame after it.
  if (uploads && services.repaint) services.repaint();
  // Queued before the symbols and overlays, since the draw list is played back in order and the
  // map would otherwise cover them.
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
  // The notes join the floating boxes for this pane only, so its status lines are placed clear of
  // both.
  if (notes) below.push_back(*notes);
  float line_bottom = rect.max_y;
  const auto status_line = [&](const std::string& full, ImU32 colour, std::string_view hover = {}) {
    const float right = pane_status_line_right(rect);
    // The width asked for is at most the room from 8 points inside the left edge to the controls
    // on the right, and zero in a pane too narrow for either.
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
    // With a separate hover text the tooltip shows that instead of the line. For a pane error this
    // is the raw message, so it appears even when the friendlier words fit uncut.
    const std::string_view whole = hover.empty() ? std::string_view(full) : hover;
    if ((text != whole) && in.hover && in.hover->x >= at.x && in.hover->x < end.x && in.hover->y >= at.y &&
        in.hover->y < end.y)
      show_pane_tooltip(whole);
    // The next line stacks on top of this one: with a bottom of 700 and a height of 24, the next
    // starts from 676. This is why the error has to be placed before the basemap failure.
    line_bottom = place.bottom - line_height;
  };
  if (!pane.error.empty()) {
    status_line(pane_error_words(pane.error), IM_COL32(255, 120, 120, 255), pane.error);
    if (index == map.active_pane) map.pane_error_line_top = line_bottom;
  }
  if (const auto failure = pane_basemap_failure(basemap, services.tile_store.get(),
                                                map.vector_tiles ? &*map.vector_tiles : nullptr))
    status_line(basemap_failure_line(*failure), IM_COL32(240, 190, 90, 255));
  // Comes last because paint is empty after the move. The object then lives until the next
  // draw_map_area clears the list.
  map.pane_paints.push_back(std::move(paint));
  return click;
}

std::optional<PaneRect> pane_paints_redraw_area(std::span<const std::unique_ptr<PanePaint>> paints) {
  std::optional<PaneRect> area;
  bool any = false;
  for (const auto& paint : paints) {
    if (!paint->redraw_layers) continue;
    // One pane that redraws without a known area settles it for the whole window, whatever the
    // others report.
    if (!paint->redraw_area) return std::nullopt;
    any = true;
    const PaneRect& a = *paint->redraw_area;
    // An empty area still counts as a redraw through any, but is kept out of the union, where its
    // corners would stretch the box for no reason.
    if (!(a.width() > 0 && a.height() > 0)) continue;
    // The smallest box around both: 0,0 to 10,10 joined with 20,5 to 30,15 gives 0,0 to 30,15, the
    // gap included.
    area = area ? PaneRect{std::min(area->min_x, a.min_x), std::min(area->min_y, a.min_y),
                           std::max(area->max_x, a.max_x), std::max(area->max_y, a.max_y)}
                : a;
  }
  // An empty box says that panes redraw but no pixel changes, which callers must tell apart from
  // no value.
  if (any && !area) return PaneRect{};
  return area;
}

std::uint64_t pane_paints_picture_key(std::span<const std::unique_ptr<PanePaint>> paints) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const auto& paint : paints) {
    // One pane without a kept picture makes the whole key 0, so callers must read 0 as no key and
    // never as a match.
    if (paint->picture == 0) return 0;
    // The multiplication after each step makes the order count, so two panes that swap pictures
    // give a different key. The unsigned product wraps on overflow, which is well defined.
    h = (h ^ paint->picture) * 0x100000001b3ull;
  }
  return paints.empty() ? 0 : h;
}

void settle_unpainted_panes(std::span<const std::unique_ptr<PanePaint>> paints, float display_height,
                            float scale_x, float scale_y) {
  for (const auto& paint : paints) {
    // painted is set by the paint callback, so this test means something only once the draw lists
    // have been rendered. Panes without a renderer or without a change are passed over.
    if (!paint->renderer || paint->painted || !paint->redraw_layers) continue;
    const PanePixels px = pane_pixels(paint->rect, 0, 0, display_height, scale_x, scale_y);
    show_layer_picture(*paint->renderer, paint->frame, px.width, px.height);
    // Marked as painted so that a second call does not settle the same pane again.
    paint->painted = true;
  }
}

void update_wind_clock(AppMapState& map, Instant now) {
  if (!overlay_on(map.overlays, OverlayKind::Wind)) {
    // Forgetting the time here means the spell with the overlay off is not counted as one long
    // step when it comes back on.
    map.wind_frame_at.reset();
    map.wind_dt = 0;
    return;
  }
  const double since =
      map.wind_frame_at ? std::chrono::duration<double>(now - *map.wind_frame_at).count() : 0.0;
  // A two second stall counts as 0.15, so particles do not leap ahead, and a clock reading earlier
  // than the last gives 0 and no backward step.
  map.wind_dt = static_cast<float>(std::clamp(since, 0.0, kMaxWindFrameSeconds));
  map.wind_frame_at = now;
  // A closed pane's particles go with it, so a later pane at that index
  // starts fresh rather than inheriting another view's trails.
  if (map.radar_overlays)
    std::erase_if(map.radar_overlays->wind_particles, [&](const auto& entry) {
      // Entries are keyed by pane index: with two panes, 0 and 1 stay and 2 goes.
      return entry.first < 0 || static_cast<std::size_t>(entry.first) >= map.panes.size();
    });
}

MapPaneOutcome draw_map_area(const MapPaneParts& parts, std::span<const PlacefileSymbol> symbols,
                             const MapPaneHooks& hooks) {
  AppMapState& map = parts.map;
  const AppUi& ui = parts.ui;
  MapPaneOutcome out;
  if (map.panes.empty()) return out;
  // Frees the paints that last frame's callbacks point at, so that frame's draw lists must be
  // finished with by now.
  map.pane_paints.clear();
  begin_label_frame(map.label_register);
  map.warning_pulse_in.reset();
  // Linked before any pane is drawn, so the panes start the frame from the same camera.
  if (overlay_on(map.overlays, OverlayKind::LinkCameras)) link_pane_cameras(map.panes, map.active_pane);
  // Has to precede the panes, as each one's wind layer reads the wind_dt set here.
  update_wind_clock(map, ui.frame_times.now);
  const ImGuiIO& io = ImGui::GetIO();
  // Both steps run every frame; either one resets the renderer's raster tiles.
  const bool density_reset = update_basemap_tile_state(parts, io.DisplayFramebufferScale.x);
  // The satellite update stands on the left of the || on purpose: with density_reset first, a
  // density change would skip the call for that frame.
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
    // The whole display is the fallback; the next step narrows it to the active pane when that
    // index has a rectangle.
    map.map_viewport_size = {io.DisplaySize.x, io.DisplaySize.y};
    if (map.active_pane < rects.size())
      map.map_viewport_size = {rects[map.active_pane].width(), rects[map.active_pane].height()};
    // Only pane 0 carries the reset flags. The panes share a renderer, and a clear repeated by a
    // later pane would drop tiles the earlier ones had just handed over.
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
  // End is called even when Begin returned false, as ImGui requires, and the two style values
  // pushed above are then popped together.
  ImGui::End();
  ImGui::PopStyleVar(2);
  return out;
}

}  // namespace gustline
