/*
 * Turns one pane's reported input into map changes in two stages. run_pane_input applies drags,
 * wheel and pinch to the view, collects strokes, finishes a drawn alert zone and returns whether a
 * click may proceed. handle_map_click then looks for a target near the click and, finding none,
 * runs the selected tool; under Interrogate that leads through a pick to apply_interrogate_pick,
 * which opens and closes the cards. Both stages share AppMapState, where the tool, active pane,
 * half-drawn shapes and last pinch time persist between frames.
 */
#include "app/ui/map_pane/map_pane_input.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include <fmt/core.h>

#include "app/pane/map_pick.hpp"
#include "app/pane/site_pick.hpp"
#include "app/platform/folders.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"
#include "dezova/features/polygon.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {

constexpr float kZoomEpsilon = 1.1920929e-7f;
constexpr float kMarkerClickRadius2 = 196.0f;  // 14 points

// The nearest point within the squared radius; the earlier on equal distance.
template <class Distance>
std::optional<std::size_t> nearest_within(std::span<const LonLat> points, const Distance& d2_of, float r2) {
  std::optional<std::size_t> nearest;
  float nearest_d2 = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float d2 = d2_of(points[i]);
    // Written as a negation so that a NaN distance is skipped as out of reach.
    if (!(d2 <= r2)) continue;
    if (!nearest || d2 < nearest_d2) {
      nearest = i;
      nearest_d2 = d2;
    }
  }
  return nearest;
}

// Closed during a pinch and until kPinchQuiet has passed since its last frame, so fingers lifting
// off don't act as a drag or click: closed 100 ms after it, open at 150 ms.
bool guard_open(const AppMapState& map, const PaneInput& in) {
  if (in.gesture) return false;
  if (!map.last_pinch_at) return true;
  return in.now - *map.last_pinch_at >= kPinchQuiet;
}

void finish_zone(const PaneInputParts& p) {
  AppMapState& map = p.map;
  // Taking the vertices out empties the map's list, so the next zone starts afresh.
  std::vector<LonLat> taken = std::exchange(map.zone_vertices, {});
  std::vector<LonLat> merged;
  for (const LonLat& v : taken) {
    // Compares with the last vertex kept, so a run of clicks on one place collapses into a single
    // vertex; 1e-9 is in degrees.
    if (!merged.empty() && std::fabs(merged.back()[0] - v[0]) < 1e-9 &&
        std::fabs(merged.back()[1] - v[1]) < 1e-9)
      continue;
    merged.push_back(v);
  }
  // The settings are read-only here, so the zone goes to the UI state. Its name counts the stored
  // zones: with two stored it is "Zone 3".
  take_drawn_zone(*p.ui.ui, std::move(merged), fmt::format("Zone {}", p.settings.settings.alert_polygons.size() + 1));
  set_map_tool(map, MapTool::Interrogate);
}

}  // namespace

