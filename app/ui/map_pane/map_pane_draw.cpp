#include "app/ui/map_pane/map_pane_draw.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <epoxy/gl.h>
#include <fmt/chrono.h>
#include <fmt/core.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/frame/action_host.hpp"
#include "app/frame/grid_freshness.hpp"
#include "app/frame/grid_overlays.hpp"
#include "app/frame/layer_strengths.hpp"
#include "app/frame/map_cards.hpp"
#include "app/frame/pane_layers.hpp"
#include "app/ui/map_pane/map_pane_input.hpp"
#include "app/frame/pane_tooltip.hpp"
#include "app/frame/radar_overlays.hpp"
#include "app/frame/shape_paint.hpp"
#include "app/pane/basemap_load.hpp"
#include "app/pane/frame_on_screen.hpp"
#include "app/pane/field_legend.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/time_labels.hpp"
#include "app/render/map_renderer.hpp"
#include "app/state/app.hpp"
#include "app/tiles/satellite_times.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/ui/drawer_strip/drawer_strip_body.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/motion_flags.hpp"
#include "app/ui/map_pane/map_pane_apply.hpp"
#include "app/ui/map_pane/map_pane_view.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/analysis/dealias.hpp"

namespace gustline {
namespace {

// Wheel notches arrive as lines; the map zooms by points scrolled.
constexpr float kPointsPerWheelLine = 50.0f;

bool dark_visuals() {
  const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  return 0.2126f * bg.x + 0.7152f * bg.y + 0.0722f * bg.z < 0.5f;
}

// Runs inside ImGui's OpenGL backend while it draws the window's lists.
void paint_pane(const ImDrawList*, const ImDrawCmd* cmd) {
  auto* paint = static_cast<PanePaint*>(cmd->UserCallbackData);
  if (!paint || !paint->renderer) return;
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return;
  const PanePixels px = pane_pixels(paint->rect, data->DisplayPos.x, data->DisplayPos.y, data->DisplaySize.y,
                                    data->FramebufferScale.x, data->FramebufferScale.y);
  prepare_map_callback(*paint->renderer, paint->frame);
  // The layers come from the pane's own picture, drawn again only when
  // what it shows changed, and copied only inside the command's clip: a
  // frame that paints a small area again leaves the rest as it stands.
  const ImVec4 c = cmd->ClipRect;
  const auto at = [](float v) { return static_cast<std::int32_t>(std::lround(v)); };
  const float sx = data->FramebufferScale.x, sy = data->FramebufferScale.y;
  const std::int32_t x0 = at((c.x - data->DisplayPos.x) * sx), x1 = at((c.z - data->DisplayPos.x) * sx);
  const std::int32_t y0 = at((data->DisplaySize.y - (c.w - data->DisplayPos.y)) * sy);
  const std::int32_t y1 = at((data->DisplaySize.y - (c.y - data->DisplayPos.y)) * sy);
  paint_map_view_cached(*paint->renderer, paint->frame, px.x, px.y, px.width, px.height,
                        PixelBox{x0, y0, x1 - x0, y1 - y0});
  glDisable(GL_FRAMEBUFFER_SRGB);
  // The radar layer leaves a higher texture unit active; the toolkit binds
  // its font and images to the active unit but samples unit 0, so without
  // this every text and shape after a radar pane came out as dark boxes.
  glActiveTexture(GL_TEXTURE0);
}

PaneInput read_pane_input(Instant now, std::size_t index, const PaneRect& rect) {
  ImGuiIO& io = ImGui::GetIO();
  PaneInput in;
  in.now = now;
  ImGui::SetCursorScreenPos({rect.min_x, rect.min_y});
  ImGui::PushID("pane");
  ImGui::PushID(static_cast<int>(index));
  const bool released_on = ImGui::InvisibleButton(
      "map", {std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)}, ImGuiButtonFlags_MouseButtonLeft);
  note_last_item(fmt::format("pane {}", index));
  const ImGuiID id = ImGui::GetID("map-dragging");
  in.hovered = ImGui::IsItemHovered();
  in.dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  bool& was_dragging = *ImGui::GetStateStorage()->GetBoolRef(id, false);
  in.drag_started = in.dragging && !was_dragging;
  in.clicked = released_on && !was_dragging;
  was_dragging = in.dragging;
  ImGui::PopID();
  ImGui::PopID();
  if (ImGui::IsMousePosValid()) {
    in.pointer = ScreenPoint{io.MousePos.x, io.MousePos.y};
    in.hover = in.pointer;
  }
  in.pointer_delta = {io.MouseDelta.x, io.MouseDelta.y};
  if (io.MouseReleased[ImGuiMouseButton_Left])
    in.primary_releases.push_back(std::max(1, ImGui::GetMouseClickedCount(0)));
  in.enter_pressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
  in.scroll_x = io.MouseWheelH * kPointsPerWheelLine;
  in.scroll_y = io.MouseWheel * kPointsPerWheelLine;
  return in;
}

}  // namespace

