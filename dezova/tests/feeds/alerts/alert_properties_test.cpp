/*
 * Checks how the JSON properties of a weather alert are read into a ParsedAlert and how that
 * result reaches map features. Most tests build a small object in memory, pass it through
 * alert_properties_read and compare the texts, times, kind or colour that come back. The helpers
 * for parameter text, storm motion, event names and escalation are also called directly. One test
 * goes a step further and combines properties with a geometry through build_alert_features. The
 * tests share no mutable state, so their order does not matter.
 */
#include "dezova/feeds/alerts/alert_properties.hpp"

#include <gtest/gtest.h>

#include "base/json_value.hpp"
#include "dezova/features/geojson.hpp"

namespace {

using base::json::Value;
using Object = base::json::Value::Object;
using Array = base::json::Value::Array;

// Callers often pass a temporary and look at the result after it is gone, so a ParsedAlert must
// own its texts and not point into props.
std::optional<dezova::ParsedAlert> alert_properties_read(const Value& props) {
  return dezova::read_alert_properties(&props);
}

// The event is needed even where a test looks only at one parameter: without it the read gives
// nothing, and the tests that dereference the result directly would fail there.
Value with_parameter(std::string name, Value value) {
  return Object{{"event", "Severe Thunderstorm Warning"},
                {"parameters", Object{{std::move(name), std::move(value)}}}};
}

TEST(AlertProperties, AnAlertNeedsANonEmptyEventText) {
  for (const Value& props :
       {Value(Object{}), Value(Object{{"event", nullptr}}), Value(Object{{"event", Value::u64(5)}}),
        Value(Object{{"event", ""}}), Value(Object{{"event", Array{"Tornado Warning"}}})})
    EXPECT_FALSE(alert_properties_read(props)) << props.dump();
  // A null pointer and a value that is no object are refused in the same way as a missing event.
  EXPECT_FALSE(dezova::read_alert_properties(nullptr));
  const Value not_object = Array{};
  EXPECT_FALSE(alert_properties_read(not_object));
}

TEST(AlertProperties, OnlyAnEventGivesEmptyTextsAndTheDefaultSource) {
  const auto a = alert_properties_read(Object{{"event", "Tornado Warning"}});
  ASSERT_TRUE(a);
  // The order is headline, event, the three labelled lines, description, instruction. An empty
  // part keeps its separators, so the text starts with two line breaks and ends with four.
  EXPECT_EQ(a->detail, "\n\nTornado Warning\n\nEffective: \nExpires: \nArea: \n\n\n\n");
  // Starts from a default AlertInfo, so apart from event and source the expected fields are the
  // defaults. The source text is the fallback used when there is no eventMotionDescription.
  dezova::AlertInfo want;
  want.event = "Tornado Warning";
  want.source = "Radar indicated";
  EXPECT_EQ(a->info, want);
  EXPECT_EQ(a->kind, dezova::FeatureKind::Warning);
  EXPECT_EQ(a->colour, (dezova::Rgb{255, 0, 0}));
}

TEST(AlertProperties, TextsAndTimesOfAFullAlert) {
  // Kept as an Object rather than a Value so that the loop at the end can copy it and replace one
  // member by key.
  const Object props = {
      {"id", "urn:oid:2.49.0.1.840.0.5f1e.001.1"},
      {"event", "Severe Thunderstorm Warning"},
      {"headline", "Severe Thunderstorm Warning issued May 6"},
      {"effective", "2024-05-06T21:10:00-05:00"},
      {"expires", "2024-05-07T01:30:00-05:00"},
      {"areaDesc", "Garvin, OK"},
      {"description", "At 910 PM CDT, a severe thunderstorm was located near Pauls Valley."},
      {"instruction", nullptr},
      {"parameters",
       Object{{"maxWindGust", Array{"60 MPH", "70 MPH"}},
              {"tornadoDetection", Array{"POSSIBLE"}},
              {"VTEC", Array{"/O.NEW.KOUN.SV.W.0210.240507T0210Z-240507T0630Z/"}},
              {"eventMotionDescription",
               Array{"2024-05-07T02:10:00-00:00...storm...250DEG...36KT...3640,9800 3655,9760"}}}},
  };
  const auto a = alert_properties_read(props);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->info.id, "urn:oid:2.49.0.1.840.0.5f1e.001.1");
  EXPECT_EQ(a->info.area, "Garvin, OK");
  EXPECT_EQ(a->info.instruction, "");  // null is no text
  // 01:30 at -05:00 is 06:30 UTC.
  ASSERT_TRUE(a->info.expires);
  EXPECT_EQ(base::format_rfc3339_precise(*a->info.expires), "2024-05-07T06:30:00Z");
  EXPECT_EQ(a->info.max_wind, "60 MPH");  // first element only
  EXPECT_EQ(a->info.tornado_detection, "POSSIBLE");
  EXPECT_EQ(a->info.vtec, "/O.NEW.KOUN.SV.W.0210.240507T0210Z-240507T0630Z/");
  // The motion text is kept word for word as the source, in place of the default, and is also
  // parsed into motion.
  EXPECT_EQ(a->info.source, "2024-05-07T02:10:00-00:00...storm...250DEG...36KT...3640,9800 3655,9760");
  ASSERT_TRUE(a->info.motion);
  EXPECT_EQ(a->info.motion->deg, 250.0f);
  EXPECT_EQ(a->info.motion->kt, 36.0f);
  // Positions are sent as latitude,longitude in hundredths of a degree with west counted positive,
  // while GeoPoint takes longitude first. So 3640,9800 becomes {-98.0, 36.4}.
  EXPECT_EQ(a->info.motion->points, (std::vector<dezova::GeoPoint>{{-98.0, 36.4}, {-97.6, 36.55}}));
  // The detail shows the times as they were sent, with their offset; only info.expires holds the
  // parsed instant.
  EXPECT_EQ(
      a->detail,
      "Severe Thunderstorm Warning issued May 6\n\nSevere Thunderstorm Warning\n\nEffective: "
      "2024-05-06T21:10:00-05:00\nExpires: 2024-05-07T01:30:00-05:00\nArea: Garvin, OK\n\nAt 910 PM CDT, a "
      "severe thunderstorm was located near Pauls Valley.\n\n");

