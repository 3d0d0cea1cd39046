// The alert rule engine and its firing step on a virtual clock: areas,
// thresholds, corroborating conditions, cooldowns, quiet hours and the texts
// that reach the dispatcher; and the rules of the lightning grids.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/alerts/grid_rules.hpp"
#include "app/alerts/rules.hpp"
#include "base/rfc3339.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
namespace rt = rule_trigger;
namespace rp = rule_place;

// One push as the notification callback received it. The tests compare title and body letter for
// letter, so signs, dashes and spacing count as part of the result.
struct RulesSent {
  std::string title, body;
  bool urgent;
};

// One engine with its state, settings and sinks, on a virtual clock whose
// local hour is its UTC hour.
struct Engine {
  Settings settings;
  RuleState state;
  // 24 * 20000 + 12 hours leaves 12 modulo 24, so each Engine starts at noon. The sound test
  // depends on this when it sets its quiet window from 11 to 13.
  base::VirtualClock clock{base::SysTime{} + std::chrono::hours(24 * 20000 + 12)};
  std::vector<RulesSent> sent;
  std::vector<std::string> sounds;
  std::optional<std::array<double, 2>> gps;

  // Builds a fresh context for one evaluation. The callbacks capture this, so an Engine must stay
  // in place while a context of its is in use. State and clock belong to the Engine and outlive
  // the context, which is how the cooldowns and detections left by one call reach the next.
  RuleContext ctx() {
    return RuleContext{settings,
                       state,
                       clock,
                       [](base::SysTime t) {
                         // Whole hours since the epoch modulo 24. A time before the epoch would
                         // give a negative hour, so the virtual clock has to stay after it.
                         return static_cast<int>(
                             (std::chrono::floor<std::chrono::hours>(t).time_since_epoch().count()) % 24);
                       },
                       [this](const std::string& t, const std::string& b, bool u) {
                         sent.push_back({t, b, u});
                       },
                       [this](const AlertSound& s, float) {
                         // Keeps the sound's kName and drops the volume: tests see which sound was
                         // asked for, not how loud.
                         sounds.emplace_back(std::visit([](auto& v) { return std::string(v.kName); }, s));
                       },
                       gps};
  }
  // Without a site there is no point to measure nearness from, so tests that care which detection
  // is chosen pass one.
  void radar(const RadarDetections& d, std::optional<std::array<double, 2>> site = std::nullopt) {
    auto c = ctx();
    evaluate_radar_rules(c, site, d);
  }
  void detections(const RuleTrigger& t, const std::vector<TriggerDetection>& d) {
    auto c = ctx();
    evaluate_detection_rules(c, t, d);
  }
  void warning(const dezova::GeoFeature& f) {
    auto c = ctx();
    evaluate_warning_rules(c, f);
  }
  void grid(const RuleTrigger& t, const CellGrid& g) {
    auto c = ctx();
    evaluate_alert_rules_frame(c, t, g);
  }
};

// The cooldown of 0 lets a test fire the same rule again and again, so a missing push can be put
// down to the condition under test. Tests about cooldowns set their own minutes.
AlertRule rules_rule(std::string id, RuleTrigger trigger, std::optional<double> threshold = std::nullopt,
                     RulePlace place = rp::Anywhere{}) {
  AlertRule r;
  r.id = std::move(id);
  r.trigger = std::move(trigger);
  r.threshold = threshold;
  r.place = std::move(place);
  r.enabled = true;
  r.cooldown_min = 0;
  return r;
}

// The radius is in miles while lon_east takes kilometres; a test that combines them converts with
// 1.609344.
Marker rules_marker(std::string id, std::string name, double lon, double lat, double radius_mi) {
  Marker m;
  m.id = std::move(id);
  m.name = std::move(name);
  m.lon = lon;
  m.lat = lat;
  m.alert_radius_mi = radius_mi;
  return m;
}

// A point `km` east of (lon, lat) along the parallel, by the engine's own sphere.
double lon_east(double lon, double lat, double km) {
  // Half of 12742.0176 is the sphere's radius, 6371.0088 km. At 35 N, 10 km gives 10 / 6371.0088 /
  // 0.81915 = 0.001916 rad, about 0.1098 degrees. The radius has to agree with the engine's, since
  // the marker edge cases leave a margin of only a millionth of a degree.
  return lon + km / (12742.0176 / 2) / std::cos(lat * std::numbers::pi / 180) * 180 / std::numbers::pi;
}

