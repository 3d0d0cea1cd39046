/*
 * Picks the new warnings out of a fetched alerts list and announces those that concern the user.
 * Each warning's event key goes through the caller's seen set; the polygon of a new one is then
 * tested against the saved places, the alert zones and last a box around the active radar, and the
 * first match decides the recent-alerts text. Notifications, speech and the snapshot caption go
 * out per warning, while bell and sound wait until the loop ends and come at most once per list.
 * The seen set and the primed flag must live on between calls, or old warnings would be announced
 * again.
 */
#include "app/alerts/new_warnings.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/core.h>

#include "app/alerts/feature_time.hpp"
#include "base/ascii.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"
#include "dezova/features/polygon.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/features/radar_time_zones.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"
#include "dezova/feeds/alerts/event_key.hpp"
#include "dezova/feeds/text_helpers.hpp"

namespace gustline {

namespace {

// 250 km at 111 km per degree of latitude, the scale radar_area_box also uses for longitude.
constexpr double kRadarHalfSpanLat = 2.2522522522522523;  // 250 km

std::string new_warnings_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = base::ascii_lower(c);
  return out;
}

struct Box {
  double west, east, south, north;
};

// A degree of longitude shrinks with the cosine of the latitude, so the box gets wider in degrees
// away from the equator: at 60 degrees the half width is 250 / 55.5, about 4.5 degrees. The floor
// of 0.01 keeps the division finite at the poles. Without a known site there is no box and the
// radar match is skipped.
std::optional<Box> radar_area_box(const std::optional<std::string>& site) {
  if (!site) return std::nullopt;
  const auto* s = dezova::find_radar_site(*site);
  if (!s) return std::nullopt;
  const double lat = s->lat, lon = s->lon;
  const double half_lon = 250.0 / (111.0 * std::max(std::abs(std::cos(lat * base::kRadPerDeg)), 0.01));
  return Box{lon - half_lon, lon + half_lon, lat - kRadarHalfSpanLat, lat + kRadarHalfSpanLat};
}

// Compares bounding boxes only, so a slanted polygon can match although no part of it lies in the
// box. Touching edges count, and a polygon without points never matches.
bool overlaps(const dezova::Polygon& rings, const Box& b) {
  bool any = false;
  Box f{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const auto& ring : rings)
    for (const auto& [lon, lat] : ring) {
      any = true;
      f.west = std::min(f.west, lon), f.east = std::max(f.east, lon);
      f.south = std::min(f.south, lat), f.north = std::max(f.north, lat);
    }
  return any && f.west <= b.east && f.east >= b.west && f.south <= b.north && f.north >= b.south;
}

struct PlaceHit {
  const Marker* marker;
  double km;
};

// The hit points into `markers`, so it is valid only while that vector stays unchanged.
std::optional<PlaceHit> nearest_place(const std::vector<Marker>& markers, const dezova::Polygon& rings) {
  std::optional<PlaceHit> best;
  for (const auto& m : markers) {
    const double d = dezova::distance_to_polygon(rings, m.lon, m.lat);
    // The negated comparison also skips a NaN distance.
    if (!(d <= m.alert_radius_mi * dezova::kKmPerMile)) continue;
    // A home place beats any other within its radius: home at 20 km wins over another place at 5
    // km. Otherwise the nearer one wins, and on a tie the earlier one stays.
    if (!best || (m.home && !best->marker->home) || (m.home == best->marker->home && d < best->km))
      best = PlaceHit{&m, d};
  }
  return best;
}

// Returns the first match in settings order, as a pointer into `zones`. Only the first ring of the
// warning is tested.
const AlertPolygon* touched_zone(const std::vector<AlertPolygon>& zones, const dezova::Polygon& rings) {
  if (rings.empty()) return nullptr;
  for (const auto& z : zones) {
    dezova::Ring ring;
    for (const auto& p : z.ring) ring.emplace_back(p[0], p[1]);
    if (dezova::polygons_intersect(rings.front(), ring)) return &z;
  }
  return nullptr;
}

}  // namespace

std::string format_text_record_label(const dezova::AlertInfo& alert) {
  // The same key the start-up seeds the seen set with from the last run's
  // alerts, or those would be taken for new ones.
  return dezova::alert_event_key(alert);
}

std::string_view compass_toward(float deg) {
  static constexpr std::string_view kWords[] = {"north", "north northeast", "northeast", "east northeast",
                                                "east",  "east southeast",  "southeast", "south southeast",
                                                "south", "south southwest", "southwest", "west southwest",
                                                "west",  "west northwest",  "northwest", "north northwest"};
  // Adding 180 turns "from" into "toward": 0 gives 180 / 22.5 = 8, south. 170 gives 15.6, rounded
  // to 16, which the modulo below wraps to north.
  const double index = std::round(std::fmod(static_cast<double>(deg) + 180.0, 360.0) / 22.5);
  // Also catches NaN, which must not reach the integer cast.
  if (!(index > 0)) return kWords[0];
  return kWords[static_cast<std::size_t>(std::min(index, 1e9)) % 16];
}

