// The map pane's layers over the overlays' view models of app/pane/overlays
// and the frame's pieces (the radar overlays, the map items, the legends),
// each reading the record's parts as the pane frame read them for it.
#include "app/ui/map_pane/pane_layers.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/pane/overlays/field_observers.hpp"
#include "app/pane/overlays/fronts_contours.hpp"
#include "app/pane/overlays/point_overlays.hpp"
#include "app/pane/overlays/reference_overlays.hpp"
#include "app/pane/overlays/station_plots.hpp"
#include "app/pane/overlays/tool_overlays.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_alerts.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/feed_stores.hpp"
#include "app/state/share_state.hpp"
#include "app/tasks/sounding_tasks.hpp"
#include "app/ui/map_pane/layer_strengths.hpp"
#include "app/ui/map_pane/map_pane_draw.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"
#include "dezova/feeds/reports/tornado_database.hpp"

namespace gustline {
namespace {

using Scale = PaneDrawList::Scale;

// A layer that draws one shape list, prepared every frame.
class ShapesLayer : public PaneLayer {
 public:
  void draw(const PaneLayerInputs&, PaneDrawList& out) const override { out.add(shapes_); }

 protected:
  ShapeList shapes_;
};

// One that also shows the texts of its boxes under the pointer.
class HoveredShapesLayer : public ShapesLayer {
 public:
  void hit_test(const PaneLayerInputs&, std::vector<PaneHover>& out) const override {
    for (const HoverText& hover : hovers_) out.push_back({PaneHover::Kind::Tooltip, hover.text});
  }

 protected:
  // A view model's shapes and hover boxes.
  template <class View>
  void keep(View view) {
    shapes_ = std::move(view.shapes);
    hovers_ = std::move(view.hovers);
  }
  std::vector<HoverText> hovers_;
};

// The nowcast, the detectors with the alerts raised from them, the readout
// and the storm cells' label places: nothing drawn yet, what the radar
// layers after it draw (their labels give way to the cells' ones).
class RadarAnalysisLayer : public PaneLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    in.radar = in.hooks.radar_overlays
                   ? in.hooks.radar_overlays(in.index, in.rect, in.basemap, in.input, pane_overlay_text_size)
                   : nullptr;
    if (in.radar) in.readout = in.radar->readout();
  }
};

// A section of the radar overlays, as the frame works it out this frame:
// it reads the pointer, the clock or the label register, so it has no key.
template <RadarSection Section>
class RadarSectionLayer : public ShapesLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    shapes_ = in.radar ? in.radar->section(Section) : ShapeList{};
    if constexpr (Section == RadarSection::Detections)
      if (in.radar) in.notes_box = in.radar->notes_box();
  }
};
using PlaceLabelsLayer = RadarSectionLayer<RadarSection::Labels>;
using LightningLayer = RadarSectionLayer<RadarSection::Lightning>;
using WindLayer = RadarSectionLayer<RadarSection::Wind>;
using CellConesLayer = RadarSectionLayer<RadarSection::CellCones>;
using NowcastLayer = RadarSectionLayer<RadarSection::Nowcast>;
using DetectionsLayer = RadarSectionLayer<RadarSection::Detections>;
using CellSymbolsLayer = RadarSectionLayer<RadarSection::CellSymbols>;

// A layer built off the frame into shapes under a view: while the next
// picture is built the one before stands in, placed where the map moved it,
// so a drag never shows it a frame behind the map.
template <class Snapshot, ViewPicture (*Build)(const Snapshot&)>
class ViewPictureLayer : public OffFrameLayer<PaneLayerInputs, Snapshot, ViewPicture, Build> {
  using Base = OffFrameLayer<PaneLayerInputs, Snapshot, ViewPicture, Build>;

 public:
  void receive(const PaneLayerInputs& in) override {
    const std::uint64_t before = this->taken();
    Base::receive(in);
    const PaneView now = pane_view_of(in.pane, in.rect);
    if (!this->picture() || (this->taken() == before && shown_view_ == now)) return;
    shown_ = shapes_under_view(this->picture()->shapes, this->picture()->view, now);
    shown_view_ = now;
  }
  void draw(const PaneLayerInputs&, PaneDrawList& out) const override { out.add(shown_); }

 protected:
  OffFrameRunner runner(const PaneLayerInputs& in) const override {
    return {in.parts.services.runtime.get(), in.parts.services.repaint};
  }
  static void add_view(LayerKeyHash& h, const PaneView& view) {
    h.add(view.center_x).add(view.center_y).add(view.zoom);
    h.add(view.rect.min_x).add(view.rect.min_y).add(view.rect.max_x).add(view.rect.max_y);
  }