// A threshold on a kind that carries no value is ignored, so debris with a threshold of 99 still
// fires. For rotation, a set threshold demands a value that reaches it, and equality is enough.
TEST(AlertRules, ThresholdsApplyOnlyToValueTriggers) {
  struct Case {
    const char* what;
    RuleTrigger trigger;
    std::optional<double> threshold;
    std::optional<double> value;
    bool fires;
  };
  // NaN compares false with every number, so a test written as "value below threshold, reject"
  // would let it through. The NaN cases pin down that it is refused like a missing value.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"debris ignores its threshold", rt::Tds{}, 99.0, std::nullopt, true},
      {"hail spike ignores its threshold", rt::Tbss{}, 5.0, std::nullopt, true},
      {"rotation below", rt::Rotation{}, 50.0, 49.9, false},
      {"rotation at", rt::Rotation{}, 50.0, 50.0, true},
      {"rotation without value", rt::Rotation{}, 50.0, std::nullopt, false},
      {"rotation NaN", rt::Rotation{}, 50.0, nan, false},
      {"rotation no threshold", rt::Rotation{}, std::nullopt, 1.0, true},
  };
  for (const auto& c : cases) {
    Engine e;
    e.settings.alert_rules = {rules_rule("r", c.trigger, c.threshold)};
    RadarDetections d;
    // The list that receives the detection is chosen by the alternative's position in RuleTrigger:
    // 0 is debris, 1 is the hail spike, and whatever else is in the table lands in rotation. A
    // case with a further trigger needs a branch of its own.
    const TriggerDetection det{c.value, -97.5, 35.2};
    (c.trigger.index() == 0 ? d.tds : c.trigger.index() == 1 ? d.tbss : d.rotation).push_back(det);
    e.radar(d);
    EXPECT_EQ(e.sent.size(), c.fires ? 1u : 0u) << c.what;
  }
  // The same rule for the feed triggers: a NaN value never passes.
  for (const RuleTrigger& t :
       {RuleTrigger{rt::ProbSevere{}}, RuleTrigger{rt::GlmFed{}}, RuleTrigger{rt::GlmJump{}}}) {
    Engine e;
    e.settings.alert_rules = {rules_rule("r", t, 40.0)};
    // Neither entry passes 40: one is NaN, the other 39. Mixing them also shows that a NaN beside
    // a real number does not become the winner.
    e.detections(t, {{nan, 0, 0}, {39.0, 0, 0}});
    EXPECT_TRUE(e.sent.empty()) << variant_name(t);
    // The same engine is used again, so this also shows that the refused batch left nothing behind
    // that blocks the next one.
    e.detections(t, {{40.0, 0, 0}});
    EXPECT_EQ(e.sent.size(), 1u) << variant_name(t);
  }
}

