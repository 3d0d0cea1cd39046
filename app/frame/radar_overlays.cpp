#include "app/frame/radar_overlays.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include <imgui_internal.h>

#include <fmt/core.h>

#include "app/alerts/feature_time.hpp"
#include "app/alerts/grid_results.hpp"
#include "app/frame/fetch_starters.hpp"
#include "app/frame/grid_freshness.hpp"
#include "app/ui/map_pane/layer_strengths.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/storm_cells/storm_cells_view.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/time_controls/time_controls_body.hpp"
#include "app/state/app.hpp"
#include "dezova/analysis/dealias.hpp"
#include "app/pane/field_legend.hpp"
#include "app/pane/overlays/cell_symbols.hpp"
#include "app/pane/overlays/cursor_readout.hpp"
#include "app/pane/overlays/fronts_contours.hpp"
#include "app/pane/overlays/legend.hpp"
#include "app/pane/overlays/lightning.hpp"
#include "app/pane/overlays/map_items.hpp"
#include "app/pane/overlays/map_labels.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/overlays/reference_overlays.hpp"
#include "app/pane/overlays/wind_particles.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/time_labels.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/ui_glyphs.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

bool radar_rule_enabled(const Settings& s, std::size_t trigger) {
  for (const AlertRule& r : s.alert_rules)
    if (r.enabled && r.trigger.index() == trigger) return true;
  return false;
}