bool run_pane_input(const PaneInputParts& p, std::size_t index, const PaneRect& rect, const PaneInput& in) {
  AppMapState& map = p.map;
  Pane& pane = map.panes.at(index);
  // Stamped on each frame of the pinch, so the quiet time runs from its last frame.
  if (in.gesture) map.last_pinch_at = in.now;
  const bool open = guard_open(map, in);

  const bool double_clicked = in.clicked && std::find(in.primary_releases.begin(), in.primary_releases.end(),
                                                      2) != in.primary_releases.end();
  // Tested without the guard, so Enter finishes a zone even just after a pinch.
  if (map.tool == MapTool::AlertZone && map.zone_vertices.size() >= 3 && (double_clicked || in.enter_pressed))
    finish_zone(p);

  if (map.tool == MapTool::Draw) {
    if (open && in.dragging && in.pointer) {
      map.active_pane = index;
      const LonLatPoint p = screen_to_lonlat(pane, rect, in.pointer->x, in.pointer->y);
      const LonLat point{p.lon, p.lat};
      // A stroke also starts when the list is empty mid-drag, which keeps back() in the other
      // branch off an empty vector.
      if (in.drag_started || map.draw_strokes.empty()) {
        map.draw_strokes.push_back({{point}, map.draw_color});
      } else if (auto& last = map.draw_strokes.back().points; last.empty() || last.back() != point) {
        last.push_back(point);
      }
    }
  } else if (open && in.dragging) {
    map.active_pane = index;
    double dx = in.pointer_delta.x, dy = in.pointer_delta.y;
    // Brings the movement into the layer's own units: a delta of 10 under scale 2 pans by 5. A
    // zero scale is passed over, as dividing by it would give an infinite or NaN pan.
    if (in.layer_scale && *in.layer_scale != 0) {
      dx /= *in.layer_scale;
      dy /= *in.layer_scale;
    }
    pan_view(pane, dx, dy);
  }

  if (in.hovered && in.hover && rect.contains(in.hover->x, in.hover->y)) {
    // The gesture block below applies a pinch's own zoom, so zoom_factor is ignored while one is
    // present. log2 turns a factor into levels: 2 adds one, 0.5 takes one away.
    if (!in.gesture && std::fabs(in.zoom_factor - 1.0f) > kZoomEpsilon) {
      zoom_view_about(pane, rect, pane.zoom + std::log2(in.zoom_factor), in.hover->x, in.hover->y);
      map.active_pane = index;
    }
    if (in.scroll_y != 0) {
      // Scrolling is linear in levels: 200 points add 0.005 * 200 = 1.
      zoom_view_about(pane, rect, pane.zoom + 0.005 * in.scroll_y, in.hover->x, in.hover->y);
      map.active_pane = index;
    }
    if (in.scroll_x != 0) {
      pan_view(pane, in.scroll_x, 0);
      map.active_pane = index;
    }
  }
  // Doesn't ask the guard, which is closed while a gesture exists. The pinch counts by its centre,
  // not by the hover, and a centre on one of map_overlay_rects leaves the view alone.
  if (in.gesture && in.gesture->over_map && rect.contains(in.gesture->centre.x, in.gesture->centre.y)) {
    bool over_widget = false;
    for (const PaneRect& r : map.map_overlay_rects)
      over_widget = over_widget || r.contains(in.gesture->centre.x, in.gesture->centre.y);
    if (!over_widget) {
      map.active_pane = index;
      if (std::fabs(in.gesture->zoom - 1.0f) > kZoomEpsilon)
        zoom_view_about(pane, rect, pane.zoom + std::log2(in.gesture->zoom), in.gesture->centre.x,
                        in.gesture->centre.y);
      if (in.gesture->translation.x != 0 || in.gesture->translation.y != 0)
        pan_view(pane, in.gesture->translation.x, in.gesture->translation.y);
    }
  }

  // A pointer click needs a primary release as well, so one made with another button doesn't pass;
  // a keyboard click needs only the open guard.
  return open && (in.keyboard_click || (in.clicked && !in.primary_releases.empty()));
}

bool cells_pickable(const AppMapState& map, const AppFeeds& feeds, const Pane& pane) {
  if (!overlay_on(map.overlays, OverlayKind::Cells)) return false;
  if (feeds.feeds.cells.cells_site != pane.site) return false;
  // With five frames, cursor 3 fails and cursor 4, the last, passes.
  return !pane.scan || pane.frame_keys.empty() || pane.frame_cursor + 1 >= pane.frame_keys.size();
}

namespace {

void interrogate_under_click(const MapClickParts& p, const Pane& pane, const PaneRect& rect, ScreenPoint click,
                             const MapClickStarts& starts) {
  const AppMapState& map = p.map;
  const FeedStores& f = p.feeds.feeds;
  InterrogateInput in{.pane = &pane, .rect = rect, .click = click};
  in.tropical_on = overlay_on(map.overlays, OverlayKind::Tropical) && f.tropical;
  if (f.tropical) in.storms = f.tropical.answer()->storms;
  in.storm_reports_on = overlay_on(map.overlays, OverlayKind::StormReports);
  // peek can give null for a pending key; the current reports then stand in for the archived ones.
  const std::vector<dezova::StormReport>* archived =
      f.storm_reports_pending ? f.archived_storm_reports.peek(*f.storm_reports_pending) : nullptr;
  in.storm_reports = archived ? *archived : f.storm_reports.current();
  in.fires_on = overlay_on(map.overlays, OverlayKind::Fires);
  in.fires = f.wildfires.current().incidents;
  in.aqi_on = overlay_on(map.overlays, OverlayKind::Aqi);
  in.air_quality = f.air_quality.current();
  in.cells_pickable = cells_pickable(map, p.feeds, pane);
  in.cells = f.cells.cells;
  in.features = f.visible_warnings.get();
  in.units = p.settings.settings.velocity_unit;
  apply_interrogate_pick(p, pick_under_click(in), click, starts);
}

}  // namespace