 private:
  ShapeList shown_;
  PaneView shown_view_;
};

template <class>
struct SnapshotMember;
template <class Snapshot, class Member>
struct SnapshotMember<Member Snapshot::*> {
  using type = Member;
};

// A picture built off the frame from a feed's answer: keyed by the answer's
// identity (the one every reader of the store sees), the feed's strength,
// what `add_parts` adds and the view; it holds the answer while its key
// does, so no later answer can take its address.
template <class Snapshot, ViewPicture (*Build)(const Snapshot&), auto Answer>
class AnswerPictureLayer : public ViewPictureLayer<Snapshot, Build> {
  using Base = ViewPictureLayer<Snapshot, Build>;

 public:
  std::optional<std::uint64_t> key(const PaneLayerInputs& in) const override {
    const Snapshot s = this->snapshot(in);
    LayerKeyHash h;
    h.add((s.*Answer).get()).add(s.strength);
    add_parts(h, s);
    Base::add_view(h, s.view);
    return h.value();
  }
  void prepare(PaneLayerInputs& in) override {
    keyed_ = this->snapshot(in).*Answer;
    Base::prepare(in);
  }

 protected:
  virtual void add_parts(LayerKeyHash&, const Snapshot&) const {}

 private:
  typename SnapshotMember<decltype(Answer)>::type keyed_;
};

// The surface analysis: a pane that holds still builds it once per answer.
class FrontsLayer : public AnswerPictureLayer<FrontsSnapshot, fronts_picture, &FrontsSnapshot::analysis> {
 private:
  FrontsSnapshot snapshot(const PaneLayerInputs& in) const override {
    const AppFeeds& feeds = in.parts.feeds;
    FrontsSnapshot s{.view = pane_view_of(in.pane, in.rect)};
    if (overlay_on(in.parts.map.overlays, OverlayKind::Fronts)) s.analysis = feeds.feeds.fronts.answer();
    // A stale feed's fronts are drawn weaker, as every stale layer is.
    s.strength = map_layer_strengths(feeds, in.parts.services).fronts;
    return s;
  }
};

// The contour lines with their level labels, keyed by their kind too.
class ContourLinesLayer
    : public AnswerPictureLayer<ContoursSnapshot, contour_lines_picture, &ContoursSnapshot::lines> {
 private:
  void add_parts(LayerKeyHash& h, const ContoursSnapshot& s) const override { h.add(s.kind); }
  ContoursSnapshot snapshot(const PaneLayerInputs& in) const override {
    const AppFeeds& feeds = in.parts.feeds;
    ContoursSnapshot s{.kind = in.parts.map.contour_field, .view = pane_view_of(in.pane, in.rect)};
    if (const auto& answer = feeds.feeds.contours.answer())
      s.lines = std::shared_ptr<const std::vector<dezova::ContourLine>>(answer, &answer->lines);
    // The contours of a stale feed are drawn weaker, as every stale layer is.
    s.strength = map_layer_strengths(feeds, in.parts.services).contours;
    return s;
  }
};

// The contours: the lines off the frame, their caption on it each frame
// (measured with the toolkit's font, below the window's boxes of the frame
// before), drawn after them.
class ContoursLayer : public PaneLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    const std::optional<std::uint64_t> k = lines_.key(in);
    if (k != lines_key_) lines_.prepare(in);
    lines_key_ = k;
    lines_.receive(in);
    caption_ = in.radar ? in.radar->section(RadarSection::ContourCaption) : ShapeList{};
  }
  void draw(const PaneLayerInputs& in, PaneDrawList& out) const override {
    lines_.draw(in, out);
    out.add(caption_);
  }

 private:
  ContourLinesLayer lines_;
  std::optional<std::uint64_t> lines_key_;
  ShapeList caption_;
};