std::string warning_sentence(const dezova::AlertInfo& a, const std::string& entry_text,
                             const std::optional<std::string>& zone_name) {
  std::string name = new_warnings_lower(a.event);
  if (a.damage_threat && (base::ascii_iequals(*a.damage_threat, "CATASTROPHIC") ||
                          base::ascii_iequals(*a.damage_threat, "DESTRUCTIVE")))
    name = new_warnings_lower(dezova::expand_abbreviations_in_text(*a.damage_threat)) + " " +
           new_warnings_lower(a.event);
  if (!name.empty()) name[0] = base::ascii_upper(name[0]);
  std::string text = name;
  if (!entry_text.empty()) text += " for " + dezova::expand_abbreviations_in_text(entry_text);
  if (a.motion) {
    // 30 kt is 34.52 miles per hour, spoken as 35.
    const double mph = std::round(static_cast<double>(a.motion->kt) * 1.15078);
    text += fmt::format(", moving {} at {} miles per hour", compass_toward(a.motion->deg),
                        base::fixed_number(mph, 0));
  }
  if (a.max_hail_in) text += ", hail to " + base::plain_number(*a.max_hail_in) + " inch";
  if (a.max_wind) text += ", winds " + dezova::expand_abbreviations_in_text(*a.max_wind);
  if (a.expires) {
    const date::time_zone* zone = nullptr;
    // locate_zone throws for a name the zone database lacks; the null zone then gives the time in
    // UTC instead of losing the sentence.
    if (zone_name) try {
        zone = date::locate_zone(*zone_name);
      } catch (const std::exception&) {
        zone = nullptr;
      }
    text += ", until " +
            format_feature_time_and_gpx(std::chrono::floor<std::chrono::seconds>(*a.expires), zone, false);
  }
  return text + ".";
}

void handle_new_warnings(WarningContext& ctx, const std::vector<dezova::GeoFeature>& alerts) {
  auto& rc = ctx.rules;
  const Settings& s = rc.settings;
  const auto box = radar_area_box(ctx.active_site);
  int highest = 0;
  bool ring = false;
  const auto now = rc.clock.now();
  for (const auto& f : alerts) {
    if (f.kind != dezova::FeatureKind::Warning || !f.alert) continue;
    const auto& a = *f.alert;
    // The insert comes before the primed check so that the first list only fills the set: warnings
    // already active at start stay silent, then and in later lists.
    if (!ctx.seen.insert(format_text_record_label(a))) continue;
    if (!ctx.primed) continue;
    const int level = dezova::alert_escalation_level(a);
    const bool serious = level >= static_cast<int>(s.alert_min_escalation);
    const auto place = nearest_place(s.markers, f.rings);
    const AlertPolygon* zone = touched_zone(s.alert_polygons, f.rings);
    const std::string body = a.headline.empty() ? a.area : a.headline;
    const auto notify = [&](const std::string& where) {
      if (rc.notify) rc.notify("⚠ " + a.event + " — " + where, body, level >= 2);
    };
    if (zone && serious) notify(zone->name);
    // Runs before the matching below can skip the warning, so the rules see it whatever its level
    // or position.
    evaluate_warning_rules(rc, f);

    std::string key, text;
    if (place) {
      if (serious) notify(place->marker->name);
      key = "⚠ " + a.event;
      text = place->km <= 0.05
                 ? "covers " + place->marker->name
                 : base::fixed_number(place->km / dezova::kKmPerMile, 0) + " mi from " + place->marker->name;
    } else if (zone) {
      key = "⚠ " + a.event;
      text = "touches " + zone->name;
    } else if (box && overlaps(f.rings, *box)) {
      // A match by radar area alone sends no notification here, but it is listed and, when
      // serious, still speaks and rings.
      key = a.event;
      text = a.area;
    } else {
      continue;
    }
    if (serious) {
      highest = std::max(highest, level);
      ring = true;
      if (s.speak_warnings && !s.mute_alerts && ctx.speak) {
        std::optional<std::string> zone_name;
        if (ctx.active_site && s.time_display == TimeDisplay::SiteLocal)
          if (const auto z = dezova::radar_site_code_lookup(*ctx.active_site)) zone_name = std::string(*z);
        ctx.speak(warning_sentence(a, text, zone_name));
      }
      // There is one caption slot, so the last serious warning of a list keeps it.
      if (s.ntfy_snapshot) rc.state.pending_snapshot_caption = key + " — " + text;
    }
    upsert_recent_alert(rc.state, key, text, now);
  }
  // Set even after an empty list, so that warnings in the next one count as new.
  ctx.primed = true;
  if (!ring) return;
  if (ctx.bell) ctx.bell();
  if (!s.alert_sound || s.mute_alerts || !rc.play_sound) return;
  // Level 2 and above ignores the quiet hours; lower levels are silent during them.
  if (highest >= 2)
    rc.play_sound(s.emergency_sound, s.alert_volume);
  else if (!in_quiet_hours(s, rc.local_hour ? rc.local_hour(now) : system_local_hour(now)))
    rc.play_sound(s.warn_sound, s.alert_volume);
}

}  // namespace gustline