void apply_interrogate_pick(const MapClickParts& p, InterrogatePick pick, ScreenPoint click,
                            const MapClickStarts& starts) {
  AppUi& ui = p.ui;
  const auto popup = [&](FeatureDetail detail) {
    show_feature_card(*ui.ui, std::move(detail));
    ui.ui->popover_anchor = std::array<float, 2>{click.x, click.y};
  };
  if (auto* storm = std::get_if<interrogate_pick::TropicalStorm>(&pick)) {
    open_tropical_storm(*ui.ui, storm->key);
    // The start hooks are optional: calling an empty std::function throws, hence this test here
    // and in handle_map_click.
    if (starts.tropical_product) starts.tropical_product(storm->key);
  } else if (auto* point = std::get_if<interrogate_pick::PointPopup>(&pick)) {
    close_storm_cell_card(*ui.ui);
    close_warnings_at_point(*ui.ui);
    popup(std::move(point->detail));
  } else if (auto* card = std::get_if<interrogate_pick::CellCard>(&pick)) {
    // An index past the end of the list opens no cell card, but the feature card still closes.
    if (card->index < p.feeds.feeds.cells.cells.size()) {
      open_storm_cell_card(*ui.ui, p.feeds.feeds.cells.cells[card->index], {click.x, click.y});
    }
    close_feature_card(*ui.ui);
  } else if (auto* cell = std::get_if<interrogate_pick::CellPopup>(&pick)) {
    close_storm_cell_card(*ui.ui);
    popup(std::move(cell->detail));
  } else if (auto* features = std::get_if<interrogate_pick::Features>(&pick)) {
    // Warnings take precedence over a feature's detail. With neither, both cards close and the
    // anchor stays where it was.
    if (!features->alerts.empty()) {
      show_warnings_at_point(*ui.ui, std::move(features->alerts));
      close_feature_card(*ui.ui);
      ui.ui->popover_anchor = std::array<float, 2>{click.x, click.y};  // the cards open where it was clicked
    } else {
      close_warnings_at_point(*ui.ui);
      if (features->detail)
        popup(std::move(*features->detail));
      else
        close_feature_card(*ui.ui);
    }
  }
}