  // A time that cannot be read leaves expires empty but must not cost the whole alert, which is
  // why the result is dereferenced without a check.
  for (const char* bad : {"2024-05-07 06:30", "tomorrow", ""}) {
    auto p = props;
    p["expires"] = bad;
    EXPECT_FALSE(alert_properties_read(p)->info.expires) << bad;
  }
}

TEST(AlertProperties, HailSizeIsTheWholeTrimmedTextReadAsANumber) {
  // Zero and absent are different results: "0.00" gives 0.0f, while a trailing unit, a decimal
  // comma or a JSON number gives nullopt. Reading the leading digits and ignoring the rest would
  // wrongly turn "1.75 IN" into 1.75. The exact comparison works because 1.75 has an exact binary
  // form.
  const std::pair<Value, std::optional<float>> cases[] = {
      {Array{" 1.75 "}, 1.75f},
      {Array{"1.75\u00a0"}, 1.75f},  // no-break space is white space too
      {Array{"0.00"}, 0.0f},
      {Array{"1.75 IN"}, std::nullopt},
      {Array{"1.75in"}, std::nullopt},
      {Array{"1,75"}, std::nullopt},
      {Array{""}, std::nullopt},
      {Array{}, std::nullopt},
      {Array{Value::f64(1.75)}, std::nullopt},
      {Value("1.75"), std::nullopt},  // not an array
  };
  for (const auto& [value, want] : cases)
    EXPECT_EQ(alert_properties_read(with_parameter("maxHailSize", value))->info.max_hail_in, want)
        << value.dump();
}

TEST(AlertProperties, ParameterTextIsTheFirstElementWhenItIsAString) {
  EXPECT_EQ(dezova::alert_parameter_text(with_parameter("x", Array{"a", "b"}), "x"), "a");
  // A first element of the wrong type ends the search; the "b" behind it is not used instead.
  EXPECT_FALSE(dezova::alert_parameter_text(with_parameter("x", Array{Value::u64(5), "b"}), "x"));
  EXPECT_FALSE(dezova::alert_parameter_text(with_parameter("x", Array{}), "x"));
  EXPECT_FALSE(dezova::alert_parameter_text(with_parameter("x", Array{"a"}), "y"));
  // A container of the wrong type, be it parameters or the whole value, counts as an absent text.
  EXPECT_FALSE(dezova::alert_parameter_text(Object{{"parameters", Array{"x"}}}, "x"));
  EXPECT_FALSE(dezova::alert_parameter_text(Array{}, "x"));
}