// The point feeds of the record as the point layers read them.
class PointFeedsLayer : public HoveredShapesLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    const MapPaneParts& parts = in.parts;
    const AppMapState& map = parts.map;
    const Settings& settings = parts.settings.settings;
    const FeedStores& f = parts.feeds.feeds;
    PointOverlayInput p{.pane = &in.pane, .rect = in.rect, .hovered = in.input.hovered, .pointer = in.input.hover};
    p.zone = site_time_zone(in.pane.site, settings.time_display);
    p.temp_unit = settings.temp_unit;
    p.storm_reports_on = overlay_on(map.overlays, OverlayKind::StormReports);
    const std::vector<dezova::StormReport>* archived =
        f.storm_reports_pending ? f.archived_storm_reports.peek(*f.storm_reports_pending) : nullptr;
    p.storm_reports = archived ? *archived : f.storm_reports.current();
    p.aqi_on = overlay_on(map.overlays, OverlayKind::Aqi);
    p.air_quality = f.air_quality.current();
    p.fires_on = overlay_on(map.overlays, OverlayKind::Fires);
    p.fires = f.wildfires.current().incidents;
    p.recon_on = overlay_on(map.overlays, OverlayKind::Recon);
    p.recon = f.recon.current();
    p.pireps_on = overlay_on(map.overlays, OverlayKind::Pireps);
    p.pireps = f.pireps.current();
    p.mping_on = overlay_on(map.overlays, OverlayKind::Mping);
    p.mping = f.mping.current();
    p.webcams_on = overlay_on(map.overlays, OverlayKind::Webcams);
    p.webcams = f.webcams.current();
    p.warnings = parts.alerts.alert_features;
    p.stations_on = overlay_on(map.overlays, OverlayKind::Stations);
    p.stations = f.station_readings.current();
    p.damage_on = overlay_on(map.overlays, OverlayKind::Dat);
    p.damage = &f.damage.current();
    p.sounding_tool = map.tool == MapTool::Sounding;
    p.upper_air = upper_air_stations();
    // A layer of a stale feed is drawn weaker, as every stale layer is; a
    // chosen archive set of reports is no live feed.
    namespace rq = layer_request;
    using S = PointStrengths;
    p.strength = layer_strengths_of<S>(parts.feeds, parts.services,
                                       {{&S::storm_reports, rq::StormReports{}},
                                        {&S::air_quality, rq::AirQuality{}},
                                        {&S::fires, rq::Wildfires{}},
                                        {&S::recon, rq::Recon{}},
                                        {&S::pireps, rq::Pireps{}},
                                        {&S::mping, rq::MpingReports{}},
                                        {&S::webcams, rq::Webcams{}},
                                        {&S::stations, rq::Stations{}},
                                        {&S::damage, rq::DamageSurveys{}}});
    if (archived) p.strength.storm_reports = 1;
    keep(point_overlay_view(p));
  }
};

// Spotters, river gauges and tropical storms; a click on a spotter picks it
// for the details.
class FieldObserversLayer : public HoveredShapesLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    const MapPaneParts& parts = in.parts;
    const AppMapState& map = parts.map;
    const Settings& settings = parts.settings.settings;
    const FeedStores& feeds = parts.feeds.feeds;
    FieldObserverInput o{.pane = &in.pane, .rect = in.rect, .hovered = in.input.hovered, .pointer = in.input.hover};
    if (in.input.clicked) o.click = in.input.pointer;
    o.now = std::chrono::floor<std::chrono::seconds>(parts.ui.frame_times.wall);
    const Pane& active = map.panes.at(std::min(map.active_pane, map.panes.size() - 1));
    o.zone = site_time_zone(active.site, settings.time_display);
    o.spotters_on = overlay_on(map.overlays, OverlayKind::Spotters);
    o.spotter_range_km = settings.spotter_range_km;
    o.spotters = feeds.spotters.current();
    o.gauges_on = overlay_on(map.overlays, OverlayKind::Gauges);
    o.gauges = feeds.river_gauges.current();
    o.tropical_on = overlay_on(map.overlays, OverlayKind::Tropical) && feeds.tropical;
    if (feeds.tropical) o.storms = feeds.tropical.answer()->storms;
    // Spotters, gauges and storms of a stale feed are drawn weaker, as
    // every stale layer is.
    const MapLayerStrengths strengths = map_layer_strengths(parts.feeds, parts.services);
    o.strength = {strengths.spotters, strengths.gauges, strengths.tropical_storms};
    FieldObserverView view = field_observer_view(o, parts.map.label_register);
    if (view.picked_spotter) {
      pick_spotter(*parts.ui.ui, feeds.spotters.current()[*view.picked_spotter]);
      if (in.input.pointer)
        parts.ui.ui->popover_anchor = std::array<float, 2>{in.input.pointer->x, in.input.pointer->y};
    }
    keep(std::move(view));
  }
};

// The warnings' emphasis (the pulsing outlines, the banners, the arrival
// list); it asks for the frame of the outline's next step.
class WarningEmphasisLayer : public ShapesLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    AppMapState& map = in.parts.map;
    WarningEmphasisView view = warning_emphasis_view(pane_warning_emphasis_input(in.parts, in.index, in.rect));
    if (view.next_step_in)
      map.warning_pulse_in = std::min(map.warning_pulse_in.value_or(*view.next_step_in), *view.next_step_in);
    shapes_ = std::move(view.shapes);
  }
};