TEST(AlertRules, PlacesMarkersAndZones) {
  Settings s;
  const double lat = 35.0, lon = -97.0;
  s.markers = {rules_marker("m1", "Home", lon, lat, 10.0)};
  s.alert_polygons = {{"box", {{-98, 34}, {-96, 34}, {-96, 36}, {-98, 36}}},
                      {"line", {{-98, 34}, {-96, 36}}}};
  // The radius of 10 miles is 16.09344 km. A step of 1e-6 degree of longitude is about 9 cm at
  // this latitude, which outweighs the roughly 2 mm by which the great circle is shorter than the
  // arc along the parallel. A much smaller step outside could therefore still count as inside.
  const double edge = lon_east(lon, lat, 10.0 * 1.609344);
  struct Case {
    RulePlace place;
    double lon, lat;
    bool inside;
  };
  // A place that refers to a missing marker or zone contains no point at all; it does not widen to
  // anywhere. Otherwise deleting a marker would make its rules fire for the whole country.
  const Case cases[] = {
      {rp::Anywhere{}, 170, -80, true},
      {rp::Marker{"m1"}, lon, lat, true},
      {rp::Marker{"m1"}, edge - 1e-9, lat, true},
      {rp::Marker{"m1"}, edge + 1e-6, lat, false},
      {rp::Marker{"gone"}, lon, lat, false},
      {rp::Zone{"box"}, -97, 35, true},
      {rp::Zone{"box"}, -95.9, 35, false},
      {rp::Zone{"line"}, -97, 35, false},  // two points contain nothing
      {rp::Zone{"deleted"}, -97, 35, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rule_area_contains_point(c.place, c.lon, c.lat, s), c.inside)
        << c.place.index() << " " << c.lon << "," << c.lat;

  EXPECT_EQ(area_label_for_rule(rp::Anywhere{}, s.markers), "anywhere");
  EXPECT_EQ(area_label_for_rule(rp::Marker{"m1"}, s.markers), "Home");
  // A missing marker still gets a label, built from its id, and a zone's label is its name as
  // stored in the rule, with no lookup. The label is also part of the cooldown key, so changing
  // its form changes the keys.
  EXPECT_EQ(area_label_for_rule(rp::Marker{"x9"}, s.markers), "marker x9");
  EXPECT_EQ(area_label_for_rule(rp::Zone{"as written"}, s.markers), "as written");
}

TEST(AlertRules, ChosenDetectionAndItsValue) {
  // Radar path: nearest to the site, ties to the earlier one; the body prints
  // the value with ties to even.
  Engine e;
  e.settings.alert_rules = {rules_rule("rot", rt::Rotation{})};
  const std::array<double, 2> site{-97.0, 35.0};
  RadarDetections d;
  // The distances are 30, 10 and 10 km, the last to the west. The strongest value, 80, is one of
  // the two nearest but comes later, so a body showing 62 (from 61.5) proves that neither strength
  // nor the later entry decides.
  d.rotation = {{70.0, lon_east(-97, 35, 30), 35.0},
                {61.5, lon_east(-97, 35, 10), 35.0},
                {80.0, lon_east(-97, 35, -10), 35.0}};
  e.radar(d, site);
  ASSERT_EQ(e.sent.size(), 1u);
  EXPECT_EQ(e.sent[0].title, "◉ Rotation");
  EXPECT_EQ(e.sent[0].body, "Rotation — 62 at anywhere");
  e.clock.advance(1s);
  // 62.5 prints as 62, where rounding halves up would print 63. Together with 61.5 above, which
  // also prints 62, this fixes the rounding in both directions.
  d.rotation = {{62.5, 0, 0}};
  e.radar(d);
  EXPECT_EQ(e.sent.back().body, "Rotation — 62 at anywhere");

  // Feed path: greatest value, later equal wins; the winner is what is recorded.
  Engine f;
  f.settings.alert_rules = {rules_rule("ps", rt::ProbSevere{})};
  f.detections(rt::ProbSevere{}, {{85.0, 1, 1}, {20.0, 2, 2}, {85.0, 3, 3}});
  // Three detections went in and one is kept: on this path the losers are not stored. Longitude 3
  // identifies the second of the two 85s.
  ASSERT_EQ(f.state.recent_detections.size(), 1u);
  EXPECT_EQ(f.state.recent_detections[0].detection.lon, 3);
  EXPECT_EQ(f.sent.at(0).body, "ProbSevere — 85 at anywhere");
}

// The rule fires on a couplet at a fixed point, and the conditions look for other detections
// within 20 km of it. The cases vary the conditions, how they combine and the distance of the one
// hail spike.
TEST(AlertRules, CorroboratingConditions) {
  const double lat = 35.0, lon = -97.0;
  struct Case {
    const char* what;
    std::vector<RuleCondition> conditions;
    RuleCombine combine;
    double spike_km;  // where the hail spike lies, east of the couplet
    bool fires;
  };
  // The couplet itself is recorded before the conditions are judged, so a condition on rotation is
  // met by the very detection that set off the rule. No debris is supplied, which makes a Tds
  // condition the failing half of the And case and the unmet half of the Or case.
  const Case cases[] = {
      {"spike within 20 km", {{rt::Tbss{}, std::nullopt}}, RuleCombine::And, 19.9, true},
      {"spike beyond 20 km", {{rt::Tbss{}, std::nullopt}}, RuleCombine::And, 20.1, false},
      {"And, empty list", {}, RuleCombine::And, 50, true},
      {"Or, empty list", {}, RuleCombine::Or, 50, true},
      {"own trigger holds at distance 0", {{rt::Rotation{}, std::nullopt}}, RuleCombine::And, 50, true},
      {"And needs all", {{rt::Tbss{}, std::nullopt}, {rt::Tds{}, std::nullopt}}, RuleCombine::And, 5, false},
      {"Or needs one", {{rt::Tds{}, std::nullopt}, {rt::Tbss{}, std::nullopt}}, RuleCombine::Or, 5, true},
      {"threshold on a valueless kind finds nothing", {{rt::Tbss{}, 1.0}}, RuleCombine::And, 5, false},
      {"warnings are never recorded", {{rt::Warning{""}, std::nullopt}}, RuleCombine::Or, 5, false},
  };
  for (const auto& c : cases) {
    Engine e;
    auto r = rules_rule("rot", rt::Rotation{});
    r.conditions = c.conditions;
    r.combine = c.combine;
    e.settings.alert_rules = {r};
    RadarDetections d;
    d.rotation = {{40.0, lon, lat}};
    // The spike has no value, so a condition that sets a threshold cannot be met by it, even at 5
    // km. This differs from a rule triggered by the spike, which ignores its threshold.
    d.tbss = {{std::nullopt, lon_east(lon, lat, c.spike_km), lat}};
    e.radar(d);
    EXPECT_EQ(e.sent.size(), c.fires ? 1u : 0u) << c.what;
  }
}

TEST(AlertRules, RecentDetectionsAgeOut) {
  // A spike recorded 899 s ago still corroborates, one 900 s ago is pruned.
  for (const auto& [seconds, fires] : {std::pair{899, true}, std::pair{900, false}}) {
    Engine e;
    auto r = rules_rule("ps", rt::ProbSevere{});
    r.conditions = {{rt::Tbss{}, std::nullopt}};
    e.settings.alert_rules = {r, rules_rule("other", rt::Tds{})};
    RadarDetections d;
    d.tbss = {{std::nullopt, -97, 35}};
    e.radar(d);
    // The spike is recorded although no rule here is triggered by one; only a condition names it.
    // Conditions depend on this.
    ASSERT_EQ(e.state.recent_detections.size(), 1u);
    e.clock.advance(std::chrono::seconds(seconds));
    // Placed exactly on the spike, so distance cannot fail and age alone decides. At 899 s the
    // list holds spike and storm, two entries; at 900 s only the storm is left and the condition
    // has nothing to match.
    e.detections(rt::ProbSevere{}, {{50.0, -97, 35}});
    EXPECT_EQ(e.state.recent_detections.size(), fires ? 2u : 1u) << seconds;
    EXPECT_EQ(e.sent.size(), fires ? 1u : 0u) << seconds;
  }
  // A time ahead of the clock stays and counts as age 0.
  RuleState s;
  const auto now = base::SysTime{} + 100h;
  s.recent_detections = {{{std::nullopt, 0, 0}, rt::Tds{}, now + 1h}};
  prune_stale_rule_events(s, rt::Tds{}, {}, now);
  ASSERT_EQ(s.recent_detections.size(), 1u);
  // The event is stamped an hour ahead, which would give an age of -60 minutes without the floor
  // at 0.
  EXPECT_EQ(clone_rule_detections(s.recent_detections, now).at(0).age_min, 0.0);
}

TEST(AlertRules, CooldownsOnTheWallClock) {
  Engine e;
  auto r = rules_rule("tds", rt::Tds{}, std::nullopt, rp::Marker{"m1"});
  r.cooldown_min = 10;
  auto twin = r;  // same id and place: one cooldown
  twin.name = "twin";
  // Both markers share position and radius, so the detection lies inside either one. Only the
  // label differs, which makes the key the sole reason for a different outcome further down.
  e.settings.markers = {rules_marker("m1", "Home", -97, 35, 50), rules_marker("m2", "Cabin", -97, 35, 50)};
  e.settings.alert_rules = {r};
  RadarDetections d;
  d.tds = {{std::nullopt, -97, 35}};
  e.radar(d);
  ASSERT_EQ(e.sent.size(), 1u);
  // 10 minutes are 600 s, so this stops one second short of the end.
  e.clock.advance(599s);
  e.radar(d);
  EXPECT_EQ(e.sent.size(), 1u) << "599 s after";
  e.settings.alert_rules = {twin};
  e.radar(d);
  EXPECT_EQ(e.sent.size(), 1u) << "the twin shares the key";
  // The label changes from Home to Cabin, and with it the key. The first key keeps its own time,
  // untouched by this push.
  e.settings.alert_rules[0].place = rp::Marker{"m2"};
  e.radar(d);
  EXPECT_EQ(e.sent.size(), 2u) << "another marker is another key";
  e.settings.alert_rules = {r};
  // Exactly 600 s after the first push: the end of the cooldown already lets the rule fire, and
  // the stored time moves on to now.
  e.clock.advance(1s);
  e.radar(d);
  EXPECT_EQ(e.sent.size(), 3u) << "600 s after";

  // The clock set back: the stored time lies ahead and counts as 0 elapsed.
  e.clock.advance(-3600s);
  e.radar(d);
  // The last push lies 3600 s ahead of the clock. With elapsed time held at 0, the rule stays
  // quiet until the clock has caught up and a further 600 s have gone by.
  EXPECT_EQ(e.sent.size(), 3u);
  e.settings.alert_rules[0].cooldown_min = 0;
  e.radar(d);
  EXPECT_EQ(e.sent.size(), 4u) << "a cooldown of 0 never holds";
}

// First a rule whose name is only blanks, which falls back to the trigger's label in title and
// caption; then a named rule on a deleted marker, fired by hand.
TEST(AlertRules, FiringTextsCaptionAndRecentAlerts) {
  Engine e;
  auto r = rules_rule("z", rt::ZdrColumn{}, std::nullopt, rp::Marker{"deleted"});
  r.name = "   ";
  // Only a rule with snapshot set is expected to leave a caption. There is one pending caption, so
  // the next such firing replaces it.
  r.snapshot = true;
  r.place = rp::Anywhere{};
  e.settings.alert_rules = {r};
  RadarDetections d;
  d.zdr_columns = {{std::nullopt, 1, 1}};
  e.radar(d);
  ASSERT_EQ(e.sent.size(), 1u);
  EXPECT_EQ(e.sent[0].title, "◉ ZDR column");
  EXPECT_EQ(e.sent[0].body, "ZDR column at anywhere");
  EXPECT_EQ(e.state.pending_snapshot_caption, "◉ ZDR column — anywhere");

  // A deleted marker's label reaches key, body and caption; the rule can't
  // match a point (its place is gone), so fire it directly.
  auto gone = rules_rule("g", rt::Warning{"tornado"}, std::nullopt, rp::Marker{"old"});
  gone.name = "Twister";
  gone.snapshot = true;
  // One context serves both direct firings, with the clock moved between them. The second entry
  // must carry the later time, so the time has to be read at each firing and not when the context
  // is built.
  auto c = e.ctx();
  fire_alert_rule(c, gone, false, 0, std::string("Tornado Warning"));
  EXPECT_EQ(e.sent.back().body, "Tornado Warning at marker old");
  EXPECT_EQ(e.state.pending_snapshot_caption, "◉ Twister — marker old");
  // The key is the rule's id, a colon and the place's label, here "g" and "marker old".
  EXPECT_TRUE(e.state.cooldowns.find("g:marker old"));

  // Same title twice: one entry with the later body.
  e.clock.advance(5s);
  fire_alert_rule(c, gone, false, 0, std::string("Tornado Emergency"));
  // The list holds the ZDR column alert and one Twister entry. The second Twister firing replaced
  // text and time in place, since the title is the key.
  ASSERT_EQ(e.state.recent_alerts.size(), 2u);
  EXPECT_EQ(e.state.recent_alerts[1].key, "◉ Twister");
  EXPECT_EQ(e.state.recent_alerts[1].text, "Tornado Emergency at marker old");
  EXPECT_EQ(e.state.recent_alerts[1].at, e.clock.now());
}

TEST(AlertRules, QuietHoursTable) {
  struct Case {
    bool on;
    std::uint32_t start, end;
    int hour;
    bool quiet;
  };
  // The start hour is inside and the end hour outside. From 22 to 6 wraps past midnight, so 23 and
  // 5 are quiet while 6 and 21 are not. Equal hours mean no quiet time rather than a whole day,
  // and an impossible start of 30 does not silence noon.
  const Case cases[] = {
      {true, 22, 6, 23, true},  {true, 22, 6, 6, false}, {true, 22, 6, 5, true},
      {true, 22, 6, 21, false}, {true, 9, 9, 9, false},  {true, 30, 6, 12, false},
      {true, 1, 5, 1, true},    {true, 1, 5, 5, false},  {false, 22, 6, 23, false},
  };
  for (const auto& c : cases) {
    Settings s;
    s.quiet_hours = c.on;
    s.quiet_start_hour = c.start;
    s.quiet_end_hour = c.end;
    EXPECT_EQ(in_quiet_hours(s, c.hour), c.quiet) << c.start << "-" << c.end << " at " << c.hour;
  }
}

TEST(AlertRules, SoundFollowsSwitchesAndQuietHours) {
  struct Case {
    bool alert_sound, mute, quiet;
    bool urgent;
    bool plays;
  };
  // A sound needs the sound switch on, mute off and no quiet hours. An urgent rule gains nothing
  // here: its push is marked urgent but stays silent within quiet hours.
  const Case cases[] = {{true, false, false, false, true},
                        {false, false, false, false, false},
                        {true, true, false, false, false},
                        {true, false, true, false, false},
                        {true, false, true, true, false}};  // urgent lifts quiet hours for the push only
  for (const auto& c : cases) {
    Engine e;  // the clock reads 12:00
    auto r = rules_rule("s", rt::Tds{});
    r.sound = alert_sound::Siren{};
    r.urgent = c.urgent;
    e.settings.alert_rules = {r};
    e.settings.alert_sound = c.alert_sound;
    e.settings.mute_alerts = c.mute;
    e.settings.quiet_hours = c.quiet;
    // Set in every case, though the window counts only where quiet_hours is on; noon lies inside
    // it.
    e.settings.quiet_start_hour = 11;
    e.settings.quiet_end_hour = 13;
    RadarDetections d;
    d.tds = {{std::nullopt, 0, 0}};
    e.radar(d);
    // The push goes out in all cases, even muted or in quiet hours. Only the sound is held back.
    ASSERT_EQ(e.sent.size(), 1u);
    EXPECT_EQ(e.sent[0].urgent, c.urgent);
    EXPECT_EQ(e.sounds, c.plays ? std::vector<std::string>{"Siren"} : std::vector<std::string>{});
  }
}

// Wraps the one ring in a list and fills in nothing but the event name, so notices built from it
// carry no area or expiry. Passing an empty ring gives a warning without any outline.
dezova::GeoFeature warning_feature(std::string event, dezova::Ring ring) {
  dezova::GeoFeature f;
  f.rings = {std::move(ring)};
  f.alert = dezova::AlertInfo{};
  f.alert->event = std::move(event);
  return f;
}

TEST(AlertRules, WarningRules) {
  Engine e;
  e.settings.markers = {rules_marker("near", "Near", -97.0, 35.6, 10.0),
                        rules_marker("far", "Far", -97.0, 37.0, 10.0)};
  e.settings.alert_polygons = {{"zone", {{-97.5, 35.2}, {-96.5, 35.2}, {-96.5, 35.8}, {-97.5, 35.8}}}};
  // The filter is trimmed and compared without regard to case, and it need only occur within the
  // event: "tornado" matches "Tornado Warning". An empty filter, as in the rules below, accepts
  // any event.
  auto any = rules_rule("a", rt::Warning{"  TORNADO \t"});
  auto zone = rules_rule("z", rt::Warning{""}, std::nullopt, rp::Zone{"zone"});
  auto near = rules_rule("n", rt::Warning{""}, std::nullopt, rp::Marker{"near"});
  auto far = rules_rule("f", rt::Warning{""}, std::nullopt, rp::Marker{"far"});
  auto gone = rules_rule("g", rt::Warning{""}, std::nullopt, rp::Zone{"deleted"});
  e.settings.alert_rules = {any, zone, near, far, gone};
  // A box from 35.0 to 35.5 N: the zone overlaps it, "near" is 0.1 degree (about 11 km < 16 km) north.
  e.warning(warning_feature("Tornado Warning", {{-97.2, 35.0}, {-96.8, 35.0}, {-96.8, 35.5}, {-97.2, 35.5}}));
  // Pushes come in the order of the rules. "far" is 1.5 degrees north of the box, about 167 km
  // against a 16 km radius, and the deleted zone matches nothing.
  ASSERT_EQ(e.sent.size(), 3u);
  // With a place of anywhere, a warning's text leaves the place out, unlike the detection texts,
  // which end in "at anywhere".
  EXPECT_EQ(e.sent[0].body, "Tornado Warning");
  EXPECT_EQ(e.sent[1].body, "Tornado Warning at zone");
  EXPECT_EQ(e.sent[2].body, "Tornado Warning at Near");
  EXPECT_TRUE(e.state.recent_detections.empty()) << "warnings are not recorded";

  Engine f;
  f.settings = e.settings;
  f.warning(warning_feature("Severe Thunderstorm Warning", {}));
  EXPECT_TRUE(f.sent.empty()) << "the filter and a ring-less zone test both fail";
}

// The notice of a warning says where it is and until when, as the warning
// gives them, in the home radar's time or in UTC as the settings show times.
TEST(AlertRules, WarningNoticesNameTheAreaAndTheExpiry) {
  Settings s;
  // The home radar supplies the time zone for site time. It is on Central time, five hours behind
  // UTC in May, so 21:35Z reads 4:35 PM CDT.
  s.default_site = "KTLX";
  s.markers = {rules_marker("near", "Near", -97.0, 35.6, 10.0)};
  dezova::AlertInfo alert;
  alert.event = "Tornado Warning";
  // The blanks at both ends must be trimmed, or they would show up as doubled spaces in the
  // notice.
  alert.area = " Oklahoma, OK; Cleveland, OK ";
  alert.expires = *base::parse_rfc3339("2024-05-20T21:35:00Z");
  dezova::AlertInfo bare;
  bare.event = "Tornado Warning";
  struct Case {
    const char* what;
    RulePlace place;
    TimeDisplay display;
    const dezova::AlertInfo* alert;
    std::string body;
  };
  // Without a named place the area follows "for"; with one, the place follows "at" and the area
  // comes after a colon. Missing area or expiry drops its whole phrase, leaving no dangling word.
  const Case cases[] = {
      {"anywhere, site time", rp::Anywhere{}, TimeDisplay::SiteLocal, &alert,
       "Tornado Warning for Oklahoma, OK; Cleveland, OK until 4:35 PM CDT"},
      {"anywhere, UTC", rp::Anywhere{}, TimeDisplay::Utc, &alert,
       "Tornado Warning for Oklahoma, OK; Cleveland, OK until 21:35Z"},
      {"a marker", rp::Marker{"near"}, TimeDisplay::Utc, &alert,
       "Tornado Warning at Near: Oklahoma, OK; Cleveland, OK until 21:35Z"},
      {"no area or expiry given", rp::Anywhere{}, TimeDisplay::Utc, &bare, "Tornado Warning"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.time_display = c.display;
    EXPECT_EQ(warning_notice_body(c.alert->event, c.place, area_label_for_rule(c.place, s.markers), *c.alert, s),
              c.body);
  }
  // Through a rule that fires on the warning.
  Engine e;
  // Copies the settings as the loop left them. The last case set UTC, which is why the text
  // expected below ends in 21:35Z; reordering the cases can change that.
  e.settings = s;
  e.settings.alert_rules = {rules_rule("a", rt::Warning{"tornado"})};
  auto f = warning_feature("Tornado Warning", {{-97.2, 35.0}, {-96.8, 35.0}, {-96.8, 35.5}});
  f.alert = alert;
  e.warning(f);
  ASSERT_EQ(e.sent.size(), 1u);
  EXPECT_EQ(e.sent[0].body, "Tornado Warning for Oklahoma, OK; Cleveland, OK until 21:35Z");
}

TEST(AlertRules, PlacesAndGridsForTheLightningRules) {
  Settings s;
  s.markers = {rules_marker("a", "A", 1, 2, 5)};
  s.alert_follow_gps = true;
  // Following the position adds a place only once there is a fix; the saved markers are listed
  // either way, and before it.
  EXPECT_EQ(snapshot_saved_places(s, std::nullopt).size(), 1u) << "no fix, no gps entry";
  const auto places = snapshot_saved_places(s, std::array<double, 2>{-90, 40});
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[1].id, "gps");
  EXPECT_EQ(places[1].name, "my location");
  EXPECT_EQ(places[1].radius_mi, 20.0);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Columns, rows, west, east, north, south, then values row by row from the north-west. Each cell
  // is one degree wide, so the second value, 3, is centred at -100 + 1.5 = -98.5 and 40 - 0.5 =
  // 39.5. Zero, NaN and negative cells are dropped.
  const CellGrid g{2, 2, -100, -98, 40, 38, {0.0f, 3.0f, nan, -1.0f}};
  const auto cells = grid_detections(g);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].value, 3.0);
  EXPECT_DOUBLE_EQ(cells[0].lon, -98.5);
  EXPECT_DOUBLE_EQ(cells[0].lat, 39.5);
}