bool update_basemap_tile_state(App& app, float pixels_per_point) {
  if (!app.tile_store) return false;
  TileStore& store = *app.tile_store;
  const Settings& s = app.settings;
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

bool update_satellite_tile_time(App& app, bool dark_ui) {
  if (app.panes.empty()) return false;
  const Pane& pane = app.panes[std::min(app.active_pane, app.panes.size() - 1)];
  const BasemapKind kind = resolve_basemap(pane.basemap, dark_ui);
  const auto scan_time = pane.scan ? std::optional(pane.scan->time) : std::nullopt;
  const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(app.frame_times.wall);
  const SatelliteTimesStarter start = [&app](std::shared_ptr<base::Channel<SatelliteTimes>> tx, BasemapKind k,
                                             base::UtcTime from, base::UtcTime to) {
    if (!app.runtime || !app.http_client) return;
    app.runtime->spawn([tx = std::move(tx), client = app.http_client, k, from, to] {
      fetch_satellite_times(tx, *client, k, from, to);
    });
  };
  return update_satellite_time(app.satellite, app.tile_store.get(), kind, scan_time, now, start);
}

bool update_vector_tile_state(App& app, bool dark_ui, std::chrono::steady_clock::time_point now) {
  if (!app.vector_tiles) return false;
  std::vector<BasemapKind> resolved;
  for (const Pane& p : app.panes) resolved.push_back(resolve_basemap(p.basemap, dark_ui));
  const auto k = vector_basemap_pane(resolved, app.active_pane);
  if (!k) {
    // Panes still fetch tiles for their labels, at the zoom the tiles were
    // built for: no vector basemap in use starts no change of it.
    app.vector_frame.walk_zoom = app.vector_tiles->display_zoom;
    return false;
  }
  const auto style = vector_style_for(resolved[*k]);
  if (!style) return false;
  return update_vector_basemap(*app.vector_tiles, app.vector_frame, *style, app.panes[*k].zoom, now);
}

std::uint8_t loop_pictures(const Pane& pane) {
  if (!pane.playing || pane.frame_keys.empty()) return 1;
  const std::size_t n = pane.frame_keys.size();
  const std::size_t frames = pane.loop_range_on && pane.loop_start <= pane.loop_end
                                 ? std::min(n - 1, pane.loop_end) - std::min(n - 1, pane.loop_start) + 1
                                 : n;
  return static_cast<std::uint8_t>(std::clamp<std::size_t>(frames, 1, kMostViewPictures));
}

MapFrame assemble_map_frame(App& app, std::size_t index, const PaneRect& rect, BasemapKind basemap,
                            const PaneFrameFlags& flags, float pixels_per_point) {
  Pane& pane = app.panes.at(index);
  MapFrame f;
  f.view_id = flags.view.value_or(static_cast<std::int32_t>(index));
  if (app.tile_store) {
    PaneTileFrame tiles =
        pane_raster_tiles(*app.tile_store, app.raster_frame, basemap, pane, rect.width(), rect.height(),
                          pixels_per_point, flags.first_pane, flags.last_pane, *app.clock);
    f.visible_tiles = std::move(tiles.visible);
    f.tile_uploads = std::move(tiles.uploads);
    f.tile_evictions = std::move(tiles.releases);
  }
  if (!app.dealias_references) app.dealias_references = std::make_shared<dezova::DealiasReferences>();
  const SweepBuilds builds{{app.runtime.get(), app.repaint}, app.dealias_references};
  const RadarLayerInputs radar_in{app.color_tables,
                                  app.settings.dealias_velocity,
                                  app.settings.precip_tint,
                                  app.precip_type_raster,
                                  app.dealias_references.get(),
                                  app.runtime ? &builds : nullptr};
  RadarLayerStep radar =
      radar_layer_step(pane, static_cast<std::uint64_t>(f.view_id), app.radar_build_keys, radar_in);
  f.draw_radar = radar.draw;
  f.radar = std::move(radar.radar);
  const double s = world_points(pane.zoom);
  const float w = std::max(rect.width(), 1.0f), h = std::max(rect.height(), 1.0f);
  f.grid_opacities = pane_field_layers(pane, app.settings.field_opacity);
  // The hail layers of the last live volume are not this frame's in a replay.
  drop_live_only_grid_layers(f.grid_opacities, pane);
  // A field of a stale feed, or one valid too long ago, is drawn weaker, as
  // every stale layer is.
  dim_stale_grid_layers(f.grid_opacities, app, app, app.clock->now());
  // The grids are shared by every view: the first pane hands over what
  // arrived or went since the last frame, once.
  if (flags.first_pane) {
    const auto held = [&app](GridOverlayKind kind, std::uint64_t id) {
      if (!app.renderer) return false;
      const MapRenderer& r = *app.renderer;
      if (const auto shown = r.grid_layers.find(kind); shown != r.grid_layers.end() && shown->second.id == id)
        return true;
      const auto kept = r.kept_grid_layers.find(kind);
      return kept != r.kept_grid_layers.end() && std::ranges::find(kept->second, id, &GridLayer::id) != kept->second.end();
    };
    GridHandOff grids = take_grid_hand_off(app, held);
    f.grid_uploads = std::move(grids.uploads);
    f.grid_removals = std::move(grids.removals);
  }
  const WindLayerInputs wind_in{&app.wind_field, overlay_on(app.overlays, OverlayKind::Wind), app.gpu_wind,
                                app.wind_dt};
  if (auto wind = pane_wind_layer(pane, w, h, wind_in, app.wind_texture_key)) {
    f.wind_params = wind->params;
    f.wind_params->opacity *= map_layer_strengths(app, app).wind;
    f.wind_grid_upload = std::move(wind->texture);
  }
  f.camera = Camera{static_cast<float>(pane.center_x), static_cast<float>(pane.center_y),
                    static_cast<float>(2 * s / w), static_cast<float>(-(2 * s) / h)};
  f.tile_source = basemap_source_index(basemap);
  // Every pane asks for the vector tiles of its view for their place names;
  // only a vector basemap draws their geometry.
  if (app.vector_tiles) {
    const bool geometry = is_vector_style(basemap);
    PaneVectorTiles v = pane_vector_tiles(*app.vector_tiles, app.vector_frame, pane, w, h,
                                          app.frame_times.now, {geometry, flags.first_pane});
    if (app.view_labels.size() <= index) app.view_labels.resize(index + 1);
    update_view_labels(app.view_labels[index], *app.vector_tiles, v.visible);
    f.vector_draw_list = std::move(v.draw_list);
    f.vector_uploads = std::move(v.uploads);
    f.vector_removals = std::move(v.releases);
    f.vector_above_tiles = geometry && basemap == BasemapKind::hybrid_satellite;
  }
  // The overlay mesh is one for all views: the first frame after a rebuild
  // carries it to the renderer, and every view draws it while it has triangles.
  if (app.overlay_mesh_upload) {
    f.overlay = app.overlay_mesh;
    app.overlay_mesh_upload = false;
  }
  f.draw_overlay = app.overlay_mesh_ready;
  f.clear_tiles = flags.raster_reset;
  f.clear_vector_tiles = flags.vector_reset;
  f.radar_pictures = loop_pictures(pane);
  return f;
}

WarningEmphasisInput pane_warning_emphasis_input(const App& app, std::size_t index, const PaneRect& rect) {
  const Pane& pane = app.panes.at(index);
  WarningEmphasisInput emphasis;
  emphasis.pane = &pane;
  emphasis.rect = rect;
  emphasis.active = index == app.active_pane;
  emphasis.alerts_on = overlay_on(app.overlays, OverlayKind::Alerts);
  emphasis.time_seconds = std::chrono::duration<double>(app.frame_times.now.time_since_epoch()).count();
  emphasis.pulse_steps_per_second = pulse_steps_per_second(
      {app.previous_focused, app.window_minimised, animations_reduced(), app.settings.battery_saver});
  emphasis.warnings = app.alert_features;
  emphasis.markers = app.settings.markers;
  emphasis.probsevere_on = overlay_on(app.overlays, OverlayKind::ProbSevere);
  emphasis.probsevere = app.feeds.probsevere;
  emphasis.hrrr_hour = app.fetch_starts.hrrr_hour;
  if (app.feeds.hrrr_valid_time)
    emphasis.hrrr_valid = std::chrono::floor<std::chrono::seconds>(*app.feeds.hrrr_valid_time);
  emphasis.zone = site_time_zone(pane.site, app.settings.time_display);
  emphasis.measure = pane_overlay_text_size;
  // The row is drawn after the panes: where the toolkit placed it last frame.
  if (ImGui::GetCurrentContext()) {
    const std::string row = fmt::format("pane moments {}", index);
    if (const ImGuiWindow* w = ImGui::FindWindowByName(row.c_str()); w && w->WasActive)
      emphasis.controls_bottom = w->Pos.y + w->Size.y;
  }
  return emphasis;
}

// The pane's layers over the radar, in the pane's clip, in the list's order
// (app/frame/pane_layer_list.inc); what the pointer finds on them after.
// The box of the detectors' notes, when there are any.
static std::optional<PaneRect> draw_pane_overlays(App& app, std::size_t index, const PaneRect& rect,
                                                  BasemapKind basemap, const PaneInput& input) {
  PaneLayerInputs in{.app = app, .index = index, .pane = app.panes.at(index), .rect = rect, .basemap = basemap,
                     .input = input};
  PaneDrawList draw;
  std::vector<PaneHover> hovers;
  run_pane_layers(app.pane_layers, in, draw, hovers);

  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, true);
  const float marks = ui_zoom();
  for (const PaneDrawList::Piece& piece : draw.pieces)
    paint_shapes(*list, *piece.shapes, piece.scale == PaneDrawList::Scale::Marks ? marks : 1.0f);
  list->PopClipRect();
  for (const PaneHover& hover : hovers) {
    if (hover.kind == PaneHover::Kind::Tooltip) show_pane_tooltip(hover.text);
    else if (input.hover) show_pane_readout(hover.text, rect, *input.hover, app.map_overlay_rects);
  }
  return in.notes_box;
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

std::optional<MapPaneClick> draw_pane_frame(App& app, std::size_t index, const PaneRect& rect,
                                            const PaneFrameFlags& flags,
                                            std::span<const PlacefileSymbol> symbols) {
  keep_camera_in_range(app.panes.at(index));
  const BasemapKind basemap = resolve_basemap(app.panes.at(index).basemap, dark_visuals());
  const PaneInput in = read_pane_input(app.frame_times.now, index, rect);
  std::optional<MapPaneClick> click;
  if (run_pane_input(app, index, rect, in) && in.pointer) click = MapPaneClick{index, rect, *in.pointer};

  auto paint = std::make_unique<PanePaint>();
  paint->frame =
      assemble_map_frame(app, index, rect, basemap, flags, ImGui::GetIO().DisplayFramebufferScale.x);
  paint->rect = rect;
  paint->renderer = app.renderer;
  if (paint->renderer) {
    const ImGuiIO& io = ImGui::GetIO();
    const PanePixels px =
        pane_pixels(rect, 0, 0, io.DisplaySize.y, io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y);
    paint->redraw_layers = layer_picture_changes(*paint->renderer, paint->frame, px.width, px.height);
  }
  const bool uploads = !paint->frame.tile_uploads.empty() || !paint->frame.vector_uploads.empty() ||
                       !paint->frame.grid_uploads.empty();
  if (uploads && app.repaint) app.repaint();
  if (paint->renderer) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PushClipRect({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, true);
    list->AddCallback(paint_pane, paint.get());
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    list->PopClipRect();
  }
  const Pane& pane = app.panes.at(index);
  paint_placefile_symbols(*ImGui::GetWindowDrawList(), pane, rect, symbols);
  const std::optional<PaneRect> notes = draw_pane_overlays(app, index, rect, basemap, in);
  // The status lines stand above the time bar, which floats over the
  // pane's bottom, and above the detectors' notes: the pane's error, and
  // over it what keeps the basemap from loading, for as long as it does.
  // Like the notes, they keep clear of the side panel and the drawer's page,
  // which reach too high to rise above: they stand right of them.
  std::vector<PaneRect> below = map_floating_boxes(app);
  // The button column grows with the UI's scale past the colour bar's room.
  if (const ImGuiWindow* strip = ImGui::FindWindowByName(kDrawerStripId); strip && strip->WasActive)
    below.push_back({strip->Pos.x, strip->Pos.y, strip->Pos.x + strip->Size.x, strip->Pos.y + strip->Size.y});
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
    if (index == app.active_pane) app.pane_error_line_top = line_bottom;
  }
  if (const auto failure = pane_basemap_failure(basemap, app.tile_store.get(),
                                                app.vector_tiles ? &*app.vector_tiles : nullptr))
    status_line(basemap_failure_line(*failure), IM_COL32(240, 190, 90, 255));
  app.pane_paints.push_back(std::move(paint));
  return click;
}

