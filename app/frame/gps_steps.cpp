/*
 * Takes position fixes into the map state and, in chase mode, moves the active pane with them and
 * warms the radar site the vehicle is heading for. The intake has to run before the follow step,
 * which reads the fix and the chase track it fills. The look-ahead needs that track, so warming
 * happens only while the chase log is on.
 */
#include "app/frame/gps_steps.hpp"

#include <algorithm>
#include <cmath>

#include "app/alerts/cell_tracking.hpp"
#include "app/alerts/chase.hpp"
#include "app/alerts/home_status.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/deep_links.hpp"
#include "app/tasks/task_errors.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

constexpr double kGpsStepsRad = 0.017453292519943295;
constexpr double kGpsStepsDiameterKm = 12742.0176;

bool gps_steps_same_fix(const std::optional<GpsPosition>& a, const GpsPosition& b) {
  // NaN compares unequal, so a fix with one counts as changed.
  return a && a->longitude == b.longitude && a->latitude == b.latitude;
}

bool gps_steps_ascii_iequal(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

// An unusable position leaves the last good fix and its time in place, and that fix then ages
// until it is judged stale. Without a fix source, a fix that is still held counts as stale at
// once. The stored time is the caller's, not one from the receiver.
void gps_fix_intake(AppMapState& map, AppSettings& settings, std::int64_t now_unix) {
  if (!map.gps_fixes) {
    map.gps_position_stale = map.gps_fix.has_value();
    return;
  }
  const auto fix = map.gps_fixes->latest();
  if (fix && track_position_usable(fix->longitude, fix->latitude)) {
    map.gps_fix = *fix;
    map.gps_fix_unix = now_unix;
    if (settings.settings.chase_log)
      record_chase_point(map.chase_track, fix->longitude, fix->latitude, now_unix);
  }
  map.gps_position_stale =
      map.gps_fix && gps_position_stale(map.gps_fixes->link(), map.gps_fix_unix, now_unix);
}

// Extends the line through the last two track points by six minutes at the same speed. Two points
// 2 km apart and 120 s apart give 60 km/h, about 32.4 knots, and a look 6 km ahead. There is no
// result when the vehicle is too slow or the nearest site there is already shown.
std::optional<std::string> chase_lookahead_site(const ChaseTrack& track, std::string_view shown_site) {
  if (track.points.size() < 2) return std::nullopt;
  const TrackPoint& p = track.points[track.points.size() - 2];
  const TrackPoint& n = track.points.back();
  const double hours = (static_cast<double>(n.time) - static_cast<double>(p.time)) / 3600.0;
  // Rejects equal times, which would divide by zero below, and times that run backwards.
  if (!(hours > 0)) return std::nullopt;
  const double pn = p.lat * kGpsStepsRad, nn = n.lat * kGpsStepsRad;
  const double dphi = pn - nn, dl = (p.lon - n.lon) * kGpsStepsRad;
  const double h = std::sin(dphi / 2) * std::sin(dphi / 2) +
                   std::cos(nn) * std::cos(pn) * std::sin(dl / 2) * std::sin(dl / 2);
  // The haversine formula with the diameter in place of twice the radius.
  const double km = kGpsStepsDiameterKm * std::asin(std::sqrt(h));
  // The bearing from the newer point back to the older one. Turned by 180 degrees it is the
  // heading at the newer point, where the projection starts: an older point due south gives 180,
  // so heading 0.
  double back = std::atan2(std::cos(pn) * std::sin(dl),
                           std::cos(nn) * std::sin(pn) - std::sin(nn) * std::cos(pn) * std::cos(dl)) /
                kGpsStepsRad;
  back = std::fmod(back + 360.0, 360.0);
  const double heading = std::fmod(back + 180.0, 360.0);
  const double knots = km / 1.852 / hours;
  // Written as a negated comparison so that a NaN speed is rejected too.
  if (!(knots >= kChasePrewarmKnots)) return std::nullopt;
  const auto ahead = destination_point(n.lon, n.lat, heading, km / hours * 0.1);
  // The projected point holds longitude first, while the site lookup takes latitude first, hence
  // the swapped indices.
  const std::string_view site = nearest_nexrad_site(ahead[1], ahead[0]);
  if (site.empty() || gps_steps_ascii_iequal(site, shown_site)) return std::nullopt;
  return std::string(site);
}

void gps_follow_step(AppMapState& map, AppSettings& settings, AppServices& services, Instant now) {
  if (!map.chase_mode) {
    // Forgetting the fix means that turning chase mode on again moves the pane at once, even if
    // the position has not changed.
    map.last_followed_fix.reset();
    return;
  }
  // An unchanged fix does nothing, so the user can pan away until the next movement.
  if (!map.gps_fix || gps_steps_same_fix(map.last_followed_fix, *map.gps_fix)) return;
  const GpsPosition fix = *map.gps_fix;
  if (map.panes.empty()) return;
  const double zoom = std::max(active_pane(map).zoom, 8.0);
  point_active_pane_at_site(map, nearest_nexrad_site(fix.latitude, fix.longitude), fix.longitude,
                            fix.latitude, zoom, std::nullopt);
  // Recorded only after the pane has moved; with no panes the fix stays unfollowed and is tried
  // again on the next call.
  map.last_followed_fix = fix;
  if (!settings.settings.chase_log) return;
  const std::string shown = active_pane(map).site.value_or("");
  auto site = chase_lookahead_site(map.chase_track, shown);
  if (!site) return;
  // Only the latest warmed site is remembered, so the repeat limit applies to that one, and a
  // different site is warmed without delay.
  if (map.last_prewarm && map.last_prewarm->first == *site &&
      now - map.last_prewarm->second < kChasePrewarmRepeat)
    return;
  map.last_prewarm = {*site, now};
  base::log_debug("gustline::app", "chase: warming {} ahead of the handoff", *site);
  if (!services.runtime) return;
  base::Runtime* runtime = services.runtime.get();
  spawn_task(*runtime, "chase pre-warm", [runtime, site = *site] { warm_chase_site(*runtime, site); });
}

}  // namespace gustline
