/*
 * Matches alert rules against detections and fires those that hold. The evaluate functions share
 * one path: filter by threshold and place, choose one detection (or a point for a warning) to
 * stand for the match, compare the rule's conditions with the recent detections, then call
 * fire_alert_rule. RuleState links the calls: the radar, detection and grid evaluations add to its
 * recent detections, while warnings only read them. A detection must therefore be recorded before
 * the ages are taken, or a condition could not see it in the same evaluation. Firing applies the
 * cooldown first, so a repeat inside it leaves no trace.
 */
#include "app/alerts/rules.hpp"

#include "app/alerts/grid_rules.hpp"
#include "app/alerts/rule_places.hpp"

#include <date/date.h>
#include <date/tz.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "app/alerts/feature_time.hpp"
#include "base/ascii.hpp"
#include "base/number_text.hpp"
#include "dezova/features/earth_distance.hpp"
#include "dezova/features/polygon.hpp"
#include "dezova/features/radar_time_zones.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

namespace {

using namespace std::chrono_literals;
using dezova::great_circle_km;
using dezova::kKmPerMile;

// Same length as the 15 minutes below, but applied when the list is pruned. Warning evaluation
// does not prune, so it relies on the age limit alone to ignore old entries.
constexpr auto kDetectionLifetime = 900s;
constexpr double kConditionAgeMin = 15.0;
// In kilometres, between the chosen detection and the corroborating one; the GPS radius below is
// in miles like the markers' own radii.
constexpr double kConditionRadiusKm = 20.0;
constexpr double kGpsRadiusMi = 20.0;

// The triggers whose value is compared with a rule's threshold. A threshold stored on a rule of
// another trigger is ignored, not failed.
bool threshold_applies(const RuleTrigger& t) {
  return std::holds_alternative<rule_trigger::Rotation>(t) ||
         std::holds_alternative<rule_trigger::ProbSevere>(t) ||
         std::holds_alternative<rule_trigger::GlmFed>(t) || std::holds_alternative<rule_trigger::GlmJump>(t);
}

// A detector that lost its position (NaN from a broken gate) must not match
// every area by accident or corroborate anything.
bool has_position(const TriggerDetection& d) {
  return std::isfinite(d.lon) && std::isfinite(d.lat);
}

// The threshold is inclusive: 40 passes a threshold of 40. A detection without a value fails once
// a threshold applies, but passes when the rule has none.
bool passes_threshold(const AlertRule& rule, const TriggerDetection& d) {
  if (!rule.threshold || !threshold_applies(rule.trigger)) return true;
  return d.value && *rule.threshold <= *d.value;
}

std::vector<TriggerDetection> candidates_of(const AlertRule& rule,
                                            const std::vector<TriggerDetection>& detections,
                                            const Settings& settings) {
  // The position test has to be here because a place of "anywhere" accepts a point without looking
  // at its coordinates. The place test comes last as it may search the settings and measure a
  // distance or a ring. Input order is kept, which the callers' tie rules depend on.
  std::vector<TriggerDetection> out;
  for (const auto& d : detections)
    if (has_position(d) && passes_threshold(rule, d) &&
        rule_area_contains_point(rule.place, d.lon, d.lat, settings))
      out.push_back(d);
  return out;
}

bool conditions_hold(const AlertRule& rule, const std::vector<AgedDetection>& aged,
                     const TriggerDetection& chosen) {
  // Needed for Or: any_of over an empty list is false, so a rule without conditions would not
  // fire.
  if (rule.conditions.empty()) return true;
  if (rule.combine == RuleCombine::Or)
    return std::ranges::any_of(rule.conditions, [&](const RuleCondition& c) {
      return has_corroborating_detection(aged, chosen, c);
    });
  // Each condition searches the whole list on its own, so different detections may satisfy
  // different conditions, and one detection may satisfy several.
  return std::ranges::all_of(
      rule.conditions, [&](const RuleCondition& c) { return has_corroborating_detection(aged, chosen, c); });
}

const Marker* find_marker(const Settings& s, std::string_view id) {
  for (const auto& m : s.markers)
    if (m.id == id) return &m;
  return nullptr;
}
const AlertPolygon* find_zone(const Settings& s, std::string_view name) {
  for (const auto& z : s.alert_polygons)
    if (z.name == name) return &z;
  return nullptr;
}

// Even-odd ray test on the ring as stored.
bool zone_contains(const std::vector<LonLat>& ring, double lon, double lat) {
  const std::size_t n = ring.size();
  if (n < 3) return false;
  bool inside = false;
  // j trails i and starts at the last vertex, so the closing edge is tested even if the ring does
  // not repeat its first point.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = ring[i][0], yi = ring[i][1], xj = ring[j][0], yj = ring[j][1];
    // Counts the edges crossed by a ray running east from the point. The first test also ensures
    // yi and yj differ, so the division cannot be by zero. For the square (0,0), (2,0), (2,2),
    // (0,2) and the point (1,1), the west edge gives 1 < 0 and is not counted, the east edge gives
    // 1 < 2 and is; one crossing means inside.
    if ((lat < yi) != (lat < yj) && lon < (lat - yi) * (xj - xi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

std::string ascii_lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = base::ascii_lower(c);
  return out;
}

// Seconds since `then`, 0 when `then` lies ahead of `now` (a clock set back).
std::chrono::milliseconds elapsed_since(base::SysTime then, base::SysTime now) {
  return now > then ? now - then : std::chrono::milliseconds{0};
}

}  // namespace

// --- bounded maps -----------------------------------------------------------------

std::optional<base::SysTime> RuleCooldowns::find(const std::string& key) const {
  if (auto it = times_.find(key); it != times_.end()) return it->second;
  return std::nullopt;
}

void RuleCooldowns::record(const std::string& key, base::SysTime at) {
  // A known key is updated before the limit is looked at, so refiring does not push another key
  // out of a full map.
  if (auto it = times_.find(key); it != times_.end()) {
    it->second = at;
    return;
  }
  // A limit of 0 means no limit. The search for the oldest time walks the whole map, but only when
  // a new key meets a full one. With a limit of 2 and keys fired at 10:00 and 10:05, a third key
  // replaces the 10:00 one.
  if (limit_ > 0 && times_.size() >= limit_) {
    auto oldest = std::ranges::min_element(times_, {}, [](const auto& kv) { return kv.second; });
    times_.erase(oldest);
  }
  times_.emplace(key, at);
}

// The set answers lookups and the queue remembers arrival order; both must hold the same
// identities. Seeing an identity again returns false without moving it back in the queue, so age
// counts from the first sighting.
bool SeenSet::insert(const std::string& identity) {
  if (!set_.insert(identity).second) return false;
  order_.push_back(identity);
  // The newest identity is appended before trimming and the front goes first, so with a limit of 1
  // or more the one just inserted survives. A limit of 0 switches trimming off.
  while (limit_ > 0 && order_.size() > limit_) {
    set_.erase(order_.front());
    order_.pop_front();
  }
  return true;
}

// --- places and labels ------------------------------------------------------------

bool rule_area_contains_point(const RulePlace& place, double lon, double lat, const Settings& settings) {
  if (const auto* m = std::get_if<rule_place::Marker>(&place)) {
    const Marker* marker = find_marker(settings, m->id);
    // A marker that is no longer in the settings contains nothing, so its rule stays silent
    // instead of widening to everywhere. The same goes for a missing zone below.
    return marker &&
           great_circle_km(marker->lon, marker->lat, lon, lat) <= marker->alert_radius_mi * kKmPerMile;
  }
  if (const auto* z = std::get_if<rule_place::Zone>(&place)) {
    const AlertPolygon* zone = find_zone(settings, z->name);
    return zone && zone_contains(zone->ring, lon, lat);
  }
  return true;
}

std::string area_label_for_rule(const RulePlace& place, const std::vector<Marker>& markers) {
  if (const auto* m = std::get_if<rule_place::Marker>(&place)) {
    for (const auto& marker : markers)
      if (marker.id == m->id) return marker.name;
    // A deleted marker still gets a label made from its id, which keeps texts and cooldown keys
    // usable.
    return "marker " + m->id;
  }
  if (const auto* z = std::get_if<rule_place::Zone>(&place)) return z->name;
  return "anywhere";
}

std::string_view trigger_label(const RuleTrigger& trigger) {
  // Indexed by the variant's position, so the labels must stay in the order of RuleTrigger's
  // alternatives, and a new alternative needs a label here.
  static constexpr std::string_view kLabels[] = {
      "Debris signature (TDS)", "Hail spike (TBSS)", "ZDR column", "Rotation", "ProbSevere",
      "Lightning density",      "Lightning jump",    "NWS warning"};
  return kLabels[trigger.index()];
}

std::string alert_rule_display_name(const AlertRule& rule) {
  if (!dezova::trim_whitespace(rule.name).empty()) return rule.name;
  return std::string(trigger_label(rule.trigger));
}

std::vector<AlertPlace> snapshot_saved_places(const Settings& settings,
                                              const std::optional<std::array<double, 2>>& gps) {
  std::vector<AlertPlace> places;
  places.reserve(settings.markers.size() + 1);
  for (const auto& m : settings.markers) places.push_back({m.id, m.name, m.lon, m.lat, m.alert_radius_mi});
  // The GPS place needs both the setting and a fix, and it comes after the markers.
  if (settings.alert_follow_gps && gps)
    places.push_back({"gps", "my location", (*gps)[0], (*gps)[1], kGpsRadiusMi});
  return places;
}

// --- recent detections --------------------------------------------------------------

void prune_stale_rule_events(RuleState& state, const RuleTrigger& trigger,
                             const std::vector<TriggerDetection>& detections, base::SysTime now) {
  // Entries seen in the future are tested first, since a clock set back would otherwise give them
  // a negative age. An entry of exactly 900 s is dropped, one of 899 s stays.
  std::erase_if(state.recent_detections,
                [&](const RuleDetection& d) { return d.seen <= now && now - d.seen >= kDetectionLifetime; });
  for (const auto& d : detections)
    if (has_position(d)) state.recent_detections.push_back({d, trigger, now});
}

std::vector<AgedDetection> clone_rule_detections(const std::vector<RuleDetection>& recent,
                                                 base::SysTime now) {
  std::vector<AgedDetection> aged;
  aged.reserve(recent.size());
  for (const auto& r : recent) {
    // Fractional minutes: an entry seen 450 s ago has age 7.5. One from the future gets age 0 and
    // so counts as fresh.
    const auto age = std::chrono::duration<double>(elapsed_since(r.seen, now)).count() / 60.0;
    aged.push_back({r.detection, r.trigger, age});
  }
  return aged;
}

bool has_corroborating_detection(const std::vector<AgedDetection>& aged, const TriggerDetection& chosen,
                                 const RuleCondition& condition) {
  for (const auto& a : aged) {
    // An age of exactly 15 minutes still passes here, although pruning would have removed such an
    // entry.
    if (a.trigger != condition.trigger || a.age_min > kConditionAgeMin) continue;
    if (great_circle_km(chosen.lon, chosen.lat, a.detection.lon, a.detection.lat) > kConditionRadiusKm)
      continue;
    // Here a threshold counts for every trigger, unlike a rule's own threshold, so a detection
    // that carries no value cannot meet a condition that has one.
    if (condition.threshold && !(a.detection.value && *condition.threshold <= *a.detection.value)) continue;
    return true;
  }
  return false;
}

// --- evaluation -------------------------------------------------------------------

void evaluate_radar_rules(RuleContext& ctx, const std::optional<std::array<double, 2>>& site,
                          const RadarDetections& detections) {
  const auto& rules = ctx.settings.alert_rules;
  // With no enabled rule at all, nothing is recorded either. One enabled rule of any trigger is
  // enough to go on, since its conditions may need these radar detections later.
  if (std::ranges::none_of(rules, &AlertRule::enabled)) return;
  // Both arrays follow the order of RuleTrigger's first four alternatives, because the trigger's
  // index selects from them and the limit of 4 below leaves out the others.
  const std::vector<TriggerDetection>* by_kind[] = {&detections.tds, &detections.tbss,
                                                    &detections.zdr_columns, &detections.rotation};
  const RuleTrigger kinds[] = {rule_trigger::Tds{}, rule_trigger::Tbss{}, rule_trigger::ZdrColumn{},
                               rule_trigger::Rotation{}};
  const auto now = ctx.clock.now();
  // All four kinds are recorded before any rule is tested, so a rotation rule can be corroborated
  // by a debris signature of the same volume whatever the order of the rules.
  for (std::size_t k = 0; k < 4; ++k) prune_stale_rule_events(ctx.state, kinds[k], *by_kind[k], now);
  const auto aged = clone_rule_detections(ctx.state.recent_detections, ctx.clock.now());
  // The loop runs over a copy, so a notification or sound callback that alters the rule list
  // cannot invalidate the iteration.
  const std::vector<AlertRule> copies = rules;
  for (const auto& rule : copies) {
    if (!rule.enabled || rule.trigger.index() >= 4) continue;
    const auto candidates = candidates_of(rule, *by_kind[rule.trigger.index()], ctx.settings);
    if (candidates.empty()) continue;
    // Without a radar position the first candidate stands for the match. With one, only a strictly
    // smaller distance replaces it, so the earlier of two equally near candidates is kept.
    const TriggerDetection* chosen = &candidates.front();
    if (site) {
      double best = great_circle_km((*site)[0], (*site)[1], chosen->lon, chosen->lat);
      for (const auto& c : candidates) {
        const double d = great_circle_km((*site)[0], (*site)[1], c.lon, c.lat);
        if (d < best) best = d, chosen = &c;
      }
    }
    if (!conditions_hold(rule, aged, *chosen)) continue;
    // Only rotation puts a number in its text; the other three radar kinds are announced by label
    // and place.
    const bool has_value = std::holds_alternative<rule_trigger::Rotation>(rule.trigger) && chosen->value;
    fire_alert_rule(ctx, rule, has_value, has_value ? *chosen->value : 0.0, std::nullopt);
  }
}

void evaluate_detection_rules(RuleContext& ctx, const RuleTrigger& trigger,
                              const std::vector<TriggerDetection>& detections) {
  const std::vector<AlertRule> copies = ctx.settings.alert_rules;
  for (const auto& rule : copies) {
    if (!rule.enabled || rule.trigger != trigger) continue;
    const auto candidates = candidates_of(rule, detections, ctx.settings);
    if (candidates.empty()) continue;
    // Greatest value; a later equal one wins (values by their total order).
    const TriggerDetection* chosen = &candidates.front();
    for (const auto& c : candidates) {
      const double v = c.value.value_or(0.0), best = chosen->value.value_or(0.0);
      // A missing value ranks as 0. The total order gives each pair of doubles a definite rank.
      // For values 30, 45, 45 the third candidate is chosen.
      if (std::strong_order(v, best) >= 0) chosen = &c;
    }
    const TriggerDetection picked = *chosen;
    // Only the picked detection is recorded, not the whole list, and this happens before the
    // conditions are tested. It stays recorded if they fail, so it can corroborate another rule
    // later.
    prune_stale_rule_events(ctx.state, trigger, {picked}, ctx.clock.now());
    const auto aged = clone_rule_detections(ctx.state.recent_detections, ctx.clock.now());
    if (!conditions_hold(rule, aged, picked)) continue;
    fire_alert_rule(ctx, rule, picked.value.has_value(), picked.value.value_or(0.0), std::nullopt);
  }
}

void evaluate_warning_rules(RuleContext& ctx, const dezova::GeoFeature& warning) {
  const std::string event = warning.alert ? warning.alert->event : std::string();
  const std::vector<AlertRule> copies = ctx.settings.alert_rules;
  for (const auto& rule : copies) {
    const auto* trig = std::get_if<rule_trigger::Warning>(&rule.trigger);
    if (!rule.enabled || !trig) continue;
    const auto filter = dezova::trim_whitespace(trig->event_contains);
    // A substring test that ignores ASCII case: the filter "tornado" matches "Tornado Warning". A
    // blank filter accepts every event, while a feature without alert details has an empty event
    // and fails any other filter.
    if (!filter.empty() && ascii_lowercase(event).find(ascii_lowercase(filter)) == std::string::npos)
      continue;
    if (const auto* z = std::get_if<rule_place::Zone>(&rule.place)) {
      const AlertPolygon* zone = find_zone(ctx.settings, z->name);
      // A zone rule needs an outline to compare, so a warning without one cannot match it. An
      // "anywhere" rule takes neither branch and needs no geometry.
      if (!zone || warning.rings.empty()) continue;
      dezova::Ring zone_ring;
      for (const auto& p : zone->ring) zone_ring.emplace_back(p[0], p[1]);
      if (!dezova::polygons_intersect(warning.rings.front(), zone_ring)) continue;
    } else if (const auto* m = std::get_if<rule_place::Marker>(&rule.place)) {
      const Marker* marker = find_marker(ctx.settings, m->id);
      if (!marker) continue;
      const double d = dezova::distance_to_polygon(warning.rings, marker->lon, marker->lat);
      // The radius is converted to kilometres: 10 miles is about 16.1 km. In this negated form a
      // NaN distance skips the rule too.
      if (!(d <= marker->alert_radius_mi * kKmPerMile)) continue;
    }
    TriggerDetection point;
    if (!warning.rings.empty() && !warning.rings.front().empty()) {
      // The mean of the first ring's vertices stands for the warning when conditions measure their
      // 20 km. Vertices (-98,35), (-96,35), (-97,37) give about (-97,35.67).
      for (const auto& [lon, lat] : warning.rings.front()) point.lon += lon, point.lat += lat;
      point.lon /= static_cast<double>(warning.rings.front().size());
      point.lat /= static_cast<double>(warning.rings.front().size());
    }
    const auto aged = clone_rule_detections(ctx.state.recent_detections, ctx.clock.now());
    if (!conditions_hold(rule, aged, point)) continue;
    fire_alert_rule(ctx, rule, false, 0.0, event, warning.alert ? &*warning.alert : nullptr);
  }
}

bool rule_place_exists(const RulePlace& place, const Settings& settings) {
  if (const auto* m = std::get_if<rule_place::Marker>(&place)) return find_marker(settings, m->id) != nullptr;
  if (const auto* z = std::get_if<rule_place::Zone>(&place)) return find_zone(settings, z->name) != nullptr;
  return true;
}

void evaluate_alert_rules_frame(RuleContext& ctx, const RuleTrigger& trigger, const CellGrid& grid) {
  std::vector<AlertRule> copies;
  for (const auto& r : ctx.settings.alert_rules)
    if (r.enabled && r.trigger == trigger) copies.push_back(r);
  // Dividing instead of multiplying nx by ny keeps the size check free of overflow: 10 values with
  // nx 4 give 2 full rows, so ny 3 is refused. Once it passes, the product below is within the
  // number of values.
  if (copies.empty() || grid.nx == 0 || grid.ny == 0 || grid.values.size() / grid.nx < grid.ny) return;
  const std::size_t cells = grid.nx * grid.ny;
  const double dx = (grid.east - grid.west) / static_cast<double>(grid.nx);
  const double dy = (grid.north - grid.south) / static_cast<double>(grid.ny);
  for (const auto& rule : copies) {
    const bool thresholded = rule.threshold && threshold_applies(rule.trigger);
    std::optional<TriggerDetection> hit;
    float best = 0;
    for (std::size_t i = 0; i < cells; ++i) {
      const float v = grid.values[i];
      if (!std::isfinite(v) || !(v > 0.0f)) continue;
      if (thresholded && static_cast<double>(v) < *rule.threshold) continue;
      // Only a value at least the best can replace it: the place test, the
      // costly one, is left out for the rest.
      if (hit && v < best) continue;
      // Cells are stored row by row from the north-west corner, and the half steps give the cell's
      // centre. With nx 5, index 7 is column 2, row 1: 2.5 dx east of the west edge and 1.5 dy
      // south of the north edge.
      const double lon = grid.west + (static_cast<double>(i % grid.nx) + 0.5) * dx;
      const double lat = grid.north - (static_cast<double>(i / grid.nx) + 0.5) * dy;
      if (!rule_area_contains_point(rule.place, lon, lat, ctx.settings)) continue;
      // An equal value later in the grid replaces the hit, the same tie rule as in
      // evaluate_detection_rules.
      hit = TriggerDetection{static_cast<double>(v), lon, lat};
      best = v;
    }
    if (!hit) continue;
    prune_stale_rule_events(ctx.state, trigger, {*hit}, ctx.clock.now());
    const auto aged = clone_rule_detections(ctx.state.recent_detections, ctx.clock.now());
    if (!conditions_hold(rule, aged, *hit)) continue;
    fire_alert_rule(ctx, rule, true, *hit->value, std::nullopt);
  }
}

std::vector<TriggerDetection> grid_detections(const CellGrid& grid) {
  std::vector<TriggerDetection> out;
  if (grid.nx == 0 || grid.ny == 0 || grid.values.size() < grid.nx * grid.ny) return out;
  const double dlon = (grid.east - grid.west) / static_cast<double>(grid.nx);
  const double dlat = (grid.north - grid.south) / static_cast<double>(grid.ny);
  for (std::size_t r = 0; r < grid.ny; ++r)
    for (std::size_t c = 0; c < grid.nx; ++c) {
      const float v = grid.values[r * grid.nx + c];
      if (!std::isfinite(v) || v <= 0) continue;
      out.push_back({static_cast<double>(v), grid.west + (static_cast<double>(c) + 0.5) * dlon,
                     grid.north - (static_cast<double>(r) + 0.5) * dlat});
    }
  return out;
}

// --- firing ------------------------------------------------------------------------

void upsert_recent_alert(RuleState& state, const std::string& key, const std::string& text,
                         base::SysTime now) {
  // One entry per key: a repeat rewrites text and time in place and keeps its position, so the
  // list is not ordered by time.
  for (auto& a : state.recent_alerts)
    if (a.key == key) {
      a.text = text;
      a.at = now;
      return;
    }
  state.recent_alerts.push_back({key, text, now});
}

namespace {

// "4:35 PM CDT" in the home radar's zone, "21:35Z" when times are shown in
// UTC or the zone is unknown: warnings end within hours, so no date.
std::string notice_clock(std::chrono::sys_seconds t, const Settings& settings) {
  const date::time_zone* zone = nullptr;
  if (settings.time_display != TimeDisplay::Utc) {
    if (const auto name = dezova::radar_site_code_lookup(settings.default_site)) {
      try {
        zone = date::locate_zone(*name);
      } catch (const std::exception&) {
        zone = nullptr;  // a zone name the installed database lacks
      }
    }
  }
  if (!zone) return date::format("%H:%MZ", t);
  // The abbreviation is looked up for t itself, so a time beyond a daylight-saving change gets the
  // letters valid then.
  return format_zone_clock(t, *zone) + " " + zone->get_info(t).abbrev;
}

}  // namespace

std::string warning_notice_body(const std::string& event, const RulePlace& place, const std::string& label,
                                const dezova::AlertInfo& alert, const Settings& settings) {
  const bool anywhere = std::holds_alternative<rule_place::Anywhere>(place);
  // The place is named only if the rule has one. The warning's area then follows a colon, since
  // "for" would read badly after "at Home".
  std::string body = anywhere ? event : event + " at " + label;
  const auto area = dezova::trim_whitespace(alert.area);
  if (!area.empty()) body += fmt::format("{}{}", anywhere ? " for " : ": ", area);
  if (alert.expires) body += " until " + notice_clock(std::chrono::floor<std::chrono::seconds>(*alert.expires), settings);
  return body;
}

void fire_alert_rule(RuleContext& ctx, const AlertRule& rule, bool has_value, double value,
                     const std::optional<std::string>& event, const dezova::AlertInfo* alert) {
  const auto now = ctx.clock.now();
  const std::string label = area_label_for_rule(rule.place, ctx.settings.markers);
  // The key joins rule and place label, so giving a marker another name starts a new cooldown.
  const std::string key = rule.id + ":" + label;
  if (const auto last = ctx.state.cooldowns.find(key)) {
    // Whole seconds are compared: with a 10 minute cooldown, 599.9 s counts as 599 and is still
    // held back, 600 s fires. After a clock set back the elapsed time is 0, so a cooldown above 0
    // still holds.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(elapsed_since(*last, now));
    if (elapsed < std::chrono::minutes(rule.cooldown_min)) return;
  }
  // Recorded before anything is delivered, so the cooldown also runs when no notify channel is set
  // or the sound is muted.
  ctx.state.cooldowns.record(key, now);

  const std::string title = "◉ " + alert_rule_display_name(rule);
  std::string body;
  if (event && alert)
    body = warning_notice_body(*event, rule.place, label, *alert, ctx.settings);
  else if (event)
    body = *event + " at " + label;
  else if (has_value)
    body = std::string(trigger_label(rule.trigger)) + " — " + base::fixed_number(value, 0) + " at " + label;
  else
    body = std::string(trigger_label(rule.trigger)) + " at " + label;

  // There is a single slot, so a later firing overwrites a caption that is still pending.
  if (rule.snapshot) ctx.state.pending_snapshot_caption = title + " — " + label;
  if (ctx.notify) ctx.notify(title, body, rule.urgent);
  const auto& s = ctx.settings;
  // Quiet hours and the mute setting silence only the sound; the notification above and the entry
  // below happen regardless.
  if (rule.sound && s.alert_sound && !s.mute_alerts && ctx.play_sound &&
      !in_quiet_hours(s, ctx.local_hour ? ctx.local_hour(now) : system_local_hour(now)))
    ctx.play_sound(*rule.sound, s.alert_volume);
  upsert_recent_alert(ctx.state, title, body, now);
}

}  // namespace gustline
