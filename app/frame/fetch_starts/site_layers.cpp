/*
 * Starts the work that follows the active pane's radar site, along with several feeds switched by
 * overlay, and looks after the beam-blockage picture. Most starts compare a stored time with an
 * interval, and many also start early when the site or the forecast hour changes. Blockage
 * differs: blockage_start returns a job for the caller to run, its result comes back through a
 * channel, and drain_blockage_results turns that into a texture. The request stored with the
 * picture and the one stored at the start decide whether another job is needed.
 */
#include "app/frame/fetch_starts/site_layers.hpp"

#include <cmath>

#include "app/frame/fetch_starts/grid_fetches.hpp"
#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/image/straight_alpha.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "dezova/features/antenna_heights.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

namespace rq = layer_request;
using std::chrono::milliseconds;
using std::chrono::seconds;
using K = GridOverlayKind;

void site_layers_level3(AppMapState& map, AppFeeds& feeds, Instant now, std::vector<LayerRequest>& out) {
  FetchStarts& s = feeds.fetch_starts;
  const auto& site = map.panes.at(map.active_pane).site;
  // Two unset sites also count as changed, but the loop starts nothing without a site. The value
  // is fixed before the loop, so after a site change each shown kind is requested, not just the
  // first.
  const bool changed = !(site && s.level3_site && *site == *s.level3_site);
  bool any = false;
  for (const auto kind : {K::Vil, K::EchoTops, K::Hca}) {
    if (!grid_kind_shown(map, kind)) continue;
    any = true;
    if (!site || !(changed || grid_kind_due(feeds, kind, now))) continue;
    s.grid_started_at[kind] = now;
    out.push_back(rq::Level3Grid{*site, static_cast<std::uint8_t>(kind)});
  }
  // The site is remembered only while one of these kinds is shown. If the site changes while all
  // are hidden, the next showing still sees the change and does not wait for the interval.
  if (any) s.level3_site = site;
}

void site_layers_feeds(AppMapState& map, AppFeeds& feeds, Instant now, std::vector<LayerRequest>& out) {
  FetchStarts& s = feeds.fetch_starts;
  FeedStores& f = feeds.feeds;
  const auto on = [&](OverlayKind k) { return overlay_on(map.overlays, k); };
  if (grid_kind_shown(map, K::Hrrr) && (!s.hrrr_requested || s.hrrr_requested_hour != s.hrrr_hour ||
                                        interval_passed(s.hrrr_at, now, seconds(600)))) {
    s.hrrr_requested = true;
    s.hrrr_requested_hour = s.hrrr_hour;
    s.hrrr_at = now;
    out.push_back(rq::HrrrField{s.hrrr_hour});
  }
  // Stamps and queues a request whose interval is fixed. The request is built by the caller even
  // when it is then discarded, so this suits only requests that cost little to make.
  const auto timed = [&](OverlayKind k, std::optional<Instant>& at, seconds interval, LayerRequest request) {
    if (!on(k) || !interval_passed(at, now, interval)) return;
    at = now;
    out.push_back(std::move(request));
  };
  timed(OverlayKind::StormReports, s.storm_reports_at, seconds(120), rq::StormReports{});
  timed(OverlayKind::Aviation, s.aviation_at, seconds(600), rq::AviationHazards{});
  // While restrictions are pending the feed is asked every 5 s, otherwise every 900 s. The request
  // carries the ids already held, and that list is built only when the request is really due.
  if (on(OverlayKind::Tfr) && interval_passed(s.tfr_at, now, seconds(f.tfr_pending != 0 ? 5 : 900))) {
    s.tfr_at = now;
    rq::FlightRestrictions request;
    for (const auto& [id, feature] : f.flight_restrictions) request.known.push_back(id);
    out.push_back(std::move(request));
  }
  timed(OverlayKind::Spotters, s.spotters_at, seconds(60), rq::Spotters{});
  timed(OverlayKind::ProbSevere, s.probsevere_at, seconds(120), rq::ProbSevere{});

  const auto& site = map.panes.at(map.active_pane).site;
  if (on(OverlayKind::Sensors) && site) {
    // A site missing from the table has no coordinates to ask with, so nothing is started for it.
    if (const dezova::RadarSite* known = dezova::find_radar_site(*site)) {
      const bool moved = !f.nearest_observation || f.nearest_observation->site != *site;
      if (moved || interval_passed(s.sensors_at, now, seconds(600))) {
        if (moved) f.nearest_observation.reset();
        s.sensors_at = now;
        out.push_back(rq::NearestObservation{*site, static_cast<double>(known->lat), static_cast<double>(known->lon)});
      }
    }
  }
  if (on(OverlayKind::Hodo) && site) {
    const bool moved = f.wind_profile_site != *site;
    if (moved || interval_passed(s.vad_at, now, seconds(300))) {
      // The profile, its answered flag and its error belong to one site and are cleared together,
      // so a new site does not show the old one's data or error. A plain 300 s refresh leaves them
      // alone.
      if (moved) {
        f.wind_profile.clear();
        f.wind_profile_answered = false;
        f.wind_profile_error.reset();
      }
      s.vad_at = now;
      out.push_back(rq::WindProfile{*site});
    }
  }
}

}  // namespace