// The searches fill optionals, and the returns after them choose one by precedence, so search
// order and winning order differ. A marker is the exception and returns at once.
MapClickResult handle_map_click(const MapClickParts& p, std::size_t index, const PaneRect& rect, ScreenPoint click,
                                const MapClickLayers& layers, const MapClickStarts& starts) {
  AppMapState& map = p.map;
  AppSettings& settings = p.settings;
  AppUi& ui = p.ui;
  map.active_pane = index;
  Pane& pane = map.panes.at(index);
  const LonLatPoint at = screen_to_lonlat(pane, rect, click.x, click.y);
  const MapTool tool = map.tool;
  const bool interrogate = tool == MapTool::Interrogate;
  // Squared screen distance, so the radii below are squares too: 144 means 12 points, 196 means 14
  // and 100 means 10.
  const auto d2_of = [&](const LonLat& p) {
    const ScreenPoint s = project_to_screen(pane, rect, p[0], p[1]);
    const float dx = s.x - click.x, dy = s.y - click.y;
    return dx * dx + dy * dy;
  };
  const auto first_within = [&](std::span<const LonLat> points, float r2) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < points.size(); ++i)
      if (d2_of(points[i]) <= r2) return i;  // NaN never qualifies
    return std::nullopt;
  };

  // The Marker tool searches too, so a click on an existing marker selects it instead of adding
  // another on top.
  if (interrogate || tool == MapTool::Marker) {
    std::vector<LonLat> positions;
    for (const Marker& m : settings.settings.markers) positions.push_back({m.lon, m.lat});
    if (const auto nearest = nearest_within(positions, d2_of, kMarkerClickRadius2)) {
      select_marker(*ui.ui, *nearest);
      return {MapClick::selected_marker, *nearest};
    }
  }

  std::optional<std::size_t> peer, zone, webcam, station, survey;
  if (interrogate) {
    for (std::size_t i = 0; i < layers.peers.size() && !peer; ++i)
      if (!dezova::trim_whitespace(layers.peers[i].video_url).empty() &&
          d2_of(layers.peers[i].position) <= 144.0f)
        peer = i;
  }
  if (interrogate && !peer) {
    // polygons_intersect takes two rings, so the click becomes a square 2e-6 degrees across. Where
    // zones overlap, the first in the list wins.
    const dezova::Ring square{{at.lon - 1e-6, at.lat - 1e-6},
                              {at.lon + 1e-6, at.lat - 1e-6},
                              {at.lon + 1e-6, at.lat + 1e-6},
                              {at.lon - 1e-6, at.lat + 1e-6}};
    const auto& zones = settings.settings.alert_polygons;
    for (std::size_t i = 0; i < zones.size() && !zone; ++i) {
      dezova::Ring ring;
      for (const LonLat& v : zones[i].ring) ring.emplace_back(v[0], v[1]);
      if (dezova::polygons_intersect(ring, square)) zone = i;
    }
  }
  bool site_changed = false;
  if (interrogate && overlay_on(map.overlays, OverlayKind::RadarSites)) {
    const bool report_under =
        overlay_on(map.overlays, OverlayKind::StormReports) && first_within(layers.storm_reports, 144.0f);
    const bool cell_under = first_within(layers.storm_cells, 196.0f).has_value();
    // The pin takes only a click on its own mark: round it, a warning drawn
    // over the pin opens its cards and the radar stays.
    if (!report_under && !cell_under && pick_radar_site(pane, rect, click) == SitePick::changed) {
      map.radar_build_keys.erase(index);
      site_changed = true;
    }
  }
  // After a site change these searches are skipped and their results stay empty.
  if (interrogate && !site_changed) {
    if (overlay_on(map.overlays, OverlayKind::Webcams)) webcam = first_within(layers.webcams, 144.0f);
    if (overlay_on(map.overlays, OverlayKind::Stations)) {
      // Any station of another source beats a METAR station; the nearest
      // within a class, the earlier on equal distance.
      float best_d2 = 0;
      bool best_metar = true;
      for (std::size_t i = 0; i < layers.stations.size(); ++i) {
        const float d2 = d2_of(layers.stations[i].position);
        if (!(d2 <= 144.0f)) continue;
        const bool metar = layers.stations[i].source == StationSource::Metar;
        // METAR at squared distance 9, then Tempest at 100, leaves Tempest; a METAR at 1 after
        // that doesn't win it back, but a Mesonet at 50 does replace it.
        if (!station || (best_metar && !metar) || (metar == best_metar && d2 < best_d2)) {
          station = i;
          best_d2 = d2;
          best_metar = metar;
        }
      }
      if (station) webcam.reset();
    }
    if (overlay_on(map.overlays, OverlayKind::Dat) && !webcam)
      survey = first_within(layers.survey_points, 100.0f);
  }

  // The order of these returns decides which target wins where several overlap.
  if (station) return {MapClick::station_card, *station};
  if (peer) return {MapClick::peer_link, *peer};
  if (zone) {
    select_zone(*ui.ui, *zone);
    return {MapClick::selected_zone, *zone};
  }
  if (site_changed) return {MapClick::changed_site, 0};
  if (webcam) return {MapClick::webcam_card, *webcam};
  if (survey) return {MapClick::survey_card, *survey};

  const LonLat point{at.lon, at.lat};
  switch (tool) {
    case MapTool::Measure:
      // A third click starts a new measurement: the two points are cleared and it becomes the
      // first.
      if (map.measure_points.size() >= 2) map.measure_points.clear();
      map.measure_points.push_back(point);
      break;
    case MapTool::Marker: {
      Marker m;
      m.id = new_short_id();
      m.name = fmt::format("Marker {}", settings.settings.markers.size() + 1);
      m.lat = at.lat;
      m.lon = at.lon;
      settings.settings.markers.push_back(std::move(m));
      break;
    }
    case MapTool::CrossSection:
      if (map.section_points.size() >= 2) map.section_points.clear();
      map.section_points.push_back(point);
      // Called once per section, on the click that brings the count to two.
      if (map.section_points.size() == 2 && starts.cross_section) starts.cross_section(index);
      break;
    case MapTool::Chase:
      map.chase_mode = true;
      map.chase_position = point;
      break;
    case MapTool::AlertZone:
      // Vertices gather here until run_pane_input finishes the zone.
      map.zone_vertices.push_back(point);
      break;
    case MapTool::Interrogate:
      interrogate_under_click(p, pane, rect, click, starts);
      break;
    case MapTool::Sounding:
      if (starts.sounding) starts.sounding(at.lon, at.lat);
      break;
    case MapTool::Forecast:
      ui.ui->popover_anchor = std::array<float, 2>{click.x, click.y};
      if (starts.forecast) starts.forecast(at.lon, at.lat);
      break;
    case MapTool::Climatology:
      if (starts.climatology) starts.climatology(at.lon, at.lat);
      break;
    default:
      // The Draw tool works by dragging.
      break;
  }
  return {MapClick::tool_acted, 0};
}

}  // namespace gustline
