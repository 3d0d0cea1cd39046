/*
 * Collects the requests that depend on where the active pane looks and on the time it shows. The
 * archive step runs first and needs only the pane's scan; the layers after it need a laid-out map
 * and compare the view with the box and stamp of their last start. Both are written to FetchStarts
 * as a request is added, so a repeated call in the same frame does not ask twice. Camera stills
 * take a separate path, as addresses that the shorter overload starts itself.
 */
#include "app/frame/fetch_starts/view_feeds.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/ui/station_cards/station_cards_apply.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/state/view_bounds.hpp"
#include "app/tasks/layer_tickets.hpp"

namespace gustline {
namespace {

namespace rq = layer_request;
using std::chrono::seconds;

std::int64_t view_feeds_floor_div(std::int64_t a, std::int64_t b) {
  // Plain division truncates toward zero and would put -1 s in slot 0; this gives -((1 + 299) /
  // 300) = -1. It needs b above zero.
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The time of the active pane's scan when the pane looks back (does not
// follow its newest frame) and has one.
std::optional<base::SysTime> past_scan_time(const Pane& pane) {
  if (pane.live || !pane.scan) return std::nullopt;
  return pane.scan->time;
}

// One archive slot: asked for once while it is wanted and not held; a fetch
// that ended without an answer clears the mark, and the slot is asked for
// again after the retry delay.
template <class Cache>
bool view_feeds_archive_due(App& app, const Cache& cache, std::optional<std::int64_t>& pending,
                            std::optional<Instant>& failed_at, std::int64_t slot, const LayerRequest& probe,
                            Instant now) {
  // The cache is checked before the mark, so an answer that has arrived is not taken for a failed
  // fetch.
  if (cache.peek(slot)) return false;
  if (pending == slot) {
    // The slot is still marked and not held: either its fetch is running, or it ended without
    // filling the cache, which starts the retry delay.
    if (app.layer_requests.in_flight(layer_slot_of(probe))) return false;
    pending.reset();
    failed_at = now;
    return false;
  }
  // The failure time is not tied to a slot, so moving to another scan time during the delay does
  // not ask sooner.
  if (failed_at && !interval_passed(failed_at, now, kArchiveRetryDelay)) return false;
  failed_at.reset();
  // A mark for a different slot is simply replaced; only the slot wanted now is followed.
  pending = slot;
  return true;
}

void view_feeds_archive(App& app, Instant now, std::vector<LayerRequest>& out) {
  FetchStarts& s = app.fetch_starts;
  FeedStores& f = app.feeds;
  const Pane& pane = app.panes.at(app.active_pane);
  const auto past = past_scan_time(pane);
  if (past) {
    const std::int64_t b = five_minute_slot(*past);
    // The visible warnings are rebuilt only when the slot changes, not on each call, and without
    // waiting for the archive to arrive. Scans at 12:05 and 12:09 share a slot; one at 12:10
    // starts the next.
    if (s.warnings_slot_shown != b) {
      s.warnings_slot_shown = b;
      collect_visible_warning_features(app);
    }
    LayerRequest probe{rq::ArchivedWarnings{b}};
    if (view_feeds_archive_due(app, f.archived_warnings, f.archived_warnings_pending, s.warnings_failed_at, b,
                               probe, now))
      out.push_back(std::move(probe));
  } else if (s.warnings_slot_shown) {
    // Back on the newest frame, the reset makes this rebuild happen once.
    s.warnings_slot_shown.reset();
    collect_visible_warning_features(app);
  }

  if (!overlay_on(app.overlays, OverlayKind::StormReports)) return;
  if (!past) {
    s.storm_reports_slot_shown.reset();
    return;
  }
  const std::int64_t b = half_hour_slot(*past);
  // Unlike the warnings, the slot on show changes only when its reports are held; until then the
  // earlier value stays.
  if (f.archived_storm_reports.peek(b)) {
    s.storm_reports_slot_shown = b;
    return;
  }
  LayerRequest probe{rq::StormReports{b}};
  if (view_feeds_archive_due(app, f.archived_storm_reports, f.storm_reports_pending, s.storm_reports_failed_at, b,
                             probe, now))
    out.push_back(std::move(probe));
}

// Half-degree rounding, halves away from zero.
double half_degree_round(double v) {
  return std::round(v * 2) / 2;
}

// The stills of the open cards' cameras, each address once, in card order.
void view_feeds_card_stills(const App& app, std::vector<std::string>& stills) {
  for (const WatchedStation& card : app.feeds.watched_stations)
    if (card.open && card.camera_still_url && std::ranges::find(stills, *card.camera_still_url) == stills.end())
      stills.push_back(*card.camera_still_url);
}

void view_feeds_station_block(App& app, const ViewBounds& view, Instant now, std::vector<LayerRequest>& out,
                              std::vector<std::string>& stills) {
  FetchStarts& s = app.fetch_starts;
  const Settings& st = app.settings;
  const bool cards_open = std::ranges::any_of(app.feeds.watched_stations, &WatchedStation::open);
  // An open card keeps the block running with the Stations layer off, but the 20 degree limit
  // holds in both cases.
  if (!(overlay_on(app.overlays, OverlayKind::Stations) || cards_open) || view.east - view.west > 20) return;
  // One stamp covers the stills, the readings and the field mill, so they keep the same 60 s beat.
  if (interval_passed(s.station_cards_at, now, seconds(60))) {
    s.station_cards_at = now;
    view_feeds_card_stills(app, stills);
    out.push_back(rq::Stations{st.tempest_token, st.wu_key, st.synoptic_token, lat_lon_box(start_box_of(view)),
                               (view.south + view.north) / 2, (view.west + view.east) / 2});
    if (!st.field_mill_url.empty()) out.push_back(rq::FieldMill{st.field_mill_url});
  }
  if (interval_passed(s.efield_page_at, now, seconds(300))) {
    s.efield_page_at = now;
    out.push_back(rq::ElectricFieldPage{});
  }
  const StartBox rounded{half_degree_round(view.west), half_degree_round(view.south), half_degree_round(view.east),
                         half_degree_round(view.north)};
  // There is no interval here, only a changed box starts a request. Rounding keeps small pans
  // quiet: west edges of -97.3 and -97.4 both become -97.5.
  if (s.dot_cameras_box != rounded) {
    s.dot_cameras_box = rounded;
    out.push_back(rq::DotCameras{lon_lat_box(rounded)});
  }
}

std::chrono::year_month_day utc_day_of(base::SysTime t) {
  return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(t)};
}

}  // namespace

std::int64_t five_minute_slot(base::SysTime t) {
  // The result counts slots and is not a time: 1000 s gives slot 3, which begins at 900 s.
  return view_feeds_floor_div(std::chrono::floor<seconds>(t).time_since_epoch().count(), 300);
}

std::int64_t half_hour_slot(base::SysTime t) {
  return view_feeds_floor_div(std::chrono::floor<seconds>(t).time_since_epoch().count(), 1800);
}

std::vector<LayerRequest> view_feed_starts(App& app, Instant now) {
  std::vector<std::string> stills;
  // The longer overload fills both lists and writes the stamps; only the starting of the stills is
  // added here.
  std::vector<LayerRequest> out = view_feed_starts(app, now, stills);
  for (const std::string& url : stills) start_camera_still_fetch(app, app, url);
  return out;
}

std::vector<LayerRequest> view_feed_starts(App& app, Instant now, std::vector<std::string>& card_stills) {
  std::vector<LayerRequest> out;
  // Guards the at() lookups of the active pane further down, which throw on a bad index.
  if (app.panes.empty() || app.active_pane >= app.panes.size()) return out;
  // Runs before the layout check because past warnings and reports depend on the scan time, not on
  // the view's area.
  view_feeds_archive(app, now, out);
  if (!view_laid_out(app)) return out;

  FetchStarts& s = app.fetch_starts;
  const Settings& st = app.settings;
  const ViewBounds view = active_pane_view_bounds(app);
  const double width = view.east - view.west;
  const auto on = [&](OverlayKind k) { return overlay_on(app.overlays, k); };

  // Only the interval counts: after a pan, the new area is asked for when the 120 s are over.
  if (on(OverlayKind::Pireps) && interval_passed(s.pireps_at, now, seconds(120))) {
    s.pireps_at = now;
    out.push_back(rq::Pireps{lat_lon_box(start_box_of(view))});
  }
  const auto boxed = [&](std::optional<StartBox>& box, std::optional<Instant>& at, seconds interval) {
    // The missing box is tested first, since view_left_box needs a value to read.
    return !box || view_left_box(*box, view) || interval_passed(at, now, interval);
  };
  if (on(OverlayKind::Metar) && width <= 12 && boxed(s.metars_box, s.metars_at, seconds(75))) {
    s.metars_at = now;
    // The margin lets the view pan a little and stay inside the fetched area. At the 12 degree
    // limit it is 2.4 degrees on the west and east sides.
    s.metars_box = grown_start_box(view, 0.2, 15);
    out.push_back(rq::MetarTaf{lat_lon_box(*s.metars_box)});
  }
  if (on(OverlayKind::Webcams) && width <= 20 && boxed(s.webcams_box, s.webcams_at, seconds(480))) {
    s.webcams_at = now;
    s.webcams_box = grown_start_box(view, 0.25, 10);
    out.push_back(rq::Webcams{st.windy_key, lon_lat_box(*s.webcams_box)});
  }
  if (on(OverlayKind::Fires) && boxed(s.wildfires_box, s.wildfires_at, seconds(900))) {
    s.wildfires_at = now;
    // Stored without a margin, so a pan of more than a quarter of the view asks again.
    s.wildfires_box = start_box_of(view);
    out.push_back(rq::Wildfires{lon_lat_box(*s.wildfires_box)});
  }
  // Without a key neither stamp nor box is written, so the layer starts as soon as a key is set.
  if (on(OverlayKind::Aqi) && !st.airnow_key.empty() && boxed(s.air_quality_box, s.air_quality_at, seconds(900))) {
    s.air_quality_at = now;
    s.air_quality_box = start_box_of(view);
    out.push_back(rq::AirQuality{st.airnow_key, lon_lat_box(*s.air_quality_box)});
  }
  view_feeds_station_block(app, view, now, out, card_stills);
  if (on(OverlayKind::Dat) && width <= 12) {
    // Rounded outward so that the box covers the whole view, which nearest rounding could cut at
    // the edges: -97.3 to -95.2 becomes -97.5 to -95.
    const StartBox outward{std::floor(view.west * 2) / 2, std::floor(view.south * 2) / 2,
                           std::ceil(view.east * 2) / 2, std::ceil(view.north * 2) / 2};
    const Pane& pane = app.panes.at(app.active_pane);
    // The day is that of the scan on show, or of the wall clock while the pane has none.
    const auto day = utc_day_of(pane.scan ? pane.scan->time : app.frame_times.wall);
    // Either change asks again, so stepping to a scan past midnight UTC starts a request for the
    // same box.
    if (s.damage_box != outward || s.damage_day != day) {
      s.damage_box = outward;
      s.damage_day = day;
      out.push_back(rq::DamageSurveys{lon_lat_box(outward), day});
    }
  }
  return out;
}

}  // namespace gustline