TEST(AlertRules, NanPositionsAreRefused) {
  Engine e;
  e.settings.alert_rules = {rules_rule("t", rt::Tds{})};
  RadarDetections d;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One bad coordinate is enough to refuse a detection. The rule applies anywhere, so no distance
  // test would have filtered these out, and they must not enter the recorded list either, where
  // later conditions would measure from them.
  d.tds = {{std::nullopt, nan, 35}, {std::nullopt, -97, nan}};
  e.radar(d);
  EXPECT_TRUE(e.sent.empty());
  EXPECT_TRUE(e.state.recent_detections.empty());
}

TEST(AlertRules, BoundedMaps) {
  RuleCooldowns c(3);
  const auto t0 = base::SysTime{} + 1000h;
  // The times are deliberately out of insertion order. After the refresh the map holds a at 2 s, b
  // at 5 s and c at 1 s, so adding d removes c. Eviction by first insertion would have removed a
  // instead.
  c.record("a", t0 + 2s);
  c.record("b", t0);
  c.record("c", t0 + 1s);
  c.record("b", t0 + 5s);  // refreshed, not added
  c.record("d", t0 + 3s);  // evicts the oldest time: "c"
  EXPECT_EQ(c.size(), 3u);
  EXPECT_FALSE(c.find("c"));
  EXPECT_EQ(c.find("b"), t0 + 5s);

  SeenSet seen(2);
  EXPECT_TRUE(seen.insert("x"));
  EXPECT_FALSE(seen.insert("x"));
  EXPECT_TRUE(seen.insert("y"));
  // The set is full with x and y, so z pushes out x, the oldest. An evicted key counts as unseen
  // again.
  EXPECT_TRUE(seen.insert("z"));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen.contains("x"));
  EXPECT_TRUE(seen.contains("z"));
}