void apply_map_pane_clicks(App& app, std::span<const MapPaneClick> clicks, ActionHost& host) {
  for (const MapPaneClick& c : clicks) {
    if (c.pane >= app.panes.size()) continue;
    const MapClickResult result =
        handle_map_click(app, c.pane, c.rect, c.at, map_click_layers(app, app, app, c.pane));
    apply_map_click(app, app, app, app, result, c.at, host);
  }
}

void apply_map_area_outcome(App& app, const MapPaneOutcome& outcome, ActionHost& host) {
  apply_map_pane_outcome(app, outcome);
  apply_map_pane_clicks(app, outcome.clicks, host);
}

void update_wind_clock(App& app, Instant now) {
  if (!overlay_on(app.overlays, OverlayKind::Wind)) {
    app.wind_frame_at.reset();
    app.wind_dt = 0;
    return;
  }
  const double since =
      app.wind_frame_at ? std::chrono::duration<double>(now - *app.wind_frame_at).count() : 0.0;
  app.wind_dt = static_cast<float>(std::clamp(since, 0.0, kMaxWindFrameSeconds));
  app.wind_frame_at = now;
  // A closed pane's particles go with it, so a later pane at that index
  // starts fresh rather than inheriting another view's trails.
  if (app.radar_overlays)
    std::erase_if(app.radar_overlays->wind_particles, [&](const auto& entry) {
      return entry.first < 0 || static_cast<std::size_t>(entry.first) >= app.panes.size();
    });
}