class StationPlotsLayer : public HoveredShapesLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    const MapPaneParts& parts = in.parts;
    const FeedStores& feeds = parts.feeds.feeds;
    const StationPlotInput plots{&in.pane,
                                 in.rect,
                                 overlay_on(parts.map.overlays, OverlayKind::Metar),
                                 in.input.hovered,
                                 in.input.hover,
                                 feeds.station_reports.current().reports,
                                 &feeds.station_reports.current().tafs,
                                 parts.settings.settings.temp_unit,
                                 map_layer_strengths(parts.feeds, parts.services).station_plots};
    keep(station_plot_view(plots, parts.map.label_register));
  }
};

// The beam-blockage image over the view box it was built for: the same
// image over the same view draws the same, so it is kept by that key.
class BlockageLayer : public ShapesLayer {
 public:
  std::optional<std::uint64_t> key(const PaneLayerInputs& in) const override {
    const ToolOverlayInput b = input_of(in);
    LayerKeyHash h;
    h.add(b.blockage_on).add(b.blockage.has_value());
    if (b.blockage) h.add(b.blockage->texture).add(b.blockage->x0).add(b.blockage->y0).add(b.blockage->x1).add(b.blockage->y1);
    h.add(in.pane.center_x).add(in.pane.center_y).add(in.pane.zoom);
    h.add(in.rect.min_x).add(in.rect.min_y).add(in.rect.max_x).add(in.rect.max_y);
    return h.value();
  }
  void prepare(PaneLayerInputs& in) override { shapes_ = blockage_shapes(input_of(in)); }

 private:
  static ToolOverlayInput input_of(const PaneLayerInputs& in) {
    const AppFeeds& feeds = in.parts.feeds;
    ToolOverlayInput b{.pane = &in.pane, .rect = in.rect};
    b.blockage_on = overlay_on(in.parts.map.overlays, OverlayKind::Blockage);
    if (const auto& shown = feeds.fetch_starts.blockage_image; shown && feeds.fetch_starts.blockage_texture)
      b.blockage = MapImage{feeds.fetch_starts.blockage_texture->handle.id(), shown->view[0], shown->view[1],
                            shown->view[2], shown->view[3]};
    return b;
  }
};

class MapItemsLayer : public ShapesLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    PaneItemsSection items = in.hooks.items ? in.hooks.items(in.index, in.rect, in.input) : PaneItemsSection{};
    shapes_ = std::move(items.shapes);
    tooltips_ = std::move(items.tooltips);
    in.model_diff = std::move(items.model_diff);
  }
  void hit_test(const PaneLayerInputs&, std::vector<PaneHover>& out) const override {
    for (const std::string& text : tooltips_) out.push_back({PaneHover::Kind::Tooltip, text});
  }

 private:
  std::vector<std::string> tooltips_;
};

// The radar's values under the pointer with the Interrogate tool: a box of
// its own, no shapes.
class CursorReadoutLayer : public PaneLayer {
 public:
  void prepare(PaneLayerInputs& in) override { readout_ = in.readout; }
  void hit_test(const PaneLayerInputs& in, std::vector<PaneHover>& out) const override {
    if (readout_ && in.input.hover) out.push_back({PaneHover::Kind::Readout, *readout_});
  }

 private:
  std::optional<std::string> readout_;
};

// The model difference's value under the pointer.
class ModelDiffReadoutLayer : public PaneLayer {
 public:
  void prepare(PaneLayerInputs& in) override { readout_ = in.model_diff; }
  void hit_test(const PaneLayerInputs&, std::vector<PaneHover>& out) const override {
    if (readout_) out.push_back({PaneHover::Kind::Tooltip, *readout_});
  }

 private:
  std::optional<std::string> readout_;
};

// Range rings, radar sites, markers, the own position and the peers.
class ReferenceLayer : public ShapesLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    const MapPaneParts& parts = in.parts;
    AppMapState& map = parts.map;
    const Settings& settings = parts.settings.settings;
    ReferenceOverlayInput r{.pane = &in.pane,
                            .rect = in.rect,
                            .range_rings = overlay_on(map.overlays, OverlayKind::RangeRings),
                            .units = settings.velocity_unit,
                            .radar_sites = overlay_on(map.overlays, OverlayKind::RadarSites),
                            .measure = pane_overlay_text_size};
    r.markers = settings.markers;
    r.accent = overlay_accent(settings.theme, settings.accent);
    if (map.gps_fix)
      r.own_position = own_position_marker(settings.share_position, map.chase_mode,
                                           LonLatPoint{map.gps_fix->longitude, map.gps_fix->latitude});
    r.own_position_stale = map.gps_position_stale;
    std::vector<Peer> peers;
    for (const auto& [id, peer] : parts.share.peers) peers.push_back(peer);
    r.peers = peers;
    r.now_unix = std::chrono::floor<std::chrono::seconds>(parts.ui.frame_times.wall).time_since_epoch().count();
    shapes_ = reference_overlay_shapes(r, map.label_register);
  }
};