void radar_append(ShapeList& to, ShapeList from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The box of the window `name` as the toolkit drew it the frame before (the
// panes are drawn before what floats over them); none when it was not shown.
std::optional<PaneRect> shown_window_rect(const char* name) {
  if (!ImGui::GetCurrentContext()) return std::nullopt;
  const ImGuiWindow* w = ImGui::FindWindowByName(name);
  if (!w || !w->WasActive) return std::nullopt;
  return PaneRect{w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y};
}

// The pane's reflectivity when it is built; none while it is being built.
std::optional<SharedSweep> radar_reflectivity_of(const Pane& pane, const SweepBuilds& builds) {
  if (!pane.scan) return SharedSweep{};
  return pane_sweep_ready(*pane.scan, 0, pane.tilt, false, builds);
}

}  // namespace

// What floats over the panes, as the toolkit drew it the frame before: the
// pill and the panel, the drawer's page and header, the chase card, the
// error chip and the time bars; and the floating controls of this frame (the
// time bar's strip).
std::vector<PaneRect> map_floating_boxes(const App& app) {
  std::vector<PaneRect> boxes(app.map_overlay_rects.begin(), app.map_overlay_rects.end());
  if (!ImGui::GetCurrentContext()) return boxes;
  std::vector<std::string> names{"##pill",   "panel",         kDrawerHeaderId, "chase_hud",
                                 "##error_chip", kScrubberWindow, kGoesBarWindow};
  if (!app.ui->drawer.stack.empty()) names.push_back(drawable_text(app.ui->drawer.stack.back()));
  for (const std::string& name : names)
    if (const auto box = shown_window_rect(name.c_str())) boxes.push_back(*box);
  return boxes;
}

namespace {

// The radar overlays of one pane frame, worked out section by section in
// the layers' order: made by the first radar layer, which runs the nowcast,
// the detectors with the alerts they raise, the readout and the storm cells'
// label places (the cells' labels go before the place names); each section
// after reads what those before left (the notes keep clear of the
// attribution the labels' section draws).
class AppRadarOverlayFrame final : public RadarOverlayFrame {
 public:
  AppRadarOverlayFrame(App& app, std::size_t index, const PaneRect& rect, BasemapKind basemap, const PaneInput& input,
                       const MeasureText& measure)
      : app_(app),
        index_(index),
        rect_(rect),
        basemap_(basemap),
        measure_(measure),
        pane_(app.panes.at(index)),
        active_(index == app.active_pane) {
    analyse(input);
    // After the analysis, which may start a fetch: the strengths the layers
    // after it are drawn at.
    strengths_ = map_layer_strengths(app, app);
  }

  ShapeList section(RadarSection which) override {
    switch (which) {
      case RadarSection::Labels: return labels();
      case RadarSection::Lightning: return lightning();
      case RadarSection::Wind: return wind();
      case RadarSection::Fronts: return fronts();
      case RadarSection::ContourLines: return contour_lines();
      case RadarSection::ContourCaption: return weaker(contour_caption_shapes(contours()), strengths_.contours);
      // Cells of a failed poll are the last good ones: drawn, and dimmed.
      case RadarSection::CellCones: return weaker(cell_cone_shapes(cells_), strengths_.storm_cells);
      case RadarSection::Nowcast:
        return nowcast_shapes(pane_, rect_, active_, nowcast_, app_.nowcast_minutes, measure_);
      case RadarSection::Detections: return detections();
      case RadarSection::CellSymbols: return weaker(cell_symbol_shapes(cells_), strengths_.storm_cells);
    }
    return {};
  }
  std::optional<std::string> readout() const override { return readout_; }
  std::optional<PaneRect> notes_box() const override { return notes_box_; }

 private:
  static ShapeList weaker(ShapeList shapes, float strength) {
    fade_shapes(shapes, 0, strength);
    return shapes;
  }

  void analyse(const PaneInput& input) {
    App& app = app_;
    const Pane& pane = pane_;
    const std::size_t index = index_;
    const bool active = active_;
    const OverlaySwitches& on = app.overlays;
    if (!app.radar_overlays) app.radar_overlays = std::make_shared<RadarOverlayState>();
    RadarOverlayState& st = *app.radar_overlays;
    if (!app.dealias_references) app.dealias_references = std::make_shared<dezova::DealiasReferences>();
    // Every image a reader here needs is built off the frame; the frame shows
    // what is ready.
    const SweepBuilds builds{{app.runtime.get(), app.repaint}, app.dealias_references};
    const auto motion = mean_storm_motion(app.feeds.cells.cells);

    // Nowcast, then the detections and the alerts raised from them.
    if (active && overlay_on(on, OverlayKind::Nowcast)) {
      NowcastInput ni;
      ni.key.volume = detection_cache_key(pane, index, std::nullopt);
      ni.key.tilt = pane.tilt;
      ni.key.minutes = app.nowcast_minutes;
      ni.key.has_motion = motion.has_value();
      if (motion) {
        ni.key.direction_bits = std::bit_cast<std::uint64_t>(motion->direction_deg);
        ni.key.speed_bits = std::bit_cast<std::uint64_t>(motion->speed_kt);
      }
      ni.key.tables = app.color_tables;
      ni.motion = motion;
      ni.has_scan = pane.scan != nullptr;
      ni.table = &app.color_tables->tables[0];
      // Kept per volume once worked out: not before its image is there.
      if (st.nowcast && st.nowcast->first == ni.key) {
        nowcast_ = update_nowcast(ni, st.nowcast);
      } else if (const auto reflectivity = radar_reflectivity_of(pane, builds)) {
        ni.reflectivity = [image = *reflectivity] { return image; };
        nowcast_ = update_nowcast(ni, st.nowcast);
      }
    }

    DetectorRunInput di;
    di.pane = &pane;
    di.index = index;
    di.active = active;
    di.needs = {overlay_on(on, OverlayKind::Tds) || radar_rule_enabled(app.settings, 0),
                overlay_on(on, OverlayKind::Tbss) || radar_rule_enabled(app.settings, 1),
                overlay_on(on, OverlayKind::ZdrColumns) || radar_rule_enabled(app.settings, 2),
                overlay_on(on, OverlayKind::Couplets) || radar_rule_enabled(app.settings, 3)};
    di.tuning = app.settings.detectors;
    if (app.feeds.freezing_levels)
      di.freezing_level = FreezingLevel{app.feeds.freezing_levels->site, app.feeds.freezing_levels->zero_c_m};
    di.references = app.dealias_references.get();
    di.builds = &builds;
    found_ = run_pane_detectors(di, st.detections);
    const PaneDetections& found = found_;
    if (found.wants_freezing_level) refresh_site_freezing_level(app, app, app, input.now);

    if (active) {
      std::optional<std::array<double, 2>> gps;
      if (app.gps_fix) gps = std::array<double, 2>{app.gps_fix->longitude, app.gps_fix->latitude};
      RuleContext rules{app.settings,
                        app.feeds.rules,
                        *app.clock,
                        {},
                        bound_notify(app.feeds.outputs, app.settings),
                        app.feeds.outputs.play_sound,
                        gps};
      RadarAlertContext ctx{rules, st.alerts, app.feeds.outputs.bell};
      std::optional<std::array<double, 2>> site;
      if (pane.site)
        if (const dezova::RadarSite* s = dezova::find_radar_site(*pane.site))
          site = std::array<double, 2>{s->lon, s->lat};
      if (found.tds_new) check_tds_alert(ctx, found.tds);
      if (found.couplets_new && !found.couplets.empty()) {
        const SharedSweep ref = radar_reflectivity_of(pane, builds).value_or(nullptr);
        const double slon = site ? (*site)[0] : (ref ? ref->radar_lon : 0.0);
        const double slat = site ? (*site)[1] : (ref ? ref->radar_lat : 0.0);
        check_rotation_alerts(ctx, found.couplets, pane.site.value_or(""), slon, slat);
      } else if (found.couplets_new) {
        st.alerts.rotation_alerted = false;
      }
      RainCheckInput rain{detection_cache_key(pane, index, std::nullopt), pane.live, motion,
                          [&] { return radar_reflectivity_of(pane, builds).value_or(nullptr); }};
      check_rain_arrival(ctx, rain);
      run_radar_rule_pass(ctx, detection_cache_key(pane, index, std::nullopt), found, site);
    }

    // The readout, then the storm cells with their labels placed.
    CursorReadoutInput ri{&pane, rect_, app.tool == MapTool::Interrogate, input.hovered, input.hover,
                          app.settings.dealias_velocity, app.dealias_references.get(), app.pointer_in_window,
                          &builds, app.settings.velocity_unit};
    readout_ = build_cursor_readout(ri);

    const Pane& active_pane = app.panes.at(std::min(app.active_pane, app.panes.size() - 1));
    CellOverlayInput& cells = cells_;
    cells.pane = &pane;
    cells.rect = rect_;
    cells.active = active;
    if (active_pane.live || !active_pane.scan) cells.cells = app.feeds.cells.cells;
    cells.same_site = app.feeds.cells.cells_site == pane.site;
    cells.cells_on = overlay_on(on, OverlayKind::Cells);
    cells.tracks_on = overlay_on(on, OverlayKind::Tracks);
    cells.cones_on = overlay_on(on, OverlayKind::ArrivalCones);
    cells.markers = app.settings.markers;
    cells.measure = measure_;
    ring_colours_ = storm_ring_colours(cells.cells, storm_cell_severities(app, app, cells.cells));
    cells.ring_colours = ring_colours_;
    // The pill floats over the top-left pane; the arrival list goes below it.
    if (const auto pill = shown_window_rect("##pill")) {
      const PaneRect& box = *pill;
      if (box.min_x < rect_.min_x + 300 && box.max_x > rect_.min_x && box.max_y > rect_.min_y + 40 &&
          box.min_y < rect_.max_y)
        cells.list_top = box.max_y + 8;
    }
    labelled_ = place_cell_labels(cells, app.label_register);
    cells.labelled = &labelled_;
  }

  // The place labels and the attribution lines; the notes keep clear of
  // the attribution and of what floats over the pane.
  ShapeList labels() {
    App& app = app_;
    ShapeList out;
    const OverlaySwitches& on = app.overlays;
    if (index_ < app.view_labels.size()) {
      if (app.place_labels.size() <= index_) app.place_labels.resize(index_ + 1);
      // Place names give way to the radar-site marks and the attribution.
      std::vector<LabelBox> keep_clear;
      if (overlay_on(on, OverlayKind::RadarSites))
        for (const RadarSiteMark& mark : radar_site_marks(pane_, rect_, measure_)) {
          keep_clear.push_back(mark.mark);
          if (mark.label) keep_clear.push_back(*mark.label);
        }
      if (const auto line = attribution_box(rect_, basemap_, app.settings.custom_tile_attribution, measure_))
        keep_clear.push_back(*line);
      out = place_label_shapes(pane_, rect_, basemap_, app.view_labels[index_].sources, measure_, app.label_register,
                               app.place_labels[index_], keep_clear);
    }
    radar_append(out, attribution_shapes(rect_, basemap_, app.settings.custom_tile_attribution));
    notes_clear_ = attribution_boxes(rect_, out, measure_);
    for (const PaneRect& box : map_floating_boxes(app)) notes_clear_.push_back(box);
    return out;
  }

  ShapeList lightning() const {
    if (!overlay_on(app_.overlays, OverlayKind::GlmLightning) || !app_.glm_feed) return {};
    std::lock_guard lock(app_.glm_feed->mutex);
    return lightning_strike_shapes(pane_, rect_, app_.glm_feed->feed.flashes, app_.frame_times.wall);
  }

  // The wind, the fronts and the contours of a stale feed are drawn weaker,
  // as every stale layer is.
  ShapeList wind() {
    App& app = app_;
    WindParticleInput wi;
    wi.pane = &pane_;
    wi.rect = rect_;
    wi.view_id = static_cast<std::int32_t>(index_);
    wi.wind_on = overlay_on(app.overlays, OverlayKind::Wind);
    wi.gpu_wind = app.gpu_wind;
    wi.u = app.wind_field.u.get();
    wi.v = app.wind_field.v.get();
    wi.dt = app.wind_dt;
    wi.over_reflectivity = pane_.radar_on && pane_.product == dezova::Moment::Reflectivity && pane_.scan;
    wi.newest_frame = pane_.live;
    return weaker(wind_particle_shapes(wi, app.radar_overlays->wind_particles), strengths_.wind);
  }

  ShapeList fronts() const {
    if (!overlay_on(app_.overlays, OverlayKind::Fronts) || !app_.feeds.fronts) return {};
    return fronts_picture({app_.feeds.fronts.answer(), pane_view_of(pane_, rect_), strengths_.fronts}).shapes;
  }

  ShapeList contour_lines() const {
    const auto& answer = app_.feeds.contours.answer();
    if (!answer) return {};
    return weaker(contour_line_shapes(pane_, rect_, app_.contour_field, answer->lines), strengths_.contours);
  }

  ContourOverlayInput contours() const {
    const App& app = app_;
    ContourOverlayInput ci;
    const auto& answer = app.feeds.contours.answer();
    if (!answer) return ci;
    ci.pane = &pane_;
    ci.rect = rect_;
    ci.active = active_;
    ci.kind = app.contour_field;
    ci.lines = answer->lines;
    if (answer->valid_time != base::SysTime{})
      ci.valid_text = format_feature_time_and_gpx(std::chrono::floor<std::chrono::seconds>(answer->valid_time),
                                                  site_time_zone(pane_.site, app.settings.time_display), false);
    ci.measure = measure_;
    if (active_)
      for (const std::string& name : {std::string("##pill"), fmt::format("pane moments {}", index_)})
        if (const auto box = shown_window_rect(name.c_str())) ci.keep_clear.push_back(*box);
    return ci;
  }

  ShapeList detections() {
    const OverlaySwitches& on = app_.overlays;
    const DetectionLayers layers{overlay_on(on, OverlayKind::Tds), overlay_on(on, OverlayKind::Tbss),
                                 overlay_on(on, OverlayKind::ZdrColumns), overlay_on(on, OverlayKind::Couplets)};
    return detection_marker_shapes(pane_, rect_, active_, layers, found_, {notes_clear_, measure_}, &notes_box_);
  }

  App& app_;
  std::size_t index_;
  PaneRect rect_;
  BasemapKind basemap_;
  MeasureText measure_;
  const Pane& pane_;
  bool active_;
  MapLayerStrengths strengths_;
  std::vector<NowcastPoint> nowcast_;
  PaneDetections found_;
  std::optional<std::string> readout_;
  CellOverlayInput cells_;
  std::vector<ShapeColour> ring_colours_;
  std::unordered_set<std::string> labelled_;
  std::vector<PaneRect> notes_clear_;
  std::optional<PaneRect> notes_box_;
};

}  // namespace

std::unique_ptr<RadarOverlayFrame> radar_overlay_frame(App& app, std::size_t index, const PaneRect& rect,
                                                       BasemapKind basemap, const PaneInput& input,
                                                       const MeasureText& measure) {
  return std::make_unique<AppRadarOverlayFrame>(app, index, rect, basemap, input, measure);
}

RadarOverlaySections radar_overlay_sections(App& app, std::size_t index, const PaneRect& rect, BasemapKind basemap,
                                            const PaneInput& input, const MeasureText& measure) {
  const auto frame = radar_overlay_frame(app, index, rect, basemap, input, measure);
  RadarOverlaySections out;
  for (const RadarSection section : kRadarSections) radar_append(out.under, frame->section(section));
  out.readout = frame->readout();
  out.notes_box = frame->notes_box();
  return out;
}

PaneItemsSection pane_items_section(const App& app, std::size_t index, const PaneRect& rect, const PaneInput& input) {
  PaneItemsSection out;
  const Pane& pane = app.panes.at(index);
  // The frame turns no feature into a map item yet: the list is empty.
  const std::vector<MapItem> items;
  MapItemsView view = map_item_shapes(pane, rect, items);
  out.shapes = std::move(view.shapes);
  if (input.hovered && input.hover)
    for (auto& text : hover_texts_at(view.hovers, input.hover->x, input.hover->y)) out.tooltips.push_back(text);
  if (pane.fields_on.contains(GridOverlayKind::ModelDiff) && app.model_diff_grid && input.hovered && input.hover) {
    const LonLatPoint at = screen_to_lonlat(pane, rect, input.hover->x, input.hover->y);
    out.model_diff = model_diff_readout(*app.model_diff_grid, app.model_diff_selector, at.lon, at.lat);
  }
  return out;
}

ShapeList pane_legend_shapes(const App& app, std::size_t index, const PaneRect& rect,
                             const LegendTextWidth& text_width) {
  const Pane& pane = app.panes.at(index);
  ShapeList shapes;
  if (!pane.legend_on) return shapes;
  if (pane.scan) {
    LegendBarInput bar;
    bar.rect = legend_bar_rect(rect, app.map_overlay_rects);
    bar.moment = pane.product;
    const std::size_t m = dezova::moment_index(pane.product);
    bar.table = &app.color_tables->tables[m];
    if (pane.threshold_on[m]) bar.threshold = pane.thresholds[m];
    bar.velocity_unit = app.settings.velocity_unit;
    bar.zoom = app.ui_zoom;
    shapes = radar_legend_bar_shapes(bar);
  }
  FieldLegendInput fi;
  fi.left = rect.min_x;
  fi.top = rect.min_y;
  fi.legend_on = true;
  fi.fields_on = &pane.fields_on;
  fi.wind_overlay = overlay_on(app.overlays, OverlayKind::Wind);
  fi.wind_loaded = app.wind_field.u != nullptr;
  if (pane.fields_on.contains(GridOverlayKind::ModelDiff)) {
    const DiffScale scale = diff_scale(app.model_diff_selector);
    fi.model_diff = ModelDiffLegend{model_diff_legend_title(app.model_diff_selector),
                                    static_cast<float>(scale.range), static_cast<float>(scale.step)};
  }
  const std::vector<FieldTimeLine> times = pane_grid_time_lines(app, app, app, pane, app.clock->now());
  fi.time_lines = times;
  fi.text_width = text_width;
  fi.units = {app.settings.velocity_unit, app.settings.temp_unit};
  std::vector<PaneRect> covers, bars;
  for (const char* name : {"##pill", "panel"})
    if (const auto box = shown_window_rect(name)) covers.push_back(*box);
  // The side drawer from its header to the foot of its page: a box under
  // it would show in the gap between the two and at their rounded corners.
  if (auto drawer = shown_window_rect(kDrawerHeaderId)) {
    drawer->max_y = std::max(drawer->max_y, drawer_geometry(ui_content_rect(), 0, ui_zoom()).body_bottom);
    covers.push_back(*drawer);
  }
  // A box moved below the panel still ends above the time bars.
  for (const char* name : {kScrubberWindow, kGoesBarWindow})
    if (const auto box = shown_window_rect(name)) bars.push_back(*box);
  fi.covers = covers;
  fi.bottom = legend_room_bottom(rect, bars);
  FieldLegendView fields = field_legend_view(fi);
  radar_append(shapes, std::move(fields.shapes));
  return shapes;
}

}  // namespace gustline