MapPaneOutcome draw_map_area(App& app, std::span<const PlacefileSymbol> symbols) {
  MapPaneOutcome out;
  if (app.panes.empty()) return out;
  app.pane_paints.clear();
  begin_label_frame(app.label_register);
  app.warning_pulse_in.reset();
  if (overlay_on(app.overlays, OverlayKind::LinkCameras)) link_pane_cameras(app.panes, app.active_pane);
  update_wind_clock(app, app.frame_times.now);
  const ImGuiIO& io = ImGui::GetIO();
  // Both steps run every frame; either one resets the renderer's raster tiles.
  const bool density_reset = update_basemap_tile_state(app, io.DisplayFramebufferScale.x);
  const bool raster_reset = update_satellite_tile_time(app, dark_visuals()) || density_reset;
  const bool vector_reset = update_vector_tile_state(app, dark_visuals(), app.frame_times.now);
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
    const std::size_t n = app.panes.size();
    const auto rects = pane_rectangles(PaneRect{0, 0, io.DisplaySize.x, io.DisplaySize.y}, n);
    app.map_viewport_size = {io.DisplaySize.x, io.DisplaySize.y};
    if (app.active_pane < rects.size())
      app.map_viewport_size = {rects[app.active_pane].width(), rects[app.active_pane].height()};
    for (std::size_t i = 0; i < rects.size(); ++i)
      if (auto click =
              draw_pane_frame(app, i, rects[i],
                              {raster_reset && i == 0, vector_reset && i == 0, i == 0, i + 1 == n}, symbols))
        out.clicks.push_back(*click);
    // After the panes' input, so the rows and outlines show the pane made
    // active by this frame's drag or wheel.
    out.moment = draw_map_pane_rows(map_pane_view(app, app.settings, io.DisplaySize.x, io.DisplaySize.y));
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  return out;
}