TEST(AlertProperties, DamageThreatTakesTheFirstOfThreeParameters) {
  // All three are present at first, and each step removes the one that has just won. That shows
  // the order thunderstorm, tornado, snow squall. The tornado member is listed first here, so the
  // listing order does not decide, and neither does the severity of the word.
  Object both{{"event", "Tornado Warning"},
              {"parameters", Object{{"tornadoDamageThreat", Array{"CONSIDERABLE"}},
                                    {"thunderstormDamageThreat", Array{"DESTRUCTIVE"}},
                                    {"snowSquallImpact", Array{"SIGNIFICANT"}}}}};
  // Refers to the object inside both, so each erase is seen by the next read. It stays usable only
  // while both keeps its parameters member.
  Object& parameters = *both["parameters"].as_object();
  EXPECT_EQ(alert_properties_read(both)->info.damage_threat, "DESTRUCTIVE");
  parameters.erase("thunderstormDamageThreat");
  EXPECT_EQ(alert_properties_read(both)->info.damage_threat, "CONSIDERABLE");
  parameters.erase("tornadoDamageThreat");
  EXPECT_EQ(alert_properties_read(both)->info.damage_threat, "SIGNIFICANT");
  parameters.erase("snowSquallImpact");
  EXPECT_FALSE(alert_properties_read(both)->info.damage_threat);
}

TEST(AlertProperties, EventMotionNeedsDirectionSpeedAndAPosition) {
  using dezova::parse_event_motion;
  const auto full =
      parse_event_motion("2024-05-07T02:10:00-00:00...storm...250DEG...36KT...3640,9800 3655,9760");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->points.size(), 2u);

  // Units are matched in either letter case, a space may stand before them, and the piece before
  // the first dots may be empty.
  const auto lower = parse_event_motion("...storm...250 deg...36 kt...3640,9800");
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->deg, 250.0f);
  EXPECT_EQ(lower->kt, 36.0f);

  // A later reading replaces an earlier one; bad words in the position piece are skipped.
  const auto later = parse_event_motion("240DEG...250DEG...20KT...x,9800 3640,9800 3650 nope");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->deg, 250.0f);
  EXPECT_EQ(later->points, (std::vector<dezova::GeoPoint>{{-98.0, 36.4}}));

  // In turn these lack a position, a numeric direction, a numeric speed and the direction piece;
  // the last two hold no pieces with content. Each must give no motion at all rather than one with
  // a zero filled in.
  for (const char* text : {"...storm...250DEG...36KT", "...storm...ABCDEG...36KT...3640,9800",
                           "...storm...250DEG...KT...3640,9800", "...storm...36KT...3640,9800", "", "......"})
    EXPECT_FALSE(parse_event_motion(text)) << text;
}

TEST(AlertProperties, KindAndColourOfEventNames) {
  using dezova::FeatureKind;
  // The kind comes from a word in the name regardless of case, and warning wins over watch when
  // both occur. The colour needs the exact name: "Tornado watch" is still a Watch but gets a
  // general watch colour instead of the {255, 255, 0} of "Tornado Watch".
  const std::tuple<const char*, FeatureKind, dezova::Rgb> cases[] = {
      {"Tornado Watch", FeatureKind::Watch, {255, 255, 0}},
      {"Tornado watch", FeatureKind::Watch, {200, 180, 60}},
      {"Winter Weather Advisory", FeatureKind::Advisory, {120, 180, 200}},
      {"Hydrologic Outlook", FeatureKind::Statement, {180, 180, 180}},
      {"Watch Turned Warning", FeatureKind::Warning, {230, 60, 60}},
      {"Severe Thunderstorm Watch", FeatureKind::Watch, {219, 112, 147}},
      {"Flood Warning", FeatureKind::Warning, {0, 160, 90}},
      {"Flood Advisory", FeatureKind::Advisory, {0, 180, 120}},
      {"Special Weather Statement", FeatureKind::Statement, {255, 228, 181}},
      {"Snow Squall Warning", FeatureKind::Warning, {199, 21, 133}},
      {" Tornado Warning", FeatureKind::Warning, {230, 60, 60}},  // colours by the exact name
  };
  for (const auto& [name, kind, colour] : cases) {
    const auto style = dezova::classify_event_name(name);
    EXPECT_EQ(style.kind, kind) << name;
    EXPECT_EQ(style.colour, colour) << name;
  }
}

