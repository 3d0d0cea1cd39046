#include "app/frame/feed_results.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/alerts/new_warnings.hpp"
#include "app/alerts/visible_overlays.hpp"
#include "app/frame/feed_results_handed.hpp"
#include "app/frame/fetch_starts/view_feeds.hpp"
#include "app/state/app.hpp"
#include "app/ui/map_pane/layer_strengths.hpp"
#include "app/ui/station_cards/station_cards_view.hpp"
#include "app/frame/grid_overlays.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/state_files.hpp"
#include "base/log.hpp"
#include "dezova/feeds/models/hrrr.hpp"

namespace gustline {
namespace {

constexpr std::string_view kFeedResultsLog = "gustline::app";
namespace pl = layer_payload;

// Each polygon source at the strength its feed's freshness gives it.
OverlayStrengths overlay_strengths(const App& app) {
  namespace rq = layer_request;
  using S = OverlayStrengths;
  return layer_strengths_of<S>(app, app,
                               {{&S::warnings, rq::ActiveAlerts{}},
                                {&S::outlooks, rq::SpcOutlook{.day = app.spc_outlook_day}},
                                {&S::discussions, rq::MesoscaleDiscussions{}},
                                {&S::winter_severity, rq::WinterSeverity{}},
                                {&S::excessive_rainfall, rq::ExcessiveRainfall{}},
                                {&S::probsevere, rq::ProbSevere{}},
                                {&S::tropical, rq::Tropical{}},
                                {&S::aviation, rq::AviationHazards{}},
                                {&S::flight_restrictions, rq::FlightRestrictions{}},
                                {&S::wildfires, rq::Wildfires{}}});
}

bool is_active_site(const App& app, std::string_view site) {
  const auto& pane_site = app.panes.at(app.active_pane).site;
  return pane_site && *pane_site == site;
}

PlacefileLayer* find_placefile_layer(App& app, std::string_view key) {
  auto& layers = app.feeds.placefile_layers;
  const auto it = std::ranges::find(layers, key, &PlacefileLayer::key);
  return it == layers.end() ? nullptr : &*it;
}

CellGrid cell_grid_of(const dezova::ModelGrid& g) {
  return CellGrid{static_cast<std::size_t>(g.nx),
                  static_cast<std::size_t>(g.ny),
                  g.west,
                  g.east,
                  g.north,
                  g.south,
                  g.values};
}

dezova::ModelGrid model_grid_of(const dezova::RadarMosaic& m) {
  dezova::ModelGrid g;
  g.values = m.values;
  g.nx = m.nx;
  g.ny = m.ny;
  g.west = m.lon_west;
  g.east = m.lon_east;
  g.north = m.lat_north;
  g.south = m.lat_south;
  // The mosaic is as current as its oldest site.
  g.valid_time = m.oldest;
  return g;
}

// The feeds whose answer goes whole to its store, one line each: the store,
// and the payload's member that is the answer (none: the payload itself).
// What every answer also does (the failure words, the freshness, the
// back-off) is the pass's own; an answer that does more has its named step
// in `Apply` below.
using feed_intake::Hand;
using HandedFeeds = std::tuple<
    Hand<&FeedStores::fronts, &pl::Fronts::analysis>,
    Hand<&FeedStores::discussions, &pl::MesoscaleDiscussions::features>,
    Hand<&FeedStores::mping, &pl::MpingReports::reports>,
    Hand<&FeedStores::pireps, &pl::Pireps::reports>,
    Hand<&FeedStores::recon, &pl::Recon::observations>,
    Hand<&FeedStores::spotters, &pl::Spotters::spotters>,
    Hand<&FeedStores::station_reports>,
    Hand<&FeedStores::air_quality, &pl::AirQuality::rows>,
    Hand<&FeedStores::efield_page, &pl::ElectricFieldPage::table>,
    Hand<&FeedStores::dot_cameras, &pl::DotCameras::cameras>,
    Hand<&FeedStores::river_gauges, &pl::RiverGauges::gauges>,
    Hand<&FeedStores::contours>,
    Hand<&FeedStores::tropical, &pl::Tropical::products>,
    Hand<&FeedStores::aviation_hazards, &pl::AviationHazards::features>>;
template <class Payload>
using Handed = feed_intake::HandedIn<Payload, HandedFeeds>;

// Every step of one payload; `now` is the frame's monotonic instant.
struct Apply {
  App& app;
  Instant now;
  FeedStores& f = app.feeds;