namespace {

// Runs `fn` with the mini loop's camera, frame and tilt standing in the pane
// `index`, then gives the pane back its own and keeps what `fn` did to the
// camera as the loop's (a drag in the loop's window moves the loop's view).
template <class Fn>
void as_mini_loop_pane(App& app, std::size_t index, Fn&& fn) {
  Pane& pane = app.panes.at(index);
  const PaneCamera own{pane.center_x, pane.center_y, pane.zoom};
  MiniLoopState& mini = app.ui->mini_loop;
  if (mini.camera) {
    pane.center_x = mini.camera->center_x;
    pane.center_y = mini.camera->center_y;
    pane.zoom = mini.camera->zoom;
  }
  MiniLoopPlayback& ml = mini.playback;
  const std::shared_ptr<PaneScan> shown = ml.scan ? ml.scan : pane.scan;
  std::shared_ptr<PaneScan> own_scan = std::exchange(pane.scan, shown);
  // A first sweep the pane waits with is the pane's, not the loop frame's.
  std::shared_ptr<PaneScan> own_first = ml.scan ? std::exchange(pane.first_sweep, nullptr) : nullptr;
  const std::string own_error = pane.error;
  const std::uint64_t own_tilt = pane.tilt;
  fn();
  Pane& after = app.panes.at(index);
  mini.camera = PaneCamera{after.center_x, after.center_y, after.zoom};
  after.center_x = own.center_x;
  after.center_y = own.center_y;
  after.zoom = own.zoom;
  if (after.scan == shown) after.scan = std::move(own_scan);
  if (own_first && !after.first_sweep) after.first_sweep = std::move(own_first);
  after.error = own_error;
  after.tilt = own_tilt;
}

}  // namespace