// Unlike rules_rule, this has a real cooldown of one minute, so evaluating twice on one engine
// needs the clock moved in between.
AlertRule grid_rules_rule(RuleTrigger trigger, std::optional<double> threshold = std::nullopt,
                          RulePlace place = rp::Anywhere{}) {
  auto r = rules_rule("r1", std::move(trigger), threshold, std::move(place));
  r.cooldown_min = 1;
  return r;
}

// Two rows of three cells over 100..97 W, 36..35 N: cell centres half a degree apart.
CellGrid grid_rules_grid(std::vector<float> values) {
  // The width of 1.5 degrees over three columns and the height of 1 over two rows put the centres
  // at -99.75, -99.25 and -98.75, and at 35.75 and 35.25. Value index 5 is therefore (-98.75,
  // 35.25).
  return CellGrid{3, 2, -100.0, -98.5, 36.0, 35.0, std::move(values)};
}

TEST(AlertRulesOnGrids, WhichCellStandsForTheRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    AlertRule rule;
    CellGrid grid;
    std::vector<Marker> markers;
    std::optional<std::array<double, 3>> hit;  // value, lon, lat
  };
  Marker east;
  east.id = "m-east";
  east.lon = -98.75;
  east.lat = 35.75;
  east.alert_radius_mi = 10;
  // For the marker case, the circle of 10 miles sits on the centre of the third cell. The nearest
  // other centre is half a degree of longitude, about 45 km, away, so the 9s lie outside and the 2
  // wins. Filtering by place has to come before picking the maximum. A grid with fewer values than
  // cells yields nothing rather than a partial answer.
  const Case cases[] = {
      {"all NaN", grid_rules_rule(rt::GlmFed{}), grid_rules_grid({nan, nan, nan, nan, nan, nan}), {}, {}},
      {"none above zero", grid_rules_rule(rt::GlmFed{}), grid_rules_grid({0, -1, 0, -inf, 0, 0}), {}, {}},
      {"infinity never counts", grid_rules_rule(rt::GlmFed{}), grid_rules_grid({inf, 0, 0, 0, 0, 2}), {},
       std::array<double, 3>{2, -98.75, 35.25}},
      {"tied tops: the later cell", grid_rules_rule(rt::GlmFed{}),
       grid_rules_grid({1, 7, 0, 3, 0, 7}), {}, std::array<double, 3>{7, -98.75, 35.25}},
      {"threshold equal qualifies", grid_rules_rule(rt::GlmFed{}, 4.5), grid_rules_grid({4.5, 0, 0, 0, 0, 0}),
       {}, std::array<double, 3>{4.5, -99.75, 35.75}},
      {"below the threshold", grid_rules_rule(rt::GlmJump{}, 4.5), grid_rules_grid({4.49f, 0, 0, 0, 0, 0}), {},
       {}},
      {"the strongest inside the place", grid_rules_rule(rt::GlmFed{}, std::nullopt, rp::Marker{"m-east"}),
       grid_rules_grid({9, 0, 2, 9, 0, 0}), {east}, std::array<double, 3>{2, -98.75, 35.75}},
      {"missing marker", grid_rules_rule(rt::GlmFed{}, std::nullopt, rp::Marker{"gone"}),
       grid_rules_grid({9, 9, 9, 9, 9, 9}), {east}, {}},
      {"zone of two corners", grid_rules_rule(rt::GlmFed{}, std::nullopt, rp::Zone{"line"}),
       grid_rules_grid({9, 9, 9, 9, 9, 9}), {}, {}},
      {"no cells", grid_rules_rule(rt::GlmFed{}), CellGrid{0, 2, -100, -98.5, 36, 35, {}}, {}, {}},
      {"values short of the grid", grid_rules_rule(rt::GlmFed{}), CellGrid{3, 2, -100, -98.5, 36, 35, {5, 5}},
       {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e;
    e.settings.markers = c.markers;
    e.settings.alert_polygons = {AlertPolygon{"line", {{-100.0, 35.0}, {-98.0, 36.0}}}};
    e.settings.alert_rules = {c.rule};
    e.grid(c.rule.trigger, c.grid);
    // Without a qualifying cell nothing may be recorded, as a stray entry could satisfy a
    // condition of another rule later.
    if (!c.hit) {
      EXPECT_TRUE(e.state.recent_detections.empty());
      EXPECT_TRUE(e.sent.empty());
      continue;
    }
    ASSERT_EQ(e.state.recent_detections.size(), 1u);
    const auto& d = e.state.recent_detections[0].detection;
    EXPECT_EQ(d.value, (*c.hit)[0]);
    EXPECT_DOUBLE_EQ(d.lon, (*c.hit)[1]);
    EXPECT_DOUBLE_EQ(d.lat, (*c.hit)[2]);
    EXPECT_EQ(e.sent.size(), 1u);
  }
}

TEST(AlertRulesOnGrids, ConditionsAndTheRulesOfOtherTriggers) {
  Engine e;
  auto needs_debris = grid_rules_rule(rt::GlmFed{});
  needs_debris.conditions = {RuleCondition{rt::Tds{}, std::nullopt}};
  auto either = grid_rules_rule(rt::GlmFed{});
  // Distinct ids keep the cooldown keys apart; with a shared id and the same place, one rule's
  // push would hold back another's.
  either.id = "r2";
  either.combine = RuleCombine::Or;
  auto off = grid_rules_rule(rt::GlmFed{});
  off.id = "r3";
  off.enabled = false;
  auto jump = grid_rules_rule(rt::GlmJump{});
  jump.id = "r4";
  e.settings.alert_rules = {needs_debris, either, off, jump};
  e.grid(rt::GlmFed{}, grid_rules_grid({0, 0, 0, 0, 3, 0}));
  // The And rule's conditions fail, yet its hit is recorded; the Or rule
  // with no conditions fires; the switched-off and the other trigger's do nothing.
  EXPECT_EQ(e.state.recent_detections.size(), 2u);
  ASSERT_EQ(e.sent.size(), 1u);
  // A condition on the rule's own trigger is met by the hit just recorded.
  Engine own;
  auto self = grid_rules_rule(rt::GlmFed{});
  self.conditions = {RuleCondition{rt::GlmFed{}, 2.0}};
  own.settings.alert_rules = {self};
  own.grid(rt::GlmFed{}, grid_rules_grid({0, 0, 0, 0, 3, 0}));
  EXPECT_EQ(own.sent.size(), 1u);
  own.settings.alert_rules[0].conditions = {RuleCondition{rt::GlmFed{}, 5.0}};
  // Two minutes get past the one-minute cooldown, so the missing push can only come from the
  // condition. The earlier hit is still recent but is also 3, so it cannot meet the 5.
  own.clock.advance(std::chrono::minutes(2));
  own.grid(rt::GlmFed{}, grid_rules_grid({0, 0, 0, 0, 3, 0}));
  EXPECT_EQ(own.sent.size(), 1u) << "the hit's 3 is below the condition's 5";
}

}  // namespace
}  // namespace gustline
