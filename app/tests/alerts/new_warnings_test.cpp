// New warnings of an alerts list: who they concern, what is announced, the
// spoken sentence, the bell and the sound, on a virtual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/alerts/new_warnings.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// Drives handle_new_warnings and its text helpers with hand-built warnings and compares the
// effects with expected values. A Rig owns the settings, the lasting state and the recorders; its
// run wraps them in fresh contexts, so notifications, sounds, speech and bell rings end up as
// plain members to check. The warnings share one box and places are set at a distance from its
// east edge, which lets the expected miles be worked out by hand. The last two tests call the
// sentence, compass and label functions directly, without a Rig.
struct NewWarningsSent {
  std::string title, body;
  bool urgent;
};

// A box warning around (-97.1, 35.0), 0.2 degree wide and tall.
dezova::GeoFeature new_warnings_warning(std::string id, std::string event, std::string damage = {}) {
  dezova::GeoFeature f;
  f.kind = dezova::FeatureKind::Warning;
  f.rings = {{{-97.2, 34.9}, {-97.0, 34.9}, {-97.0, 35.1}, {-97.2, 35.1}}};
  f.alert = dezova::AlertInfo{};
  f.alert->id = std::move(id);
  f.alert->event = std::move(event);
  f.alert->headline = "Headline";
  f.alert->area = "Cleveland, OK";
  // An empty damage leaves the threat unset rather than storing an empty string; the level 0 cases
  // rely on this.
  if (!damage.empty()) f.alert->damage_threat = damage;
  return f;
}

// `km` east of the box's east edge at 35 N, in the flat measure of the polygon distance.
Marker place(std::string name, double km, bool home = false, double radius_mi = 20) {
  Marker m;
  // The id takes its copy first, because the next line moves name away.
  m.id = name;
  m.name = std::move(name);
  m.lat = 35.0;
  // One degree of longitude at 35 N is 111.194927 * cos(35°), about 91.09 km, so 8.2 km puts the
  // place 0.090 degree east of the edge, at -96.910.
  m.lon = -97.0 + km / (111.194927 * std::cos(35.0 * std::numbers::pi / 180));
  m.alert_radius_mi = radius_mi;
  m.home = home;
  return m;
}

struct Rig {
  Settings settings;
  RuleState state;
  SeenSet seen;
  bool primed = true;
  // Noon UTC, 20000 days after the epoch. It agrees with the hour member, a separate value that
  // the hour callback returns whatever time it is given.
  base::VirtualClock clock{base::SysTime{} + std::chrono::hours(24 * 20000 + 12)};
  std::vector<NewWarningsSent> sent;
  std::vector<std::string> sounds, spoken;
  int bells = 0;
  int hour = 12;
  std::optional<std::string> site;

  // The contexts last for one call, while seen, primed and state belong to the Rig, so a second
  // run remembers the warnings of the first.
  void run(const std::vector<dezova::GeoFeature>& list) {
    RuleContext rc{settings,
                   state,
                   clock,
                   [this](base::SysTime) { return hour; },
                   [this](const std::string& t, const std::string& b, bool u) {
                     sent.push_back({t, b, u});
                   },
                   [this](const AlertSound& s, float) {
                     sounds.push_back(std::visit([](const auto& v) { return std::string(v.kName); }, s));
                   },
                   std::nullopt};
    WarningContext ctx{
        rc, seen, primed, site, [this](const std::string& s) { spoken.push_back(s); }, [this] { ++bells; }};
    handle_new_warnings(ctx, list);
  }
};

TEST(NewWarnings, FirstListOnlyPrimes) {
  Rig r;
  r.primed = false;
  r.settings.markers = {place("Home", 1)};
  const std::vector list{new_warnings_warning("a", "Tornado Warning", "CONSIDERABLE")};
  r.run(list);
  EXPECT_TRUE(r.primed);
  EXPECT_TRUE(r.sent.empty());
  EXPECT_TRUE(r.state.recent_alerts.empty());
  EXPECT_EQ(r.bells, 0);
  r.run(list);
  EXPECT_TRUE(r.sent.empty()) << "a warning seen before is never announced";
  r.run({new_warnings_warning("b", "Tornado Warning")});
  EXPECT_EQ(r.sent.size(), 1u);
}

