#include "app/frame/map_area.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/frame/grid_freshness.hpp"
#include "app/frame/grid_overlays.hpp"
#include "app/frame/map_cards.hpp"
#include "app/frame/radar_overlays.hpp"
#include "app/render/map_renderer.hpp"
#include "app/state/app.hpp"
#include "app/ui/climatology/climatology_apply.hpp"
#include "app/ui/drawer_strip/drawer_strip_body.hpp"
#include "app/ui/mini_loop/mini_loop_state.hpp"
#include "app/ui/mini_loop/mini_loop_view.hpp"
#include "app/ui/point_windows/point_windows_apply.hpp"
#include "app/ui/radar_tools/radar_tools_apply.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

MapPaneHooks map_pane_hooks(App& app) {
  MapPaneHooks hooks;
  hooks.grid_layers = [&app](MapFrame& f, const Pane& pane, bool first_pane) {
    // The hail layers of the last live volume are not this frame's in a replay.
    drop_live_only_grid_layers(f.grid_opacities, pane);
    // A field of a stale feed, or one valid too long ago, is drawn weaker, as
    // every stale layer is.
    dim_stale_grid_layers(f.grid_opacities, app, app, app.clock->now());
    // The grids are shared by every view: the first pane hands over what
    // arrived or went since the last frame, once.
    if (!first_pane) return;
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
  };
  hooks.radar_overlays = [&app](std::size_t index, const PaneRect& rect, BasemapKind basemap, const PaneInput& input,
                                const MeasureText& measure) {
    return radar_overlay_frame(app, index, rect, basemap, input, measure);
  };
  hooks.items = [&app](std::size_t index, const PaneRect& rect, const PaneInput& input) {
    return pane_items_section(app, index, rect, input);
  };
  hooks.legends = [&app](std::size_t index, const PaneRect& rect, const LegendTextWidth& text_width) {
    return pane_legend_shapes(app, index, rect, text_width);
  };
  hooks.floating_boxes = [&app] {
    std::vector<PaneRect> below = map_floating_boxes(app);
    // The button column grows with the UI's scale past the colour bar's room.
    if (const ImGuiWindow* strip = ImGui::FindWindowByName(kDrawerStripId); strip && strip->WasActive)
      below.push_back({strip->Pos.x, strip->Pos.y, strip->Pos.x + strip->Size.x, strip->Pos.y + strip->Size.y});
    return below;
  };
  return hooks;
}

MapClickStarts map_click_starts(App& app) {
  MapClickStarts starts;
  starts.tropical_product = [&app](std::string_view key) {
    open_tropical_product(app, app, app, key, app.ui->point_windows->tropical_product_kind);
  };
  starts.cross_section = [&app](std::size_t pane) { show_cross_section_tool(app, app, app, app, pane); };
  starts.sounding = [&app](double lon, double lat) { start_sounding_at(app, app, app, lon, lat); };
  starts.forecast = [&app](double lon, double lat) { start_point_forecast(app, app, lon, lat, app.frame_times.now); };
  starts.climatology = [&app](double lon, double lat) {
    start_climatology_at(app, app, lon, lat, app.frame_times.wall);
  };
  return starts;
}

MapFrame assemble_map_frame(App& app, std::size_t index, const PaneRect& rect, BasemapKind basemap,
                            const PaneFrameFlags& flags, float pixels_per_point) {
  return assemble_map_frame(MapPaneParts(app), index, rect, basemap, flags, pixels_per_point, map_pane_hooks(app));
}

MapPaneOutcome draw_map_area(App& app, std::span<const PlacefileSymbol> symbols) {
  return draw_map_area(MapPaneParts(app), symbols, map_pane_hooks(app));
}

MapClickResult handle_map_click(App& app, std::size_t index, const PaneRect& rect, ScreenPoint click,
                                const MapClickLayers& layers) {
  return handle_map_click(MapClickParts(app), index, rect, click, layers, map_click_starts(app));
}

void apply_interrogate_pick(App& app, InterrogatePick pick, ScreenPoint click) {
  apply_interrogate_pick(MapClickParts(app), std::move(pick), click, map_click_starts(app));
}

namespace {

// What the map's clicks do: the click search of each pane, then the cards,
// links and tools it reached.
void carry_out_map_clicks(App& app, std::span<const MapPaneClick> clicks, ActionHost& host) {
  const MapClickCards cards{
      [&app](std::size_t pane) { return map_click_layers(app, app, app, pane); },
      [&app, &host](const MapClickResult& result, ScreenPoint at) { apply_map_click(app, app, app, app, result, at, host); }};
  apply_map_pane_clicks(MapClickParts(app), clicks, map_click_starts(app), cards);
}

}  // namespace

void apply_map_area_outcome(App& app, const MapPaneOutcome& outcome, ActionHost& host) {
  apply_map_pane_outcome(app, outcome);
  carry_out_map_clicks(app, outcome.clicks, host);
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
  MiniLoopPlayback& ml = app.ui->mini_loop->playback;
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
    click = draw_pane_frame(MapPaneParts(app), index, r, flags, {}, map_pane_hooks(app));
  });
  return click;
}

void apply_mini_loop_pane_click(App& app, const MapPaneClick& click, ActionHost& host) {
  if (click.pane >= app.panes.size()) return;
  // A click lands under the loop's own camera, so it is handled while that
  // camera (and the loop's frame) is the pane's.
  as_mini_loop_pane(app, click.pane, [&] { carry_out_map_clicks(app, std::span(&click, 1), host); });
}

}  // namespace gustline
