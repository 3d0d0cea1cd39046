/*
 * Turns the overlay switches and the stamps in FetchStarts into requests. A start function returns
 * early or skips a layer that is off or not due; otherwise it writes the stamp first and then
 * returns the request, so the next call already sees it as started. The tropical layer and the
 * wind field also look at whether a fetch is still running. The alert step differs: it returns
 * nothing and starts its feeds itself.
 */
#include "app/frame/fetch_starts/switched_feeds.hpp"

#include <algorithm>
#include <cmath>

#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/standing_feeds.hpp"
#include "app/state/view_bounds.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {
namespace rq = layer_request;
using std::chrono::milliseconds;
using std::chrono::seconds;
}  // namespace

std::vector<LayerRequest> river_gauge_starts(AppMapState& map, AppFeeds& feeds, Instant now) {
  std::vector<LayerRequest> out;
  FetchStarts& s = feeds.fetch_starts;
  if (!overlay_on(map.overlays, OverlayKind::Gauges) || !view_laid_out(map)) return out;
  const ViewBounds v = active_pane_view_bounds(map);
  // Too wide a view leaves stamp and box as they are, so zooming back in on the same area within
  // the interval asks for nothing new.
  if (v.east - v.west > 12) return out;
  bool start = !s.gauges_at || !s.gauges_box;
  if (!start) {
    const StartBox& b = *s.gauges_box;
    // The same quarter-extent rule as view_left_box, joined with the 300 s interval. For a view
    // from -100 to -90 the stored box runs from -102 to -88, so a centre moved by more than 3.5
    // degrees starts a fetch.
    start = std::fabs((v.west + v.east) / 2 - (b.west + b.east) / 2) > (b.east - b.west) / 4 ||
            interval_passed(s.gauges_at, now, seconds(300)) ||
            std::fabs((v.south + v.north) / 2 - (b.south + b.north) / 2) > (b.north - b.south) / 4;
  }
  if (!start) return out;
  // The grown box is both stored and sent, so the next call measures the view against the area
  // really asked for.
  s.gauges_box = grown_start_box(v, 0.2, 15);
  s.gauges_at = now;
  out.push_back(rq::RiverGauges{lat_lon_box(*s.gauges_box)});
  return out;
}

std::chrono::seconds tropical_retry_wait(std::uint8_t failures_before) {
  // The waits are 30, 60, 120, 240 and 480 s for 0 to 4 earlier failures; from 5 on, 30 x 32 = 960
  // is cut to 900. Capping the exponent at 5 keeps the shift small whatever the count.
  return std::min<seconds>(seconds(900), seconds(30 * (1 << std::min<int>(failures_before, 5))));
}

std::vector<LayerRequest> recon_tropical_starts(AppMapState& map, AppFeeds& feeds, Instant now) {
  std::vector<LayerRequest> out;
  FetchStarts& s = feeds.fetch_starts;
  if (overlay_on(map.overlays, OverlayKind::Recon) && interval_passed(s.recon_at, now, seconds(600))) {
    s.recon_at = now;
    out.push_back(rq::Recon{});
  }
  if (!overlay_on(map.overlays, OverlayKind::Tropical)) {
    // Switched on again, the layer asks at once.
    s.tropical_at.reset();
    s.tropical_failures = 0;
    return out;
  }
  rq::Tropical request{s.tropical_wind_radii, s.tropical_wind_radii_kt, s.tropical_storm_surge};
  const LayerSlot slot = layer_slot_of(request);
  // While a fetch runs, its outcome is not known yet; returning here leaves the failure count and
  // the stamp untouched.
  if (feeds.layer_requests.in_flight(slot)) return out;
  const bool failed = feeds.layer_requests.failed(slot);
  // The count does not yet include the failure just seen: after a first one it is still 0 and the
  // wait is 30 s. The wait runs from the start of the last fetch, not from the moment it failed.
  if (!interval_passed(s.tropical_at, now, failed ? tropical_retry_wait(s.tropical_failures) : seconds(900)))
    return out;
  // The failure is counted only when the retry starts, so it is counted once and not on every call
  // during the wait. A last fetch that did not fail sets the count back to 0.
  s.tropical_failures = failed ? static_cast<std::uint8_t>(std::min(s.tropical_failures + 1, 16)) : 0;
  s.tropical_at = now;
  out.push_back(std::move(request));
  return out;
}

void alert_refresh_step(AppMapState& map, AppSettings& settings, AppFeeds& feeds, AppServices& services,
                        Instant now) {
  // A full refresh ends the step, so a failed feed is not asked for a second time in the same
  // call.
  if (standing_feeds_due(feeds.last_feed_refresh, now)) {
    refresh_standing_feeds(map, settings, feeds, services, now);
    return;
  }
  // A standing feed that failed is asked again every frame, so its retry
  // follows its fetch back-off (2 s doubling, which leaves the asks before
  // its try out), as a view's layer does: one failing at start (the storm
  // cells of a new site) comes back in seconds, not at the next refresh.
  for (auto& request : standing_feed_requests(map, settings)) {
    // The slot is read before the request is moved away below.
    const LayerSlot slot = layer_slot_of(request);
    if (feeds.layer_requests.failed(slot) && !feeds.layer_requests.in_flight(slot))
      spawn_app_task({feeds, services, map}, std::move(request), now);
  }
}

std::vector<LayerRequest> wind_field_starts(AppMapState& map, AppFeeds& feeds, Instant now) {
  std::vector<LayerRequest> out;
  if (!overlay_on(map.overlays, OverlayKind::Wind)) return out;
  FetchStarts& s = feeds.fetch_starts;
  auto& selector = feeds.feeds.hrrr_wind_selector;  // level and hour of the last start (level 2: none)
  auto& in_flight = feeds.feeds.wind_fetch_started;
  const std::uint8_t level = s.wind_upper_level ? 1 : 0;
  // A selector still at kHrrrWindOff counts as changed, so the first start does not wait for the
  // 900 s interval.
  const bool changed = selector[0] == kHrrrWindOff || selector[0] != level || selector[1] != s.hrrr_hour;
  // The pause runs from the last start. If the hour goes from 3 to 4 to 5 within 200 ms of it,
  // only hour 5 is asked for once the pause is over, provided no fetch is in flight.
  const bool wanted = interval_passed(s.wind_started_at, now, changed ? milliseconds(200) : milliseconds(900'000));
  // An in-flight mark that is still set holds back a changed level or hour too, but for no more
  // than 60 s.
  if (!wanted || !interval_passed(in_flight, now, seconds(60))) return out;
  s.wind_started_at = in_flight = now;
  selector = {level, s.hrrr_hour};
  out.push_back(rq::HrrrWind{level, s.hrrr_hour});
  return out;
}

std::vector<LayerRequest> mping_fronts_starts(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                              Instant now) {
  std::vector<LayerRequest> out;
  FetchStarts& s = feeds.fetch_starts;
  // A key of blanks alone counts as no key. Without one mping_at is not stamped, so a key entered
  // later does not have to wait out an interval started without it.
  const std::string key(dezova::trim_whitespace(settings.settings.mping_key));
  if (overlay_on(map.overlays, OverlayKind::Mping) && !key.empty() &&
      interval_passed(s.mping_at, now, seconds(300))) {
    s.mping_at = now;
    out.push_back(rq::MpingReports{key});
  }
  if (overlay_on(map.overlays, OverlayKind::Fronts) && interval_passed(s.fronts_at, now, seconds(1800))) {
    s.fronts_at = now;
    out.push_back(rq::Fronts{});
  }
  return out;
}

}  // namespace gustline