std::optional<MapPaneClick> draw_mini_loop_pane(App& app, std::size_t index, const PaneRect& r) {
  // The mini loop's frame in the pane for this drawing; its layer is built
  // again whenever that scan is another or has grown.
  MiniLoopPlayback& ml = app.ui->mini_loop.playback;
  const std::shared_ptr<PaneScan> shown = ml.scan ? ml.scan : app.panes.at(index).scan;
  const std::uint64_t radials = shown ? shown->radial_count : 0;
  if (ml.built_from.lock() != shown || ml.built_radials != radials) {
    app.radar_build_keys.erase(static_cast<std::uint64_t>(kMiniLoopView));
    ml.built_from = shown;
    ml.built_radials = radials;
  }
  std::optional<MapPaneClick> click;
  as_mini_loop_pane(app, index, [&] {
    PaneFrameFlags flags;
    flags.view = kMiniLoopView;
    click = draw_pane_frame(app, index, r, flags);
  });
  return click;
}

void apply_mini_loop_pane_click(App& app, const MapPaneClick& click, ActionHost& host) {
  if (click.pane >= app.panes.size()) return;
  // A click lands under the loop's own camera, so it is handled while that
  // camera (and the loop's frame) is the pane's.
  as_mini_loop_pane(app, click.pane, [&] { apply_map_pane_clicks(app, std::span(&click, 1), host); });
}

}  // namespace gustline