void drain_blockage_results(AppFeeds& feeds, AppServices& services) {
  auto& s = feeds.fetch_starts;
  while (auto result = s.blockage_results->try_recv()) {
    // The job paints premultiplied; the toolkit blends straight alpha. The
    // last of several results stays; the one it replaces is let go.
    s.blockage_texture = services.ui_textures.load("blockage", straight_alpha(result->image));
    // The move must follow the texture load above, which still reads the image. Clearing the start
    // mark then lets a different request begin without waiting out the 600 ms.
    s.blockage_image = std::move(*result);
    s.blockage_started.reset();
  }
}

std::optional<BlockageJob> blockage_start(AppMapState& map, AppFeeds& feeds, AppServices& services,
                                          Instant now) {
  auto& s = feeds.fetch_starts;
  // Switching the overlay off drops the picture and the start mark. A job that is still running
  // may deliver later; the frame drains results before it calls this, so such a late picture is
  // dropped in the same frame.
  if (!overlay_on(map.overlays, OverlayKind::Blockage)) {
    s.blockage_image.reset();
    s.blockage_texture.reset();
    s.blockage_started.reset();
    return std::nullopt;
  }
  const Pane& pane = map.panes.at(map.active_pane);
  if (!pane.site || !pane.scan || pane.tilt >= pane.scan->tilt_angles.size()) return std::nullopt;
  const dezova::RadarSite* site = dezova::find_radar_site(*pane.site);
  if (!site) return std::nullopt;
  const float tilt = pane.scan->tilt_angles[pane.tilt];
  // Size of one screen pixel in map units, where the world is one unit wide and covers 256 pixels
  // at zoom 0. At zoom 2 it covers 1024 pixels, so a viewport 1024 pixels wide gives a half width
  // of 512 / 1024 = 0.5.
  const double scale = 1.0 / (256.0 * std::exp2(pane.zoom));
  const double half_w = map.map_viewport_size[0] / 2.0 * scale,
               half_h = map.map_viewport_size[1] / 2.0 * scale;
  const std::array<double, 4> view{pane.center_x - half_w, pane.center_y - half_h, pane.center_x + half_w,
                                   pane.center_y + half_h};
  BlockageRequest key = blockage_request(*pane.site, view, tilt);
  if (s.blockage_image && s.blockage_image->request == key) return std::nullopt;
  // A job already out for this same request is left to finish. For a different one, as during a
  // pan, a new job waits until 600 ms after the last start, so dragging the map does not start one
  // each frame.
  if (s.blockage_started) {
    if (s.blockage_started->first == key) return std::nullopt;
    if (!interval_passed(s.blockage_started->second, now, milliseconds(600))) return std::nullopt;
  }
  // The mark takes a copy of the request, so it must be set before the request is moved into the
  // job.
  s.blockage_started = std::pair{key, now};
  BlockageJob job;
  job.result_tx = s.blockage_results;
  job.request = std::move(key);
  job.client = services.http_client;
  job.repaint = services.repaint;
  job.site_lon = site->lon;
  job.site_lat = site->lat;
  job.site_elevation_m = site->elevation;
  job.antenna_height_m = dezova::radar_tower_height_m(*pane.site);
  job.tilt_deg = tilt;
  job.view = view;
  return job;
}

std::vector<LayerRequest> site_layer_starts(AppMapState& map, AppFeeds& feeds, Instant now) {
  std::vector<LayerRequest> out;
  if (map.panes.empty() || map.active_pane >= map.panes.size()) return out;
  site_layers_level3(map, feeds, now, out);
  site_layers_feeds(map, feeds, now, out);
  return out;
}

}  // namespace gustline
