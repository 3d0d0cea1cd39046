/*
 * Turns the detections and sweep image of a radar volume into notifications, recent-alert entries
 * and sounds. The functions share nothing but the caller's RadarAlertContext, whose state carries
 * latches, cool-down stamps and volume keys from one call to the next. Debris and couplet alerts
 * fire when their list goes from empty to filled, so they must also be called with empty lists or
 * they never rearm. The rain check takes a CellMotion, the type mean_storm_motion returns, and
 * looks against it from each place.
 */
#include "app/pane/overlays/radar_alerts.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>

#include "app/alerts/scan_detections.hpp"
#include "app/pane/pane_utils.hpp"

namespace gustline {
namespace {

constexpr double kAlertKmPerMile = 1.609344;
constexpr double kAlertKnotsPerMs = 1.943844;

// The TDS and rotation sounds: urgent, so no quiet-hours test.
void alert_sound_urgent(RadarAlertContext& ctx, const AlertSound& sound) {
  const Settings& s = ctx.rules.settings;
  if (!s.alert_sound || s.mute_alerts || !ctx.rules.play_sound) return;
  ctx.rules.play_sound(sound, s.alert_volume);
}

// Every alert here passes its text through this one guard, so a context without a notify callback
// still gets its recent-alert entries and sounds. Muting in the settings stops the sounds only,
// not these notifications.
void alert_notify(RadarAlertContext& ctx, const std::string& title, const std::string& body, bool urgent) {
  if (ctx.rules.notify) ctx.rules.notify(title, body, urgent);
}

// Seconds since `then`; a clock set back counts as no time at all.
bool alert_within(base::SysTime now, base::SysTime then, std::chrono::seconds limit) {
  return now < then || now - then < limit;
}

// Initial great-circle bearing from the first point to the second, clockwise from north. Arguments
// are latitude first, unlike destination_point below. atan2 gives -180 to 180, so 360 is added
// before the fmod: -45 becomes 315.
double alert_bearing_deg(double lat1, double lon1, double lat2, double lon2) {
  constexpr double r = M_PI / 180.0;
  const double p1 = lat1 * r, p2 = lat2 * r, dl = (lon2 - lon1) * r;
  const double b = std::atan2(std::sin(dl) * std::cos(p2),
                              std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) /
                   r;
  return std::fmod(b + 360.0, 360.0);
}

// Stops at 255 instead of wrapping to 0, since a count of 0 would read as a first hit or first
// miss again.
std::uint8_t alert_saturating_inc(std::uint8_t v) {
  return v == 255 ? v : static_cast<std::uint8_t>(v + 1);
}

}  // namespace

// Averages the motions as north and east components weighted by speed, because plain angles fail
// across north: 10° and 350° at 30 kt give about 0° at 29.5 kt, not 180°. Cells moving in opposite
// directions cancel, so the mean speed can be near 0.
std::optional<CellMotion> mean_storm_motion(const std::vector<StormCell>& cells) {
  double sx = 0, sy = 0;
  std::size_t n = 0;
  for (const StormCell& c : cells) {
    if (!c.movement_deg || !c.movement_kt) continue;
    // A motion from a damaged product would stall every walk along it.
    if (!std::isfinite(*c.movement_deg) || !std::isfinite(*c.movement_kt)) continue;
    const float d = *c.movement_deg * 0.017453292f;
    sx += *c.movement_kt * std::cos(d);
    sy += *c.movement_kt * std::sin(d);
    ++n;
  }
  if (n == 0) return std::nullopt;
  const double mx = sx / static_cast<double>(n), my = sy / static_cast<double>(n);
  double dir = std::fmod(std::atan2(my, mx) * 180.0 / M_PI, 360.0);
  // atan2 returns negative angles for westward motion; -90 becomes 270.
  if (dir < 0) dir += 360.0;
  return CellMotion{dir, std::hypot(mx, my)};
}

void check_tds_alert(RadarAlertContext& ctx, const std::vector<dezova::TdsCluster>& found) {
  if (!found.empty() && !ctx.state.tds_alerted) {
    if (ctx.bell) ctx.bell();
    upsert_recent_alert(ctx.rules.state, "⚠ TDS detected",
                        fmt::format("{} debris signature(s) — possible tornado", found.size()),
                        ctx.rules.clock.now());
    alert_notify(ctx, "⚠ Tornado Debris Signature", "Low CC + high reflectivity detected on radar", true);
    alert_sound_urgent(ctx, ctx.rules.settings.tds_sound);
  }
  // Set on every call, after the test above: a lasting signature stays silent, and one empty list
  // rearms the alert.
  ctx.state.tds_alerted = !found.empty();
}

void check_rotation_alerts(RadarAlertContext& ctx, const std::vector<dezova::RotationCouplet>& found,
                           const std::string& site_label, double site_lon, double site_lat) {
  static constexpr std::array<std::string_view, 8> kCompass{"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  const Settings& s = ctx.rules.settings;
  const base::SysTime now = ctx.rules.clock.now();
  if (!found.empty() && !ctx.state.rotation_alerted) {
    const dezova::RotationCouplet& c = found.front();
    // vrot is in metres per second: 25 gives 48.6, shown as 49 kt.
    const double kt = c.vrot * kAlertKnotsPerMs;
    const double km = haversine_km(site_lat, site_lon, c.lat, c.lon);
    const double bearing = alert_bearing_deg(site_lat, site_lon, c.lat, c.lon);
    // Nearest of eight 45° sectors. A bearing of 350 gives 7.78, rounds to 8 and wraps through the
    // modulo to N. The finite test comes first because converting a NaN to an integer is
    // undefined.
    const double index = std::round(bearing / 45.0);
    const std::string_view word = std::isfinite(index) ? kCompass[static_cast<std::size_t>(index) % 8] : "N";
    const std::string location = fmt::format("{:.0f} km {} of {}", km, word, site_label);
    upsert_recent_alert(ctx.rules.state, "⟳ Rotation detected", fmt::format("{:.0f} kt couplet — {}", kt, location),
                        now);
    alert_notify(ctx, "⟳ Rotation couplet", fmt::format("{:.0f} kt rotational velocity — {}", kt, location), true);
    alert_sound_urgent(ctx, s.rotation_sound);
  }
  ctx.state.rotation_alerted = !found.empty();
  // The latch above must be updated before this return, or the alert would not rearm. The
  // per-place cool-downs are left as they are, so a couplet that vanishes and returns within 600 s
  // does not repeat its place alert.
  if (found.empty()) return;

  std::vector<AlertPlace> places;
  for (const Marker& m : s.markers) places.push_back({m.id, m.name, m.lon, m.lat, m.alert_radius_mi});
  if (s.alert_follow_gps && ctx.rules.gps)
    places.push_back({"gps", "my location", (*ctx.rules.gps)[0], (*ctx.rules.gps)[1], 20.0});
  bool any = false;
  for (const AlertPlace& place : places) {
    const double radius_km = place.radius_mi * kAlertKmPerMile;
    const dezova::RotationCouplet* best = nullptr;
    double best_km = 0;
    for (const auto& c : found) {
      const double km = haversine_km(place.lat, place.lon, c.lat, c.lon);
      // Written as a negated comparison so that a NaN distance is skipped too.
      if (!(km <= radius_km)) continue;
      if (!best || km < best_km) best = &c, best_km = km;
    }
    if (!best) continue;
    const auto last = ctx.state.rotation_place_last.find(place.id);
    if (last != ctx.state.rotation_place_last.end() && alert_within(now, last->second, std::chrono::seconds(600)))
      continue;
    ctx.state.rotation_place_last[place.id] = now;
    const double kt = best->vrot * kAlertKnotsPerMs, miles = best_km / kAlertKmPerMile;
    const std::string title = fmt::format("↻ Rotation near {}", place.name);
    upsert_recent_alert(ctx.rules.state, title, fmt::format("{:.0f} kt couplet, {:.0f} mi away", kt, miles), now);
    alert_notify(ctx, title,
                 fmt::format("{:.0f} kt rotational velocity, {:.0f} mi from {}", kt, miles, place.name), true);
    any = true;
  }
  // One sound for the whole pass, however many places were alerted.
  if (any) alert_sound_urgent(ctx, s.rotation_sound);
}

void check_rain_arrival(RadarAlertContext& ctx, const RainCheckInput& in) {
  const Settings& s = ctx.rules.settings;
  RadarAlertState& st = ctx.state;
  if (!s.rain_alerts) {
    st.rain_arrivals.clear();
    return;
  }
  if (!in.motion || !in.live) return;
  // A volume already walked is not counted again; otherwise two frames of one volume would pass
  // for two volumes in a row.
  if (st.rain_slot == in.key) return;

  std::vector<AlertPlace> places;
  for (const Marker& m : s.markers) places.push_back({m.id, m.name, m.lon, m.lat, 0});
  if (ctx.rules.gps) places.push_back({"gps", "your location", (*ctx.rules.gps)[0], (*ctx.rules.gps)[1], 0});
  std::vector<std::string> ids;
  for (const auto& p : places) ids.push_back(p.id);
  prune_place_state(st.rain_hits, st.rain_misses, st.rain_last, ids);

  const SharedSweep image = in.reflectivity ? in.reflectivity() : nullptr;
  if (!image) return;
  // The key is stored only once an image exists, so a volume whose image could not be built yet is
  // tried again on a later call.
  st.rain_slot = in.key;
  st.rain_arrivals.clear();
  const SweepSampler sampler = sweep_sampler(image);
  const double kmh = in.motion->speed_kt * 1.852;
  // No walk beyond what the radar sees, whatever speed a product gives.
  const double coverage_km =
      static_cast<double>(image->first_gate_km) + static_cast<double>(image->gate_interval_km) * image->gate_count;
  // Rain arriving at a place comes from the side the storms move away from, so the walk heads
  // opposite to the motion: storms moving toward 60° are looked for along 240°.
  const double upstream = std::fmod(in.motion->direction_deg + 180.0, 360.0);
  const base::SysTime now = ctx.rules.clock.now();
  bool sent = false;
  for (const AlertPlace& place : places) {
    std::optional<double> hit_km;
    const double to_radar = haversine_km(place.lat, place.lon, sampler.site_lat, sampler.site_lon);
    // At most 45 minutes of travel: 40 kt is 74.08 km/h, a reach of 55.6 km. The second bound is
    // the farthest that a point within the radar's range can lie from the place.
    const double reach = std::min(0.75 * kmh, to_radar + coverage_km);
    // Nearly still storms are not walked, which also keeps the division by kmh below away from
    // zero. The place then counts as dry.
    if (in.motion->speed_kt > 1.0 && std::isfinite(reach)) {
      for (double d = 0; d <= reach; d += 1.0) {
        const auto [lon, lat] = destination_point(place.lon, place.lat, upstream, d);
        const auto v = sample_sweep_at(sampler, lon, lat);
        // The walk starts at the place and steps 1 km outward, so the first value of 25 or more is
        // the nearest rain.
        if (v && *v >= 25.0f) {
          hit_km = d;
          break;
        }
      }
    }
    if (hit_km) {
      // Distance over speed: 20 km at 74.08 km/h is about 16 minutes. A hit at the place itself
      // gives 0.
      const float minutes = static_cast<float>(*hit_km / kmh * 60.0);
      st.rain_arrivals.push_back({place.name, minutes});
      st.rain_misses.erase(place.id);
      const std::uint8_t before = st.rain_hits[place.id];
      st.rain_hits[place.id] = alert_saturating_inc(before);
      const auto last = st.rain_last.find(place.id);
      const bool cooling = last != st.rain_last.end() && alert_within(now, last->second, std::chrono::seconds(1800));
      // `before` is the count without this volume, so the first wet volume only lists the arrival
      // and the second one notifies.
      if (before >= 1 && !cooling) {
        st.rain_last[place.id] = now;
        const std::string title = fmt::format("🌧 Rain reaching {}", place.name);
        alert_notify(ctx, title, fmt::format("About {:.0f} minutes out", minutes), false);
        upsert_recent_alert(ctx.rules.state, title, fmt::format("~{:.0f} min", minutes), now);
        sent = true;
      }
    } else {
      // A dry volume breaks the run of hits at once, but the cool-down is lifted only at the
      // second miss in a row, so a single gap in the echo does not bring a repeat notification.
      st.rain_hits.erase(place.id);
      const std::uint8_t before = st.rain_misses[place.id];
      st.rain_misses[place.id] = alert_saturating_inc(before);
      if (before >= 1) st.rain_last.erase(place.id);
    }
  }
  if (sent && s.alert_sound && !s.mute_alerts && ctx.rules.play_sound) {
    // Quiet hours hold back only the sound; the notifications have already gone out. The hour
    // comes from the context's local_hour when set, else from the system.
    const int hour = ctx.rules.local_hour ? ctx.rules.local_hour(now) : system_local_hour(now);
    if (!in_quiet_hours(s, hour)) ctx.rules.play_sound(s.rain_sound, s.alert_volume);
  }
}

void run_radar_rule_pass(RadarAlertContext& ctx, const DetectionKey& key, const PaneDetections& found,
                         const std::optional<std::array<double, 2>>& site) {
  const auto& rules = ctx.rules.settings.alert_rules;
  // Tested before the key is stored, so enabling the first rule in the middle of a volume still
  // runs the pass on that volume.
  if (std::ranges::none_of(rules, &AlertRule::enabled)) return;
  if (ctx.state.rule_slot == key) return;
  ctx.state.rule_slot = key;
  RadarDetections d;
  d.tds = detection_positions(found.tds);
  d.tbss = detection_positions(found.tbss);
  d.zdr_columns = detection_positions(found.zdr.columns);
  d.rotation = rotation_detections(found.couplets);
  evaluate_radar_rules(ctx.rules, site, d);
}

}  // namespace gustline