TEST(AlertProperties, EveryPolygonOfTheGeometryCarriesTheWholeAlert) {
  auto doc = dezova::parse_geojson(R"({"type":"MultiPolygon","coordinates":[
      [[[-98,36],[-97,36],[-97,37],[-98,36]]],
      [[[-96,36],[-95,36],[-95,37],[-96,36]]],
      [[[-94,36],[-93,36],[-93,37],[-94,36]]]]})");
  ASSERT_TRUE(doc);
  // Refers into doc, which therefore has to outlive each use of geometry below.
  const auto& geometry = std::get<dezova::GeoJsonGeometry>(*doc);
  const Value props = Object{{"event", "Flash Flood Warning"}, {"id", "urn:ff"}, {"headline", "FFW"}};
  std::vector<dezova::GeoFeature> out;
  dezova::build_alert_features(out, geometry, &props);
  ASSERT_EQ(out.size(), 3u);
  for (const auto& f : out) {
    EXPECT_EQ(f.title, "Flash Flood Warning");
    // Fill and stroke share the colour of the event and differ in alpha, 45 against 235.
    EXPECT_EQ(f.fill, (dezova::Rgba{0, 200, 0, 45}));
    EXPECT_EQ(f.stroke, (dezova::Rgba{0, 200, 0, 235}));
    ASSERT_TRUE(f.alert);
    // Compares the alerts themselves and not their addresses, so it does not matter whether the
    // features share one alert or hold copies.
    EXPECT_EQ(*f.alert, *out[0].alert);
    EXPECT_EQ(f.detail, out[0].detail);
  }
  // The first corner of the third polygon shows that features come out in the order of the
  // polygons.
  EXPECT_EQ(out[2].rings.at(0).at(0), (dezova::GeoPoint{-94, 36}));

  // A point has no polygon to draw, and without properties there is no event. Either one alone is
  // enough to add nothing to the output.
  auto point = dezova::parse_geojson(R"({"type":"Point","coordinates":[-97,35]})");
  std::vector<dezova::GeoFeature> none;
  dezova::build_alert_features(none, std::get<dezova::GeoJsonGeometry>(*point), &props);
  dezova::build_alert_features(none, geometry, nullptr);
  EXPECT_TRUE(none.empty());
}

TEST(AlertProperties, EscalationLevels) {
  auto alert = [](std::string headline, std::string description, std::optional<std::string> damage,
                  std::optional<std::string> detection) {
    dezova::AlertInfo a;
    a.headline = std::move(headline);
    a.description = std::move(description);
    a.damage_threat = std::move(damage);
    a.tornado_detection = std::move(detection);
    return a;
  };
  // The highest level that applies is the result: an emergency in the headline gives 3 even though
  // CONSIDERABLE alone would give 1. Texts are matched regardless of case. "RADAR INDICATED" and
  // "BASE" do not raise the level, so the former beside "considerable" stays at 1.
  const std::pair<dezova::AlertInfo, int> cases[] = {
      {alert("...TORNADO EMERGENCY FOR MOORE...", "", std::nullopt, std::nullopt), 3},
      {alert("Tornado emergency", "", "CONSIDERABLE", std::nullopt), 3},
      {alert("", "This is a PARTICULARLY DANGEROUS SITUATION.", std::nullopt, std::nullopt), 3},
      // Headline and description are joined with one space.
      {alert("TORNADO", "EMERGENCY", std::nullopt, std::nullopt), 3},
      {alert("TORNADO EMER", "GENCY", std::nullopt, std::nullopt), 0},
      {alert("", "", "catastrophic", std::nullopt), 2},
      {alert("", "", "DESTRUCTIVE", std::nullopt), 2},
      {alert("", "", std::nullopt, "RADAR CONFIRMED, OBSERVED"), 2},
      {alert("", "", std::nullopt, "RADAR INDICATED"), 0},
      {alert("", "", "considerable", "RADAR INDICATED"), 1},
      {alert("", "", "SIGNIFICANT", std::nullopt), 1},
      {alert("Severe Thunderstorm Warning", "Hail up to quarter size.", "BASE", std::nullopt), 0},
  };
  for (const auto& [a, level] : cases)
    EXPECT_EQ(dezova::alert_escalation_level(a), level) << a.headline << " | " << a.description;
}

}  // namespace