  RuleContext rules() {
    return RuleContext{
        app.settings,         f.rules,           *app.clock, {}, bound_notify(f.outputs, app.settings),
        f.outputs.play_sound, app.chase_position};
  }

  void operator()(pl::Alerts& p) {
    auto rc = rules();
    std::optional<std::string> site = app.panes.at(app.active_pane).site;
    WarningContext ctx{rc,
                       app.seen_alert_keys,
                       f.warnings_primed,
                       std::move(site),
                       bound_speak(f.outputs, app.settings),
                       f.outputs.bell};
    handle_new_warnings(ctx, p.features);
    app.alert_snapshot_writer.post(app.runtime.get(),
                                   [features = p.features] { save_alert_snapshot(features); });
    // The overlay mesh follows the warnings in view, rebuilt after the pass.
    app.alert_features = std::move(p.features);
  }
  void operator()(pl::SpcOutlook& p) {
    if (p.day >= 1 && p.day <= 3) f.outlook_slots[p.day - 1] = std::move(p.features);
  }
  void operator()(pl::WinterSeverity& p) {
    if (p.day == app.wssi_day) f.winter_severity = std::move(p.features);
  }
  void operator()(pl::ExcessiveRainfall& p) {
    if (p.day == app.ero_day) f.excessive_rainfall = std::move(p.features);
  }
  void operator()(pl::StormCells& p) {
    if (!is_active_site(app, p.site)) return;
    const auto update = apply_storm_cells(f.cells, p.site, std::move(p.cells), now);
    // A cell placed nowhere (NaN from a damaged table) never moves the view.
    if (update.centre_on && std::isfinite((*update.centre_on)[0]) && std::isfinite((*update.centre_on)[1])) {
      const auto [x, y] = mercator_fraction((*update.centre_on)[0], (*update.centre_on)[1]);
      auto& pane = app.panes.at(app.active_pane);
      pane.center_x = x;
      pane.center_y = y;
    }
    if (update.lost) app.toasts.push_back({*update.lost, ToastKind::Warning, now});
  }
  void operator()(pl::Placefile& p) {
    PlacefileLayer* layer = find_placefile_layer(app, p.source);
    if (!layer) return;
    layer->payload = std::make_shared<const dezova::Placefile>(std::move(p.placefile));
    layer->loaded = true;
    layer->error.reset();
    layer->result_at = now;
  }
  void operator()(pl::Grid& p) {
    const auto kind = static_cast<GridOverlayKind>(p.overlay);
    if (p.overlay >= kGridOverlayKindCount) return;  // no field of ours
    if (kind == GridOverlayKind::Lightning) {
      LightningAlarmContext ctx{app.settings,
                                f.rules,
                                f.lightning_cooldowns,
                                now,
                                app.frame_times.wall,
                                system_local_hour(app.frame_times.wall),
                                bound_notify(f.outputs, app.settings),
                                f.outputs.play_sound,
                                app.chase_position};
      run_lightning_alarm(ctx, cell_grid_of(p.grid));
    }
    apply_grid_result(app, app, kind, p.grid);
  }
  void operator()(pl::ModelDifference& p) {
    apply_model_diff_result(app, app, std::move(p.grid),
                            fmt::format("{} − {}", p.first_label, p.second_label));
  }
  // Filed under the site the request named, not the one shown now.
  void operator()(pl::FreezingLevels& p) {
    if (!p.site.empty()) f.freezing_levels = FreezingLevelsAt{std::move(p.site), p.zero_c_m, p.k253_m};
  }
  void operator()(pl::StormReports& p) {
    if (!p.slot) {
      f.storm_reports.hand(std::move(p.reports));
      return;
    }
    file_archived(f.archived_storm_reports, f.storm_reports_pending, *p.slot, std::move(p.reports));
  }
  void operator()(pl::ProbSevere& p) {
    auto rc = rules();
    evaluate_probsevere_rules(rc, p.features);
    f.probsevere.hand(std::move(p.features));
  }
  void operator()(pl::HrrrField& p) {
    apply_grid_result(app, app, GridOverlayKind::Hrrr, p.field.grid);
    f.hrrr_run_time = p.field.run_time;
    f.hrrr_valid_time = dezova::hrrr_valid_time(p.field);
  }
  void operator()(pl::HrrrWind& p) {
    f.wind_fetch_started.reset();
    const auto& sel = f.hrrr_wind_selector;
    if (sel[0] == kHrrrWindOff || p.level != sel[0] || p.hour != sel[1] || !p.wind) return;
    WindField field;
    field.u = std::make_shared<const dezova::ModelGrid>(std::move(p.wind->u));
    field.v = std::make_shared<const dezova::ModelGrid>(std::move(p.wind->v));
    app.wind_field = std::move(field);
  }
  void operator()(pl::NearestObservation& p) {
    if (is_active_site(app, p.site))
      f.nearest_observation = NearestObservationAt{std::move(p.site), std::move(p.result)};
  }
  void operator()(pl::WindProfile& p) {
    if (!is_active_site(app, p.site)) return;
    if (f.wind_profile_site != p.site) {
      f.wind_profiles.clear();
      f.wind_profile.clear();
      f.wind_profile_site = p.site;
    }
    const bool same = !f.wind_profiles.empty() && f.wind_profiles.back().levels == p.levels;
    if (!same && !p.levels.empty()) f.wind_profiles.push_back({p.levels, app.frame_times.wall});
    while (f.wind_profiles.size() > kWindProfileHistoryLength) f.wind_profiles.pop_front();
    // A failure keeps the profiles already had and only says why no new one came.
    f.wind_profile_answered = true;
    f.wind_profile_error = std::move(p.error);
    if (!f.wind_profile_error) f.wind_profile = std::move(p.levels);
  }
  void operator()(pl::ArchivedWarnings& p) {
    file_archived(f.archived_warnings, f.archived_warnings_pending, p.slot, std::move(p.features));
  }
  void operator()(pl::Webcams& p) {
    std::erase_if(f.pictures, [](const auto& entry) { return entry.first.starts_with("cam:"); });
    f.webcams.hand(std::move(p.sites));
  }
  void operator()(pl::Wildfires& p) {
    f.wildfires.hand(std::move(p.layer));
    collect_visible_warning_features(app);
  }
  void operator()(pl::Stations& p) {
    const auto at = app.frame_times.wall;
    for (auto& station : f.watched_stations) {
      std::optional<float> efield = f.field_mill_kv_per_m;
      if (!efield && f.efield_page)
        if (const auto v = dezova::interpolate_latest_at_longitude(f.efield_page.current(), station.lon))
          efield = v->second;
      const auto reading = std::ranges::find(p.readings, station.key, station_reading_key);
      if (reading == p.readings.end()) continue;
      station.history.push_back({*reading, efield, at});
      while (station.history.size() > kStationHistoryLength) station.history.pop_front();
      station.reading = *reading;
    }
    f.station_readings.hand(std::move(p.readings));
  }
  void operator()(pl::FieldMill& p) {
    if (p.kv_per_m) f.field_mill_kv_per_m = p.kv_per_m;
  }
  void operator()(pl::DamageSurveys& p) {
    sort_damage_surveys(p.surveys.tracks);
    f.damage.hand(std::move(p.surveys));
  }
  void operator()(pl::PluginFailed& p) {
    base::log_warn(kFeedResultsLog, "{}: {}", p.name, p.error);
    if (PlacefileLayer* layer = find_placefile_layer(app, p.name)) {
      layer->error = std::move(p.error);
      layer->result_at = now;
    }
  }
  void operator()(pl::Level3Mosaic& p) {
    apply_grid_result(app, app, GridOverlayKind::Mosaic, model_grid_of(p.mosaic));
    f.mosaic_sites = std::move(p.mosaic.sites);
    f.mosaic_oldest = p.mosaic.oldest;
  }
  // What the feed holds stays on screen, marked stale (process_alert_feed_results).
  void operator()(pl::LayerFailed&) {}
  void operator()(pl::FlightRestrictions& p) {
    std::vector<std::pair<std::string, dezova::GeoFeature>> arrived;
    arrived.reserve(p.restrictions.size());
    for (auto& area : p.restrictions) arrived.emplace_back(std::move(area.notam_id), std::move(area.feature));
    merge_flight_restrictions(f.flight_restrictions, std::move(arrived));
    f.tfr_pending = p.pending;
  }
};

}  // namespace

void apply_layer_payload(App& app, LayerPayload payload, Instant now) {
  std::visit(
      [&]<class Payload>(Payload& p) {
        static_assert(Handed<Payload>::count <= 1, "a feed is handed to one store");
        if constexpr (Handed<Payload>::count == 1)
          Handed<Payload>::to(app.feeds, p);
        else
          Apply{app, now}(p);
      },
      payload);
}

void collect_visible_warning_features(App& app) {
  const FeedStores& f = app.feeds;
  const auto on = [&](OverlayKind k) { return overlay_on(app.overlays, k); };
  OverlaySelection sel;
  sel.warnings = on(OverlayKind::Alerts);
  sel.families = app.alert_filter;
  sel.outlook_day = app.spc_outlook_day;
  sel.winter_day = app.wssi_day;
  sel.rainfall_day = app.ero_day;
  sel.discussions = on(OverlayKind::Mds);
  sel.probsevere = on(OverlayKind::ProbSevere);
  sel.tropical = on(OverlayKind::Tropical);
  sel.aviation = on(OverlayKind::Aviation);
  sel.flight_restrictions = on(OverlayKind::Tfr);
  sel.wildfires = on(OverlayKind::Fires);

  OverlaySources src;
  src.alerts = app.alert_features;
  // A pane looking back at a scan shows the warnings of that scan's five
  // minutes, and none while they are being fetched: the live ones (or another
  // slot's) would be wrong for the time on show.
  const Pane& pane = app.panes.at(app.active_pane);
  static const Features kNoWarnings;
  if (!pane.live && pane.scan) {
    const auto* held = f.archived_warnings.peek(five_minute_slot(pane.scan->time));
    src.archived_view = held ? held : &kNoWarnings;
  }
  src.outlook_slots = f.outlook_slots;
  src.discussions = f.discussions.current();
  src.winter_severity = f.winter_severity;
  src.excessive_rainfall = f.excessive_rainfall;
  src.probsevere = f.probsevere.current();
  src.aviation = f.aviation_hazards.current();
  src.fire_perimeters = f.wildfires.current().perimeters;
  std::optional<std::array<Features, 3>> tropical;
  if (const auto& t = f.tropical.answer(); sel.tropical && t) {
    tropical = std::array<Features, 3>{t->cones, t->wind_radii, t->storm_surge};
    src.tropical = &*tropical;
  }
  src.flight_restrictions = &f.flight_restrictions;
  // Polygons of a stale feed are what it last gave: drawn weaker until it
  // answers again.
  src.strength = app.feeds.visible_strengths = overlay_strengths(app);
  Features visible = collect_visible_features(src, sel);
  // The list's identity keys the overlay mesh, and a new mesh drops every
  // kept map picture: a refresh that brings the same warnings back (the live
  // feed's every two minutes, a loop of the past stepping onto a slot that
  // holds the same ones) keeps the list, so the map is not drawn again.
  if (app.feeds.visible_warnings && *app.feeds.visible_warnings == visible) return;
  app.feeds.visible_warnings = std::make_shared<const Features>(std::move(visible));
}

void process_alert_feed_results(App& app, Instant now) {
  bool changed = false;
  while (auto answer = app.layer_results->try_recv()) {
    const auto* failure = std::get_if<pl::LayerFailed>(&answer->payload);
    if (failure) {
      // Taken without clearing the slot: the request stays counted as failed
      // for the fetch starts that back off.
      if (app.layer_requests.wants(answer->request) && answer->request.id != 0) {
        app.freshness.failed(answer->request.slot, failure->error, app.clock->now());
        changed = true;  // the warnings are drawn dimmed
        // A placefile's row says it failed, and why, from its first failure.
        constexpr std::string_view kPlacefileSlot = "placefile/";
        if (answer->request.slot.starts_with(kPlacefileSlot))
          if (PlacefileLayer* layer = find_placefile_layer(app, answer->request.slot.substr(kPlacefileSlot.size()))) {
            layer->error = failure->error;
            layer->result_at = now;
          }
      }
      continue;
    }
    // The one staleness check: an answer to a request that a newer one of its
    // slot superseded, or that was cancelled, would overwrite newer data.
    if (!app.layer_requests.accept(answer->request)) {
      base::log_debug(kFeedResultsLog, "dropped the late answer of layer request {} ({}, generation {})",
                      answer->request.id, answer->request.slot, answer->request.generation);
      continue;
    }
    if (answer->request.id != 0) app.freshness.answered(answer->request.slot, app.clock->now());
    apply_layer_payload(app, std::move(answer->payload), now);
    changed = true;
  }
  // Fetches that failed since the last frame start their back-off now.
  app.layer_requests.note_failures(now);
  // The stale row's next try follows each try the back-off sets.
  app.freshness.take_backoff(app.layer_requests.backoff(), now, app.clock->now());
  // A feed that hung or fell overdue turns stale with no answer at all.
  if (changed || overlay_strengths(app) != app.feeds.visible_strengths) collect_visible_warning_features(app);
}

}  // namespace gustline