// The tools' marks: strokes, zones, the chase track, the measure and the
// section lines, the climatology's tracks.
class ToolMarksLayer : public ShapesLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    const AppMapState& map = in.parts.map;
    const Settings& settings = in.parts.settings.settings;
    const UiState& ui = *in.parts.ui.ui;
    ToolOverlayInput t{.pane = &in.pane, .rect = in.rect};
    t.units = settings.velocity_unit;
    t.strokes = map.draw_strokes;
    t.zones = settings.alert_polygons;
    t.zone_vertices = map.zone_vertices;
    t.chase_log = settings.chase_log;
    t.chase = &map.chase_track;
    t.measure_points = map.measure_points;
    t.section_points = map.section_points;
    t.measure = pane_overlay_text_size;
    const ClimatologyOnMap climatology = climatology_on_map(ui);
    t.climatology_open = climatology.open;
    std::vector<ClimatologyTrack> tracks;
    if (t.climatology_open) {
      for (const dezova::TornadoTrack& k : climatology.selection)  // an unknown rating (-1) reads as 255: grey
        tracks.push_back({k.slat, k.slon, k.elat, k.elon, static_cast<std::uint8_t>(k.mag)});
      t.climatology_tracks = tracks;
      t.climatology_query = climatology.point;
    }
    shapes_ = tool_overlay_shapes(t);
  }
};

// The colour bar and the field legend, in the legends' column.
class LegendLayer : public PaneLayer {
 public:
  void prepare(PaneLayerInputs& in) override {
    shapes_.clear();
    if (!in.hooks.legends) return;
    shapes_ = in.hooks.legends(in.index, in.rect,
                               [](std::string_view text, float size) { return pane_text_size_at(text, size).x; });
  }
  void legend(const PaneLayerInputs&, PaneDrawList& out) const override { out.add(shapes_, Scale::Pixels); }

 private:
  ShapeList shapes_;
};

}  // namespace

ScreenPoint pane_text_size_at(std::string_view text, float points) {
  const ImVec2 v = ImGui::GetFont()->CalcTextSizeA(points, FLT_MAX, 0, text.data(), text.data() + text.size());
  return {v.x, v.y};
}
// The legends' texts stand at their own size (their column is laid out in
// pixels); the marks' follow the interface's zoom.
ScreenPoint pane_overlay_text_size(std::string_view text, float size) {
  return pane_text_size_at(text, size * ui_zoom());
}

#define GUSTLINE_LAYER_MAKER(name)                       \
  std::unique_ptr<PaneLayer> make_##name##_layer() { \
    return std::make_unique<name##Layer>();           \
  }
GUSTLINE_LAYER_MAKER(RadarAnalysis)
GUSTLINE_LAYER_MAKER(PlaceLabels)
GUSTLINE_LAYER_MAKER(Lightning)
GUSTLINE_LAYER_MAKER(Wind)
GUSTLINE_LAYER_MAKER(Fronts)
GUSTLINE_LAYER_MAKER(Contours)
GUSTLINE_LAYER_MAKER(CellCones)
GUSTLINE_LAYER_MAKER(Nowcast)
GUSTLINE_LAYER_MAKER(Detections)
GUSTLINE_LAYER_MAKER(CellSymbols)
GUSTLINE_LAYER_MAKER(PointFeeds)
GUSTLINE_LAYER_MAKER(FieldObservers)
GUSTLINE_LAYER_MAKER(WarningEmphasis)
GUSTLINE_LAYER_MAKER(StationPlots)
GUSTLINE_LAYER_MAKER(Blockage)
GUSTLINE_LAYER_MAKER(MapItems)
GUSTLINE_LAYER_MAKER(CursorReadout)
GUSTLINE_LAYER_MAKER(ModelDiffReadout)
GUSTLINE_LAYER_MAKER(Reference)
GUSTLINE_LAYER_MAKER(ToolMarks)
GUSTLINE_LAYER_MAKER(Legend)
#undef GUSTLINE_LAYER_MAKER

}  // namespace gustline