TEST(NewWarnings, PlacesZonesAndTheRadarArea) {
  struct Case {
    const char* what;
    std::vector<Marker> markers;
    std::vector<AlertPolygon> zones;
    std::optional<std::string> site;
    std::vector<std::string> titles;
    // Expected key and text of the single recent_alerts entry; nullopt means neither an entry nor
    // a bell ring.
    std::optional<std::pair<std::string, std::string>> entry;
  };
  const AlertPolygon zone{"Lake", {{-97.1, 34.95}, {-96.9, 34.95}, {-96.9, 35.05}}};
  // Miles are rounded from the km given: 8.2 km is 5.1 mi, shown as 5, and 12 km is 7.46 mi, shown
  // as 7. At 0.03 km the place is just outside the box but still counts as covered. 40 km is 24.9
  // mi, past the 20 mi radius. The radar area alone adds an entry and rings the bell but sends no
  // notification.
  const Case cases[] = {
      {"covers",
       {place("Home", 0.03)},
       {},
       {},
       {"⚠ Tornado Warning — Home"},
       {{"⚠ Tornado Warning", "covers Home"}}},
      {"miles from",
       {place("Home", 8.2)},
       {},
       {},
       {"⚠ Tornado Warning — Home"},
       {{"⚠ Tornado Warning", "5 mi from Home"}}},
      {"home beats nearer",
       {place("Near", 1.0), place("Far", 12.0, true)},
       {},
       {},
       {"⚠ Tornado Warning — Far"},
       {{"⚠ Tornado Warning", "7 mi from Far"}}},
      {"beyond the radius", {place("Home", 40.0, false, 20)}, {}, {}, {}, std::nullopt},
      {"zone and place",
       {place("Home", 2.0)},
       {zone},
       {},
       {"⚠ Tornado Warning — Lake", "⚠ Tornado Warning — Home"},
       {{"⚠ Tornado Warning", "1 mi from Home"}}},
      {"zone only", {}, {zone}, {}, {"⚠ Tornado Warning — Lake"}, {{"⚠ Tornado Warning", "touches Lake"}}},
      {"radar area", {}, {}, std::string("KTLX"), {}, {{"Tornado Warning", "Cleveland, OK"}}},
      {"far radar", {}, {}, std::string("KBOX"), {}, std::nullopt},
      {"unknown site", {}, {}, std::string("ZZZZ"), {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new Rig per case, since each reuses the id w, which a shared seen set would suppress.
    Rig r;
    r.settings.markers = c.markers;
    r.settings.alert_polygons = c.zones;
    r.site = c.site;
    r.run({new_warnings_warning("w", "Tornado Warning")});
    std::vector<std::string> got;
    for (const auto& s : r.sent) {
      got.push_back(s.title);
      EXPECT_EQ(s.body, "Headline");
      EXPECT_FALSE(s.urgent) << "level 0";
    }
    // Order counts: the zone's notification comes before the place's.
    EXPECT_EQ(got, c.titles) << c.what;
    if (c.entry) {
      ASSERT_EQ(r.state.recent_alerts.size(), 1u) << c.what;
      EXPECT_EQ(r.state.recent_alerts[0].key, c.entry->first) << c.what;
      EXPECT_EQ(r.state.recent_alerts[0].text, c.entry->second) << c.what;
      EXPECT_EQ(r.bells, 1) << c.what;
    } else {
      EXPECT_TRUE(r.state.recent_alerts.empty()) << c.what;
      EXPECT_EQ(r.bells, 0) << c.what;
    }
  }
}

TEST(NewWarnings, SeriousnessBellAndSounds) {
  struct Case {
    const char* what;
    std::string damage;  // sets the level: "" 0, CONSIDERABLE 1, DESTRUCTIVE 2
    std::uint8_t min_level;
    bool quiet, alert_sound;
    int bells;
    std::vector<std::string> sounds;
    std::size_t sent;
  };
  // Quiet hours silence the sound at level 1 but not at level 2, and leave the bell, notification
  // and speech alone. Below the minimum level only the record remains.
  const Case cases[] = {
      {"below the minimum", "", 1, false, true, 0, {}, 0},
      {"serious, daytime", "CONSIDERABLE", 1, false, true, 1, {"Chime"}, 1},
      {"level 1 in quiet hours", "CONSIDERABLE", 0, true, true, 1, {}, 1},
      {"level 2 in quiet hours", "DESTRUCTIVE", 0, true, true, 1, {"Eas"}, 1},
      {"sounds off, the bell still rings", "DESTRUCTIVE", 0, false, false, 1, {}, 1},
  };
  for (const auto& c : cases) {
    Rig r;
    r.settings.markers = {place("Home", 1)};
    r.settings.alert_min_escalation = c.min_level;
    r.settings.quiet_hours = c.quiet;
    // The window 11 to 13 encloses the Rig's hour of 12, so c.quiet alone decides whether quiet
    // hours apply.
    r.settings.quiet_start_hour = 11;
    r.settings.quiet_end_hour = 13;
    r.settings.alert_sound = c.alert_sound;
    r.settings.speak_warnings = true;
    r.settings.ntfy_snapshot = true;
    r.run({new_warnings_warning("w", "Severe Thunderstorm Warning", c.damage)});
    EXPECT_EQ(r.bells, c.bells) << c.what;
    EXPECT_EQ(r.sounds, c.sounds) << c.what;
    EXPECT_EQ(r.sent.size(), c.sent) << c.what;
    EXPECT_EQ(r.spoken.size(), c.sent) << c.what;
    EXPECT_EQ(r.state.recent_alerts.size(), 1u) << c.what << ": recorded whether serious or not";
    if (c.sent) {
      EXPECT_EQ(r.sent[0].urgent, c.damage == "DESTRUCTIVE") << c.what;
      EXPECT_EQ(r.state.pending_snapshot_caption, "⚠ Severe Thunderstorm Warning — 1 mi from Home") << c.what;
    } else {
      EXPECT_FALSE(r.state.pending_snapshot_caption) << c.what;
    }
  }
}

TEST(NewWarnings, SpokenSentence) {
  auto a = *new_warnings_warning("w", "Severe Thunderstorm Warning", "destructive").alert;
  // 270 is the direction the storm comes from, hence "moving east". The speed is in knots: 25 *
  // 1.15078 is 28.8, spoken as 29 miles per hour.
  a.motion = dezova::StormMotion{270, 25, {}};
  a.max_hail_in = 1.75f;
  a.max_wind = "70 MPH";
  // The 30 seconds are dropped, not rounded up, giving 19:05Z. In May, Chicago is five hours
  // behind UTC, hence 2:05 PM CDT below.
  a.expires = base::UtcTime{std::chrono::sys_days{std::chrono::year{2024} / 5 / 20} + 19h + 5min + 30s};
  EXPECT_EQ(
      warning_sentence(a, "3 mi from Home", std::nullopt),
      "Destructive severe thunderstorm warning for 3 mi from Home, moving east at 29 miles per hour, hail to "
      "1.75 inch, winds 70 miles per hour, until 19:05Z.");
  EXPECT_EQ(warning_sentence(a, "", std::string("America/Chicago")).substr(0, 37),
            "Destructive severe thunderstorm warni");
  EXPECT_TRUE(warning_sentence(a, "", std::string("America/Chicago")).ends_with(", until 2:05 PM CDT."));
  EXPECT_TRUE(warning_sentence(a, "", std::string("No/Such_Zone")).ends_with(", until 19:05Z."))
      << "unknown zone: UTC";
  // Each absent part must vanish together with its joining words, leaving just the event and a
  // full stop.
  dezova::AlertInfo plain;
  plain.event = "Flood Warning";
  EXPECT_EQ(warning_sentence(plain, "", std::nullopt), "Flood warning.");

  // The word names the opposite bearing: 270 becomes 90, east, and 200 becomes 20, which is
  // nearest to north northeast at 22.5.
  const std::pair<float, std::string_view> compass[] = {
      {270, "east"}, {0, "south"}, {90, "west"}, {180, "north"}, {200, "north northeast"}, {-200, "north"}};
  for (const auto& [deg, word] : compass) EXPECT_EQ(compass_toward(deg), word) << deg;
}

TEST(NewWarnings, IdentityText) {
  dezova::AlertInfo a;
  a.id = "urn:oid:1";
  EXPECT_EQ(format_text_record_label(a), "urn:oid:1");
  a.vtec = "/O.NEW.KOUN.TO.W.0045.240520T2100Z-240520T2145Z/";
  const auto label = format_text_record_label(a);
  // Both the action code, NEW to CON, and the id change here, so an equal label shows that neither
  // enters it once a VTEC is present.
  a.vtec = "/O.CON.KOUN.TO.W.0045.240520T2100Z-240520T2145Z/";
  a.id = "urn:oid:2";
  EXPECT_EQ(format_text_record_label(a), label) << "a continued warning is the same warning";
  // Only the event number differs from the first VTEC, 0046 against 0045, and that alone must
  // change the label.
  a.vtec = "/O.NEW.KOUN.TO.W.0046.240520T2100Z-240520T2145Z/";
  EXPECT_NE(format_text_record_label(a), label);
}

}  // namespace
}  // namespace gustline
