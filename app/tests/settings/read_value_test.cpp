/*
 * Checks how JSON becomes settings records: which forms each reader accepts, the exact error
 * sentence for a refused one, and the values that come out. A text goes through parse into a
 * base::json::Value, a reader turns that into an Expected, and outcome reduces the result to a
 * string, so expect_outcomes can run a whole table of cases. The groups climb from single records
 * and scalars to the full Settings record, read first by key and then by position. The last group
 * drives the same record descriptions straight from text and compares the two routes. The tests
 * share only constants and helper functions, and the name lists must follow the tables they quote
 * word for word.
 */
#include "app/settings/read_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "app/settings/record_engine.hpp"
#include "app/settings/settings_json.hpp"
#include "app/tests/settings_fixture.hpp"

namespace {

using namespace gustline;
using base::json::Value;

// A text that does not parse is a mistake in the test itself, so it is reported apart from the
// reader's own result. ADD_FAILURE is used because the fatal assertions need a function that
// returns void. The test then goes on with a default Value, so the same case may also report a
// mismatch from the reader.
Value parse(std::string_view text) {
  auto v = base::json::parse_document(text);
  if (!v) ADD_FAILURE() << "fixture does not parse: " << text << ": " << v.error().text();
  return v ? std::move(*v) : Value();
}

// The error text of a failed read, or "ok".
template <class T>
std::string outcome(const Expected<T>& r) {
  // Success drops the value and keeps only "ok", so a table built on this proves acceptance, not
  // content; the tests that follow a table check the values. Errors from the value readers carry
  // no position, while those read from text end in a line and column.
  return r ? std::string("ok") : r.error().text();
}

// A reader applied to each JSON text must give "ok" or exactly that error.
struct ReadValueCase {
  // Both members are views. Some tables build their texts on the spot, for example with binding or
  // append, and those temporary strings live until the end of the full expression that calls
  // expect_outcomes. Holding such a table in a named variable first would leave the views
  // dangling.
  std::string_view json;
  std::string_view outcome;
};

// The reader is a template parameter because each one returns a different Expected type; outcome
// deduces that type, so one function serves them all. The braces of the table become an
// initializer_list whose length is free.
template <class F>
void expect_outcomes(F&& reader, std::initializer_list<ReadValueCase> cases) {
  // EXPECT rather than ASSERT, so one wrong case does not hide the rest of the table. The JSON
  // text is printed with a failure because every case reports from this same place.
  for (const ReadValueCase& c : cases) EXPECT_EQ(outcome(reader(parse(c.json))), c.outcome) << c.json;
}

// --- markers and bookmarks ----------------------------------------------------------

TEST(MarkerReader, Cases) {
  // In the array form the reported length is the index of the first required element that is
  // absent. An empty array gives 1, not 0, because element 0, the id, has a default and the name
  // at index 1 does not. Surplus is judged after the known elements: with nine elements and a
  // number in place of the last boolean, the type error wins. Types are checked but ranges are
  // not, so a latitude of 200 is accepted.
  expect_outcomes(
      read_markers_from_value,
      {
          {R"([])", "ok"},
          {R"([{"name": "a", "lat": 1, "lon": 2}])", "ok"},
          {R"([{"name": "a", "lat": 200, "lon": 2, "alert_radius_mi": -5, "icon": null}])", "ok"},
          {R"(null)", "invalid type: null, expected a sequence"},
          {R"({})", "invalid type: map, expected a sequence"},
          {R"([{"name": "a", "lat": 1, "lon": 2}, 5])", "invalid type: integer `5`, expected struct Marker"},
          {R"(["x"])", "invalid type: string \"x\", expected struct Marker"},
          {R"([{"name": "a", "lon": 2}])", "missing field `lat`"},
          {R"([{}])", "missing field `name`"},
          {R"([{"Name": "a", "lat": 1, "lon": 2}])", "missing field `name`"},
          {R"([{"name": "a", "latitude": 1, "lon": 2}])", "missing field `lat`"},
          {R"([{"name": "a", "lat": "1", "lon": 2}])", "invalid type: string \"1\", expected f64"},
          {R"([{"name": "a", "lat": 1, "lon": 2, "icon": 3}])",
           "invalid type: integer `3`, expected a string"},
          {R"([{"name": "a", "lat": 1, "lon": 2, "home": 1}])",
           "invalid type: integer `1`, expected a boolean"},
          {R"([{"name": null, "lat": 1, "lon": 2}])", "invalid type: null, expected a string"},
          {R"([[]])", "invalid length 1, expected struct Marker with 8 elements"},
          {R"([["id", "name"]])", "invalid length 2, expected struct Marker with 8 elements"},
          {R"([["id", "name", 1]])", "invalid length 3, expected struct Marker with 8 elements"},
          {R"([["id", "name", 1, 2]])", "ok"},
          {R"([["id", "name", 1, 2, null, 20, "", false]])", "ok"},
          {R"([["id", "name", 1, 2, null, 20, "", false, 0]])",
           "invalid length 9, expected fewer elements in array"},
          {R"([["id", "name", 1, 2, null, 20, "", 0, 0]])", "invalid type: integer `0`, expected a boolean"},
      });
}

// Mixes both forms in one list, since each entry chooses its own. The unknown key holds a nested
// array and object, which shows that a skipped value is passed over whole.
TEST(MarkerReader, DefaultsAndValues) {
  auto m = read_markers_from_value(parse(R"([{"name": "Home", "lat": 35, "lon": -97.5, "zzz": [1, {"a": 2}]},
      ["", "Cabin", 1.5, 2.5, "tent", 3.0, "rtsp://x", true]])"));
  ASSERT_TRUE(m) << m.error().text();
  ASSERT_EQ(m->size(), 2u);
  // The object gave only a name and a position, so everything else here is a default: empty id, no
  // icon, a radius of 20 and not home. Those defaults are spelled out as literals so that a change
  // to one of them fails this test.
  EXPECT_EQ((*m)[0], (Marker{"", "Home", 35.0, -97.5, std::nullopt, 20.0, "", false}));
  EXPECT_EQ((*m)[1], (Marker{"", "Cabin", 1.5, 2.5, "tent", 3.0, "rtsp://x", true}));
}

// The two integer fields meet their limits here. 9223372036854775808 is one more than the largest
// signed 64-bit number but is still parsed as an integer, so it is an invalid value; 1.5 is an
// invalid type. For the span, 65535 passes and 65536 does not.
TEST(BookmarkReader, Cases) {
  expect_outcomes(
      read_bookmarks_from_value,
      {
          {R"([{"name": "b", "site": "K", "x": 1, "y": 2, "zoom": 3, "time_secs": null}])", "ok"},
          {R"([{"name": "b", "site": "K", "x": 1, "y": 2, "zoom": 3, "time_secs": -5, "span_min": 65535}])",
           "ok"},
          {R"([{"name": "b", "site": "K", "x": 1, "y": 2}])", "missing field `zoom`"},
          {R"([{"x": 1}])", "missing field `name`"},
          {R"([{"name": "b", "site": "K", "x": 1, "y": 2, "zoom": 3, "time_secs": 1.5}])",
           "invalid type: floating point `1.5`, expected i64"},
          {R"([{"name": "b", "site": "K", "x": 1, "y": 2, "zoom": 3, "time_secs": 9223372036854775808}])",
           "invalid value: integer `9223372036854775808`, expected i64"},
          {R"([{"name": "b", "site": "K", "x": 1, "y": 2, "zoom": 3, "time_secs": "0"}])",
           "invalid type: string \"0\", expected i64"},
          {R"([{"name": "b", "site": "K", "x": 1, "y": 2, "zoom": 3, "span_min": 65536}])",
           "invalid value: integer `65536`, expected u16"},
          {R"([["b", "K", 1, 2, 3]])", "ok"},
          {R"([["b", "K", 1, 2]])", "invalid length 4, expected struct Bookmark with 7 elements"},
          {R"([["b", "K", 1, 2, 3, null, 0, 0]])", "invalid length 8, expected fewer elements in array"},
          {R"(null)", "invalid type: null, expected a sequence"},
          {R"([true])", "invalid type: boolean `true`, expected struct Bookmark"},
      });
  // The array stops after the zoom, so the time is absent and the span is 0. The object carries
  // the smallest signed 64-bit number, which has to survive unchanged; a detour through a double
  // or a negated positive number would put it at risk.
  auto b = read_bookmarks_from_value(parse(R"([["b", "K", 1, 2, 3], {"name": "c", "site": "L", "x": 0.5,
      "y": 0.25, "zoom": 7, "time_secs": -9223372036854775808, "span_min": 30}])"));
  ASSERT_TRUE(b) << b.error().text();
  EXPECT_EQ((*b)[0], (Bookmark{"b", "K", 1, 2, 3, std::nullopt, 0}));
  EXPECT_EQ((*b)[1], (Bookmark{"c", "L", 0.5, 0.25, 7, std::numeric_limits<std::int64_t>::min(), 30}));
}

// Covers the step below the record readers: a cursor over an array from which each call takes one
// element of the type asked for. The answer has two layers, an error for a wrong element and an
// empty optional when no element is left.
TEST(PositionalElements, AnswerNoneOnceTheArrayEnds) {
  Value v = parse(R"([7, 2.5, ["a"], [["Velocity", 1]], 70000])");
  ValueElements e(*v.as_array());
  EXPECT_EQ(next_u16_elem_from_value(e).value(), 7);
  EXPECT_EQ(next_f64_elem_from_value(e).value(), 2.5);
  EXPECT_EQ(next_string_list_elem_from_value(e).value(), StringList{"a"});
  EXPECT_EQ(next_thresholds_elem_from_value(e).value(), (Thresholds{{dezova::Moment::Velocity, 1.0f}}));
  // 70000 is above 65535, so the read fails, yet the element is used up: the next call answers
  // that the array has ended instead of meeting 70000 again.
  EXPECT_EQ(outcome(next_u16_elem_from_value(e)), "invalid value: integer `70000`, expected u16");
  // Running out is a success that holds nothing, and asking again gives the same answer. That lets
  // a caller tell an element that was left out from one that was wrong, which is the difference
  // between taking a default and reporting an error.
  EXPECT_EQ(next_u16_elem_from_value(e).value(), std::nullopt);
  EXPECT_EQ(next_f64_elem_from_value(e).value(), std::nullopt);
}

// --- scalars, settings enumerations, key table -----------------------------------------

TEST(ScalarReaders, IntegerWidths) {
  // Two kinds of refusal must stay apart. An integer outside the range is an invalid value, as 256
  // or -1; anything not written as an integer is an invalid type, and that includes 19.0 although
  // it is a whole number. Strings holding digits are not converted.
  expect_outcomes(read_u8_from_value, {
                                          {"255", "ok"},
                                          {"0", "ok"},
                                          {"256", "invalid value: integer `256`, expected u8"},
                                          {"-1", "invalid value: integer `-1`, expected u8"},
                                          {"19.0", "invalid type: floating point `19.0`, expected u8"},
                                          {"\"1\"", "invalid type: string \"1\", expected u8"},
                                          {"null", "invalid type: null, expected u8"},
                                      });
  // The same rules one width up: 65535 is the last number accepted, and the error names u16 rather
  // than a general integer type.
  expect_outcomes(read_u16_from_value, {
                                           {"65535", "ok"},
                                           {"65536", "invalid value: integer `65536`, expected u16"},
                                           {"-1", "invalid value: integer `-1`, expected u16"},
                                           {"80.0", "invalid type: floating point `80.0`, expected u16"},
                                       });
  // 4294967295 is two to the power 32 less one, the last number that fits, and the next one is
  // refused instead of wrapping to 0.
  expect_outcomes(read_u32_from_value,
                  {
                      {"4294967295", "ok"},
                      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
                      {"[]", "invalid type: sequence, expected u32"},
                  });
  // 18446744073709551616 is two to the power 64 and fits no 64-bit integer, so the parsed value is
  // a floating point number and the refusal speaks of a type, with the number printed in its
  // rounded form. The most negative signed number is still an integer and so gives an invalid
  // value.
  expect_outcomes(
      read_u64_from_value,
      {
          {"18446744073709551615", "ok"},
          {"18446744073709551616", "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
          {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u64"},
          {"true", "invalid type: boolean `true`, expected u64"},
      });
  // An exponent makes a number floating point even when it is whole: 1e3 is refused and printed as
  // 1000.0. The type is named usize in the message, which sets this reader apart from the u64 one
  // with the same upper limit.
  expect_outcomes(read_size_from_value, {
                                            {"18446744073709551615", "ok"},
                                            {"-1", "invalid value: integer `-1`, expected usize"},
                                            {"1e3", "invalid type: floating point `1000.0`, expected usize"},
                                        });
  // The tables above see only "ok", so the top values are read once more to show that nothing is
  // cut off or wrapped on the way out.
  EXPECT_EQ(read_u8_from_value(parse("255")).value(), 255);
  EXPECT_EQ(read_u64_from_value(parse("18446744073709551615")).value(), 18446744073709551615ull);
}

// The tail of the error for an unknown theme, compared word for word, so a name added, dropped or
// moved in the reader's table has to change here too. Names that stand for one theme are
// neighbours: AcidStorm, Dark, Magma and Redline all read as Dark.
constexpr std::string_view kThemeNames =
    "expected one of `AcidStorm`, `Dark`, `Magma`, `Redline`, `Glacier`, `Light`, `System`, `Bubblegum`, "
    "`Synthwave`, `Ultraviolet`, `Voltage`, `Aurora`, `Riptide`, `HighContrast`, `Oled`";

TEST(ScalarReaders, ThemeNamesAndForms) {
  // Several names lead to one theme, so what is read need not be what was written: Voltage,
  // Bubblegum and Ultraviolet all give Synthwave. The last two rows use the other spelling of a
  // choice without data, an object with the name as its single key and null as its value.
  const struct {
    std::string_view json;
    UiTheme theme;
  } names[] = {
      {R"("Dark")", UiTheme::Dark},           {R"("Magma")", UiTheme::Dark},
      {R"("AcidStorm")", UiTheme::Dark},      {R"("Redline")", UiTheme::Dark},
      {R"("Glacier")", UiTheme::Light},       {R"("Voltage")", UiTheme::Synthwave},
      {R"("Bubblegum")", UiTheme::Synthwave}, {R"("Ultraviolet")", UiTheme::Synthwave},
      {R"("Riptide")", UiTheme::Aurora},      {R"("Oled")", UiTheme::Oled},
      {R"({"Light": null})", UiTheme::Light}, {R"({"HighContrast": null})", UiTheme::HighContrast},
  };
  for (const auto& n : names) {
    auto t = read_ui_theme_from_value(parse(n.json));
    // ASSERT here, because the next line reads the value and there is none after a failure.
    ASSERT_TRUE(t) << n.json << ": " << t.error().text();
    EXPECT_EQ(*t, n.theme) << n.json;
  }
  // The number of keys is checked before the names: two valid names in one object, or no key at
  // all, give the same complaint about a single key. Names are case sensitive in both spellings.
  // In the object form only null is allowed as the value, since these choices carry no data.
  expect_outcomes(
      read_ui_theme_from_value,
      {
          {R"("dark")", std::string("unknown variant `dark`, ").append(kThemeNames)},
          {R"({"Light": 1})", "invalid type: integer `1`, expected unit"},
          {R"({"Light": "x"})", "invalid type: string \"x\", expected unit"},
          {R"({})", "invalid value: map, expected map with a single key"},
          {R"({"Dark": null, "Light": null})", "invalid value: map, expected map with a single key"},
          {R"({"dark": null})", std::string("unknown variant `dark`, ").append(kThemeNames)},
          {R"(null)", "invalid type: null, expected string or map"},
          {R"(2)", "invalid type: integer `2`, expected string or map"},
          {R"(["Dark"])", "invalid type: sequence, expected string or map"},
      });
}

TEST(ScalarReaders, OtherEnumerations) {
  // The wording depends on how many names exist: two are joined as "expected A or B", while three
  // or more are introduced by "expected one of". The velocity units below show the second form.
  expect_outcomes(read_density_from_value,
                  {
                      {R"("Compact")", "ok"},
                      {R"("compact")", "unknown variant `compact`, expected `Comfortable` or `Compact`"},
                  });
  // The reader takes the stored name of the unit only; the usual symbol m/s is just another
  // unknown name.
  expect_outcomes(
      read_velocity_unit_from_value,
      {
          {R"("MetersPerSecond")", "ok"},
          {R"("m/s")", "unknown variant `m/s`, expected one of `Knots`, `MetersPerSecond`, `Mph`"},
      });
  expect_outcomes(read_temp_unit_from_value,
                  {
                      {R"({"Celsius": null})", "ok"},
                      {R"("Kelvin")", "unknown variant `Kelvin`, expected `Fahrenheit` or `Celsius`"},
                  });
  // Utc and UTC differ only in case, and the second is refused. A boolean is neither of the two
  // shapes a choice may take, so it fails on its type before any name is looked up.
  expect_outcomes(read_time_display_from_value,
                  {
                      {R"("Utc")", "ok"},
                      {R"("UTC")", "unknown variant `UTC`, expected `SiteLocal` or `Utc`"},
                      {R"(true)", "invalid type: boolean `true`, expected string or map"},
                  });
  // Reads one name from each spelling back to its enumerator, since the tables would also pass if
  // every name led to the same one.
  EXPECT_EQ(read_velocity_unit_from_value(parse(R"("Mph")")).value(), VelocityUnit::Mph);
  EXPECT_EQ(read_time_display_from_value(parse(R"({"Utc": null})")).value(), TimeDisplay::Utc);
}

TEST(ScalarReaders, AccentListsAndMaps) {
  // Null means no accent and is a success; otherwise exactly three numbers from 0 to 255 are
  // needed. Elements are read in order, so the four-element array with -3 in third place fails on
  // -3 before its extra element is noticed. Too few elements name the length wanted, too many use
  // the general surplus message.
  expect_outcomes(read_accent_from_value,
                  {
                      {"null", "ok"},
                      {"[255, 128, 0]", "ok"},
                      {"[]", "invalid length 0, expected an array of length 3"},
                      {"[1, 2]", "invalid length 2, expected an array of length 3"},
                      {"[1, 2, 3, 4]", "invalid length 4, expected fewer elements in array"},
                      {"[256, 0, 0]", "invalid value: integer `256`, expected u8"},
                      {"[1, 2, -3, 4]", "invalid value: integer `-3`, expected u8"},
                      {R"("#ff8000")", "invalid type: string \"#ff8000\", expected an array of length 3"},
                      {"{}", "invalid type: map, expected an array of length 3"},
                  });
  // Null has to come back as an empty optional, which "ok" alone does not show, since black would
  // look the same in the table.
  EXPECT_EQ(read_accent_from_value(parse("null")).value(), std::nullopt);
  EXPECT_EQ(read_accent_from_value(parse("[255, 128, 0]")).value(), (Rgb{255, 128, 0}));

  // Elements are not converted, so a number in the list fails all of it. Empty strings are kept,
  // and null is not taken for an empty list.
  expect_outcomes(read_string_list_from_value,
                  {
                      {"[]", "ok"},
                      {R"(["a", ""])", "ok"},
                      {R"(["a", 1])", "invalid type: integer `1`, expected a string"},
                      {"null", "invalid type: null, expected a sequence"},
                      {R"("a")", "invalid type: string \"a\", expected a sequence"},
                  });
  // The values must be strings, while the keys are free text. This differs from the opacity map,
  // where the keys too are checked against a list of names.
  expect_outcomes(read_string_map_from_value,
                  {
                      {"{}", "ok"},
                      {R"({"REF": 1})", "invalid type: integer `1`, expected a string"},
                      {"[]", "invalid type: sequence, expected a map"},
                      {"null", "invalid type: null, expected a map"},
                  });
  // Keys that differ only in case are separate entries, and the order is by byte value: "B" comes
  // before "a" because capitals have lower codes than small letters.
  const StringMap m = read_string_map_from_value(parse(R"({"b": "1", "B": "2", "a": "3"})")).value();
  EXPECT_EQ(m, (StringMap{{"B", "2"}, {"a", "3"}, {"b", "1"}}));
  EXPECT_EQ(m.begin()->first, "B");
}

// Each lookup answers with the field's place in the record, and with the number of fields when the
// key is unknown. So 110 means that no settings key matched, 8 the same for a marker and 7 for a
// bookmark. A field inserted in the middle shifts each index after it, and with it the array form,
// which goes by the same order.
TEST(SettingsKeyTable, ExactKeysOnly) {
  EXPECT_EQ(settings_field_index("default_site"), 0u);
  EXPECT_EQ(settings_field_index("theme"), 2u);
  EXPECT_EQ(settings_field_index("custom_tile_attribution"), 21u);
  EXPECT_EQ(settings_field_index("alert_rollup_window_min"), 84u);
  EXPECT_EQ(settings_field_index("tile_disk_cache_mb"), 109u);
  // Near misses must not match: other case, a space on either side, one letter too many, and the
  // empty key. The key zdr_min_db is a real name, but it belongs to the detector record and not to
  // the top level.
  for (std::string_view other : {"Theme", "THEME", " theme", "theme ", "zdr_min_db", "", "themes"})
    EXPECT_EQ(settings_field_index(other), 110u) << other;
  // The index agrees with the array form: a marker array without its latitude is reported as
  // length 2.
  EXPECT_EQ(marker_field_index("lat"), 2u);
  for (std::string_view other : {"latitude", "Lat", "ids"}) EXPECT_EQ(marker_field_index(other), 8u) << other;
  EXPECT_EQ(bookmark_field_index("span_min"), 6u);
  EXPECT_EQ(bookmark_field_index("x "), 7u);
  EXPECT_EQ(plugin_config_field_index("enabled"), 4u);
  EXPECT_EQ(plugin_config_field_index("Enabled"), 5u);
  EXPECT_EQ(alert_rule_field_index("combine"), 11u);
  EXPECT_EQ(alert_rule_field_index("rule"), 12u);
  EXPECT_EQ(workspace_field_index("chrome"), 7u);
  EXPECT_EQ(workspace_field_index("Name"), 8u);
  EXPECT_EQ(pane_snap_field_index("thresholds"), 9u);
  EXPECT_EQ(pane_snap_field_index("panes"), 10u);
  EXPECT_EQ(detector_tuning_field_index("glm_fed_window_min"), 4u);
  EXPECT_EQ(detector_tuning_field_index("glm"), 5u);
  EXPECT_EQ(key_modifiers_field_index("command"), 4u);
  EXPECT_EQ(key_modifiers_field_index("cmd"), 5u);
}

// --- placefiles, field opacity, views ------------------------------------------

constexpr std::string_view kOverlayNames =
    "expected one of `Mrms`, `Hrrr`, `Rotation`, `Mesh`, `AzShear`, `Lightning`, `PrecipRate`, `Qpe1h`, "
    "`Qpe24h`, `Cape`, `Srh`, `PrecipType`, `FlashFlood`, `Vil`, `EchoTops`, `HailSwath`, `Hca`, "
    "`UpdraftHelicity`, `Smoke`, `Mosaic`, `CompositeLocal`, `VilLocal`, `VilDensity`, `EtopLocal`, "
    "`HailMehs`, `HailPosh`, `Snowfall`, `SnowAnalysis`, `GlobalMslp`, `GlobalHeight500`, `GlobalTemp2m`, "
    "`GlobalWind10m`, `GlobalPrecip`, `SnowBands`, `ThunderProb`, `GlmFed`, `ModelDiff`";

TEST(PlacefileReader, Cases) {
  // A url and the enabled flag are required and the opacity is not. An opacity of -1 passes
  // because only its type is checked. One faulty entry fails the whole list: the first object in
  // the two-entry case is complete, yet the result is the error of the second.
  expect_outcomes(
      read_placefile_configs_from_value,
      {
          {R"([])", "ok"},
          {R"([{"url": "u", "enabled": true}])", "ok"},
          {R"([["u", true]])", "ok"},
          {R"([{"url": "u", "enabled": true, "opacity": -1}])", "ok"},
          {R"([{"url": "u"}])", "missing field `enabled`"},
          {R"([{}])", "missing field `url`"},
          {R"([{"URL": "u", "enabled": true}])", "missing field `url`"},
          {R"([{"url": "u", "enabled": true, "opacity": "1"}])", "invalid type: string \"1\", expected f32"},
          {R"([{"url": "u", "enabled": 1}])", "invalid type: integer `1`, expected a boolean"},
          {R"([{"url": null, "enabled": true}])", "invalid type: null, expected a string"},
          {R"(["u"])", "invalid type: string \"u\", expected struct PlacefileConfig"},
          {R"([[]])", "invalid length 0, expected struct PlacefileConfig with 3 elements"},
          {R"([["u"]])", "invalid length 1, expected struct PlacefileConfig with 3 elements"},
          {R"([["u", true, 1, 2]])", "invalid length 4, expected fewer elements in array"},
          {R"([{"url": "u", "enabled": true}, {"url": "v"}])", "missing field `enabled`"},
          {R"(null)", "invalid type: null, expected a sequence"},
      });
  // Three entries reach the opacity by three routes: left out, as the third array element, and by
  // key as an integer. The integer 1 is accepted where a float is wanted, although the reverse is
  // refused for the integer readers.
  auto p = read_placefile_configs_from_value(parse(
      R"([{"url": "u", "enabled": true}, ["v", false, 2.5], {"url": "w", "enabled": true, "opacity": 1}])"));
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(*p, (std::vector<PlacefileConfig>{{"u", true, 1.0f}, {"v", false, 2.5f}, {"w", true, 1.0f}}));
}

TEST(FieldOpacityReader, Cases) {
  // Here the keys are data, namely overlay names, so an unknown one is an error. In a record an
  // unknown key is skipped instead. Null is not a way to clear an entry, because each value has to
  // be a number.
  expect_outcomes(read_field_opacity_from_value,
                  {
                      {R"({})", "ok"},
                      {R"({"mrms": 0.5})", std::string("unknown variant `mrms`, ").append(kOverlayNames)},
                      {R"({"Mrms": null})", "invalid type: null, expected f32"},
                      {R"({"Mrms": "0.5"})", "invalid type: string \"0.5\", expected f32"},
                      {R"([])", "invalid type: sequence, expected a map"},
                      {R"(null)", "invalid type: null, expected a map"},
                  });
  // The number 2.5 stays as given, as opacities are not held to the range from 0 to 1, and the
  // integer 1 becomes 1.0.
  const FieldOpacity f =
      read_field_opacity_from_value(parse(R"({"Mrms": 0.5, "Hrrr": 1, "GlmFed": 2.5})")).value();
  EXPECT_EQ(
      f, (FieldOpacity{
             {GridOverlayKind::Mrms, 0.5f}, {GridOverlayKind::Hrrr, 1.0f}, {GridOverlayKind::GlmFed, 2.5f}}));
}

TEST(StartViewReader, Cases) {
  // The whole view may be null, but once one is given all four members are required. Missing ones
  // are reported in declaration order, not in the order of the text: with X and Y in capitals both
  // are unknown keys, and the lower-case x is the first one named.
  expect_outcomes(
      read_start_view_from_value,
      {
          {R"(null)", "ok"},
          {R"({"site": "K", "x": 5, "y": 1, "zoom": 2})", "ok"},
          {R"(["K", 5, 1, 2])", "ok"},
          {R"({"site": "K", "x": 5, "y": 1})", "missing field `zoom`"},
          {R"({"site": "K", "X": 5, "Y": 1, "zoom": 2})", "missing field `x`"},
          {R"({})", "missing field `site`"},
          {R"({"site": "K", "x": "5", "y": 1, "zoom": 2})", "invalid type: string \"5\", expected f64"},
          {R"(["K", 1, 2])", "invalid length 3, expected struct StartView with 4 elements"},
          {R"([])", "invalid length 0, expected struct StartView with 4 elements"},
          {R"(["K", 1, 2, 3, 4])", "invalid length 5, expected fewer elements in array"},
          {R"("KTLX")", "invalid type: string \"KTLX\", expected struct StartView"},
          {R"(7)", "invalid type: integer `7`, expected struct StartView"},
      });
  // Null gives no view rather than a view of zeros.
  EXPECT_EQ(read_start_view_from_value(parse("null")).value(), std::nullopt);
  // The keys stand in reverse and an unknown one is among them; the result depends on the names
  // alone.
  EXPECT_EQ(read_start_view_from_value(parse(R"({"zoom": 2, "site": "K", "y": 1, "x": 5, "q": {}})")).value(),
            (StartView{"K", 5.0, 1.0, 2.0}));
}

// --- alert zones and rules --------------------------------------------------------------

constexpr std::string_view kTriggerNames =
    "expected one of `Tds`, `Tbss`, `ZdrColumn`, `Rotation`, `ProbSevere`, `GlmFed`, `GlmJump`, `Warning`";

// The messages tell apart the three shapes a choice can have. Tds is a bare name, the Custom sound
// needs one value, and Zone, Marker and Warning need an object with named members. Giving the bare
// name where data is needed is reported by shape, not as an unknown name.
TEST(AlertRuleReader, Cases) {
  // Only the id and the trigger are required. In the array form they are elements 0 and 2 with the
  // optional name between them, so one element and two elements both report length 2, the place
  // where the trigger should be. With three elements the rule is complete, and the other nine take
  // their defaults.
  expect_outcomes(
      read_alert_rules_from_value,
      {
          {R"([])", "ok"},
          {R"(null)", "invalid type: null, expected a sequence"},
          {R"([{"id": "r", "trigger": "Tds", "threshold": 40}])", "ok"},
          {R"([{"id": "r", "trigger": "Tds", "threshold": "40"}])",
           "invalid type: string \"40\", expected f64"},
          {R"([{"id": "r", "trigger": "Tds", "cooldown_min": 65536}])",
           "invalid value: integer `65536`, expected u16"},
          {R"([{"id": "r", "trigger": "Tds", "cooldown_min": -1}])",
           "invalid value: integer `-1`, expected u16"},
          {R"([{"id": "r", "trigger": "Tds", "cooldown_min": 1.5}])",
           "invalid type: floating point `1.5`, expected u16"},
          {R"([{"id": "r", "trigger": "Tds", "enabled": null}])", "invalid type: null, expected a boolean"},
          {R"([{"id": "r", "trigger": "Tds", "sound": "Custom"}])",
           "invalid type: unit variant, expected newtype variant"},
          {R"([{"id": "r", "trigger": "Tds", "sound": {"Custom": 1}}])",
           "invalid type: integer `1`, expected a string"},
          {R"([{"id": "r", "trigger": "Tds", "place": {"Marker": ["m"]}}])",
           "invalid type: sequence, expected struct variant"},
          {R"([{"id": "r", "trigger": "Tds", "place": "Zone"}])",
           "invalid type: unit variant, expected struct variant"},
          {R"([{"id": "r", "trigger": "Tds", "place": "Everywhere"}])",
           "unknown variant `Everywhere`, expected one of `Anywhere`, `Marker`, `Zone`"},
          {R"([{"id": "r", "trigger": {"Warning": {}}}])", "missing field `event_contains`"},
          {R"([{"id": "r", "trigger": {"Warning": {"event_contains": 3}}}])",
           "invalid type: integer `3`, expected a string"},
          {R"([{"id": "r", "trigger": "Warning"}])", "invalid type: unit variant, expected struct variant"},
          {R"([{"id": "r", "trigger": "tds"}])",
           std::string("unknown variant `tds`, ").append(kTriggerNames)},
          {R"([{"id": "r", "trigger": {"Tds": 1}}])", "invalid type: integer `1`, expected unit"},
          {R"([{"id": "r", "trigger": {"Tds": null, "Tbss": null}}])",
           "invalid value: map, expected map with a single key"},
          {R"([{"id": "r", "trigger": "Tds", "combine": "OR"}])",
           "unknown variant `OR`, expected `And` or `Or`"},
          {R"([{"id": "r"}])", "missing field `trigger`"},
          {R"([{"trigger": "Tds"}])", "missing field `id`"},
          {R"([{}])", "missing field `id`"},
          {R"([[]])", "invalid length 0, expected struct AlertRule with 12 elements"},
          {R"([["r"]])", "invalid length 2, expected struct AlertRule with 12 elements"},
          {R"([["r", "n"]])", "invalid length 2, expected struct AlertRule with 12 elements"},
          {R"([["r", "n", "Tds"]])", "ok"},
          {R"([["r", "n", "Tds", null, "Anywhere", false, 10, true, null, false, [], "And", 0]])",
           "invalid length 13, expected fewer elements in array"},
          {R"([["r", "n", "Tds", null, "Anywhere", false, 10, true, null, false, [], "And"]])", "ok"},
          {R"(["r"])", "invalid type: string \"r\", expected struct AlertRule"},
      });
}

TEST(AlertRuleReader, DefaultsAndVariantForms) {
  // The key Enabled with a capital is unknown and therefore skipped, so the rule stays disabled
  // although the text seems to switch it on.
  const auto only = read_alert_rules_from_value(parse(R"([{"id": "r", "trigger": "Tds", "Enabled": true}])"));
  ASSERT_TRUE(only) << only.error().text();
  // The expected rule is a default AlertRule with only the two required fields set. Comparing
  // whole records ties the reader's defaults to those of the type, so the two cannot drift apart.
  AlertRule expected;
  expected.id = "r";
  expected.trigger = dezova::rule_trigger::Tds{};
  EXPECT_EQ(only->at(0), expected);
  // The same defaults as plain numbers and flags. The comparison above would still hold if the
  // type and the reader changed together; these lines would not.
  EXPECT_EQ(only->at(0).cooldown_min, 10);
  EXPECT_FALSE(only->at(0).enabled);
  EXPECT_EQ(only->at(0).combine, RuleCombine::And);

  // The first rule names every field in the object form, the second is an array that stops after
  // nine of the twelve elements, and the third is an object that carries data in its place. The
  // unknown member inside the Warning object is skipped, as it would be at the outer level.
  auto full = read_alert_rules_from_value(parse(R"([{"id": "r", "name": "n", "threshold": 40,
      "trigger": {"Warning": {"event_contains": "Tornado", "extra": 1}}, "place": {"Zone": {"name": "Z"}},
      "urgent": true, "cooldown_min": 0, "enabled": true, "sound": {"Custom": "/a.wav"}, "snapshot": true,
      "conditions": [{"trigger": "Rotation", "threshold": 50}, ["Tds"]], "combine": "Or"},
      ["s", "", {"Rotation": null}, null, {"Anywhere": null}, false, 5, true, null],
      {"id": "t", "trigger": "GlmJump", "place": {"Marker": {"id": "m1"}}, "sound": {"Chime": null}}])"));
  ASSERT_TRUE(full) << full.error().text();
  ASSERT_EQ(full->size(), 3u);
  const AlertRule& a = (*full)[0];
  EXPECT_EQ(a.threshold, 40.0);
  EXPECT_EQ(a.trigger, RuleTrigger(dezova::rule_trigger::Warning{"Tornado"}));
  EXPECT_EQ(a.place, RulePlace(rule_place::Zone{"Z"}));
  EXPECT_EQ(a.sound, AlertSound(alert_sound::Custom{"/a.wav"}));
  // The two conditions are in different forms as well. The second is an array holding only the
  // trigger, so its threshold is empty and not 0.
  EXPECT_EQ(a.conditions, (std::vector<RuleCondition>{{dezova::rule_trigger::Rotation{}, 50.0},
                                                      {dezova::rule_trigger::Tds{}, std::nullopt}}));
  EXPECT_EQ(a.combine, RuleCombine::Or);
  EXPECT_TRUE(a.urgent && a.enabled && a.snapshot);
  EXPECT_EQ(a.cooldown_min, 0);
  EXPECT_EQ((*full)[1].trigger, RuleTrigger(dezova::rule_trigger::Rotation{}));
  EXPECT_EQ((*full)[1].place, RulePlace(rule_place::Anywhere{}));
  EXPECT_EQ((*full)[1].cooldown_min, 5);
  // The array gives null in the place of the sound, which means no sound was chosen.
  EXPECT_EQ((*full)[1].sound, std::nullopt);
  EXPECT_EQ((*full)[2].place, RulePlace(rule_place::Marker{"m1"}));
  EXPECT_EQ((*full)[2].sound, AlertSound(alert_sound::Chime{}));
}

TEST(AlertRuleReader, ConditionsSoundsAndCombine) {
  // A condition has one required field, the trigger, and an optional threshold for which null and
  // absence are equal. Null in place of the whole condition is still an error, since the list
  // holds records and not optional ones.
  expect_outcomes(read_rule_conditions_from_value,
                  {
                      {R"([])", "ok"},
                      {R"([["Tds"]])", "ok"},
                      {R"([{"trigger": "Tds", "threshold": null}])", "ok"},
                      {R"([[]])", "invalid length 0, expected struct RuleCondition with 2 elements"},
                      {R"([["Tds", 1, 2]])", "invalid length 3, expected fewer elements in array"},
                      {R"([{}])", "missing field `trigger`"},
                      {R"([null])", "invalid type: null, expected struct RuleCondition"},
                  });
  // An empty string is a valid value for Custom because the reader asks only for a string; null is
  // not one. The bare name Custom is known but incomplete, so its error differs from that for the
  // lower-case chime.
  expect_outcomes(read_alert_sound_from_value,
                  {
                      {R"("Chime")", "ok"},
                      {R"({"Eas": null})", "ok"},
                      {R"({"Custom": ""})", "ok"},
                      {R"("Custom")", "invalid type: unit variant, expected newtype variant"},
                      {R"({"Custom": null})", "invalid type: null, expected a string"},
                      {R"("chime")",
                       "unknown variant `chime`, expected one of `Chime`, `Ding`, `Siren`, `Alarm`, `Pulse`, "
                       "`Eas`, `Custom`"},
                      {R"(null)", "invalid type: null, expected string or map"},
                  });
  // Zone takes its data as an object with a name, and further members are skipped. A plain string
  // after Marker is not accepted as shorthand for the id.
  expect_outcomes(read_rule_place_from_value,
                  {
                      {R"("Anywhere")", "ok"},
                      {R"({"Zone": {"name": "Home area", "x": [1]}})", "ok"},
                      {R"({"Zone": {}})", "missing field `name`"},
                      {R"({"Marker": "m"})", "invalid type: string \"m\", expected struct variant"},
                  });
  expect_outcomes(read_rule_combine_from_value,
                  {
                      {R"("Or")", "ok"},
                      {R"({"And": 0})", "invalid type: integer `0`, expected unit"},
                  });
  // A choice with named members can be given only as an object. Records such as AlertRule may also
  // be arrays, but that form does not reach into the choices, so the array after Warning is
  // refused even though its one element would fit.
  expect_outcomes(read_rule_trigger_from_value,
                  {
                      {R"({"Warning": {"event_contains": "x"}})", "ok"},
                      {R"({"Warning": ["x"]})", "invalid type: sequence, expected struct variant"},
                  });
  EXPECT_EQ(read_rule_place_from_value(parse(R"({"Zone": {"name": "Home area", "x": 1}})")).value(),
            RulePlace(rule_place::Zone{"Home area"}));
  EXPECT_EQ(read_alert_sound_from_value(parse(R"({"Custom": ""})")).value(),
            AlertSound(alert_sound::Custom{""}));
}

TEST(AlertZoneReader, Cases) {
  // Each corner is an array of exactly two numbers. One number or none gives the error that names
  // the length wanted, and a third number the surplus error. The shape of the ring is not judged:
  // no corners, or a single one, is accepted, so code that needs an area has to check for it.
  expect_outcomes(
      read_alert_polygons_from_value,
      {
          {R"([{"name": "z", "ring": []}])", "ok"},
          {R"([{"name": "z", "ring": [[1, 2], [3.5, -4]]}])", "ok"},
          {R"([["z", [[1, 2]]]])", "ok"},
          {R"([{"name": "z", "ring": [[1, 2, 3]]}])", "invalid length 3, expected fewer elements in array"},
          {R"([{"name": "z", "ring": [[1]]}])", "invalid length 1, expected an array of length 2"},
          {R"([{"name": "z", "ring": [[]]}])", "invalid length 0, expected an array of length 2"},
          {R"([{"name": "z", "ring": ["x"]}])", "invalid type: string \"x\", expected an array of length 2"},
          {R"([{"name": "z", "ring": [[1, "2"]]}])", "invalid type: string \"2\", expected f64"},
          {R"([{"name": "z", "ring": null}])", "invalid type: null, expected a sequence"},
          {R"([{"name": "z"}])", "missing field `ring`"},
          {R"([{}])", "missing field `name`"},
          {R"([[]])", "invalid length 0, expected struct AlertPolygon with 2 elements"},
          {R"([["z"]])", "invalid length 1, expected struct AlertPolygon with 2 elements"},
          {R"([["z", [], 1]])", "invalid length 3, expected fewer elements in array"},
          {R"([1])", "invalid type: integer `1`, expected struct AlertPolygon"},
      });
  // Checks that corners keep their order and that neither number of a pair is swapped with the
  // other.
  EXPECT_EQ(read_alert_ring_from_value(parse("[[1, 2], [3.5, -4]]")).value(),
            (std::vector<LonLat>{{1.0, 2.0}, {3.5, -4.0}}));
}

// --- plug-ins, radio streams, detectors, held pushes ------------------------------------

TEST(PluginReader, Cases) {
  // The enabled flag is required and stands last, at index 4, after two optional fields. The array
  // with a name and a command therefore reports length 4 and not 2, the same as the array that
  // gives four elements. To be complete, the array form has to spell out the arguments and the
  // refresh time.
  expect_outcomes(
      read_plugin_configs_from_value,
      {
          {R"([{"name": "p", "command": "c", "enabled": true}])", "ok"},
          {R"([{"name": "p", "command": "c"}])", "missing field `enabled`"},
          {R"([{"command": "c"}])", "missing field `name`"},
          {R"([["p", "c"]])", "invalid length 4, expected struct PluginConfig with 5 elements"},
          {R"([["p", "c", ["-x"], 5]])", "invalid length 4, expected struct PluginConfig with 5 elements"},
          {R"([["p"]])", "invalid length 1, expected struct PluginConfig with 5 elements"},
          {R"([["p", "c", [], 60, true]])", "ok"},
          {R"([["p", "c", [], 60, true, 0]])", "invalid length 6, expected fewer elements in array"},
          {R"([{"name": "p", "command": "c", "enabled": "yes"}])",
           "invalid type: string \"yes\", expected a boolean"},
          {R"([{"name": "p", "command": "c", "enabled": true, "args": null}])",
           "invalid type: null, expected a sequence"},
          {R"([{"name": "p", "command": "c", "enabled": true, "refresh_secs": -1}])",
           "invalid value: integer `-1`, expected u32"},
          {R"([false])", "invalid type: boolean `false`, expected struct PluginConfig"},
      });
  // The optional fields come out as no arguments and a refresh of 60 seconds.
  EXPECT_EQ(
      read_plugin_configs_from_value(parse(R"([{"name": "p", "command": "c", "enabled": true}])")).value(),
      (std::vector<PluginConfig>{{"p", "c", {}, 60, true}}));
}

TEST(RadioStreamReader, Cases) {
  // Both fields are required, so here the reported length is simply the number of elements given.
  // The first case mixes an object and an array in one list.
  expect_outcomes(read_nwr_streams_from_value,
                  {
                      {R"([{"name": "n", "url": "u"}, ["m", "v"]])", "ok"},
                      {R"([{"name": "n"}])", "missing field `url`"},
                      {R"([["n"]])", "invalid length 1, expected struct NwrStream with 2 elements"},
                      {R"([["n", "u", "x"]])", "invalid length 3, expected fewer elements in array"},
                      {R"(["n"])", "invalid type: string \"n\", expected struct NwrStream"},
                      {R"({})", "invalid type: map, expected a sequence"},
                  });
}

TEST(DetectorReader, Cases) {
  // No field of this record has a default, so a partial object fails even though the settings can
  // do without the whole record. The window must be written as an integer, so 15.0 is refused, but
  // it may be negative. The fields before it accept integers, and the error tells which ones are
  // single (f32) and which double precision (f64).
  expect_outcomes(
      read_detector_tuning_from_value,
      {
          {R"([60, 1, 1, 0.05, 15])", "ok"},
          {R"({"tbss_core_dbz": 60, "zdr_min_db": 1, "zdr_min_depth_km": 1, "glm_fed_cell_deg": 0.05,
           "glm_fed_window_min": -30})",
           "ok"},
          {R"({"tbss_core_dbz": 60, "zdr_min_db": 1, "zdr_min_depth_km": 1, "glm_fed_cell_deg": 0.05})",
           "missing field `glm_fed_window_min`"},
          {R"({"tbss_core_dbz": 60})", "missing field `zdr_min_db`"},
          {R"([60, 1, 1, 0.05])", "invalid length 4, expected struct DetectorTuning with 5 elements"},
          {R"([60, 1, 1, 0.05, 15, 0])", "invalid length 6, expected fewer elements in array"},
          {R"([60, 1, 1, 0.05, 15.0])", "invalid type: floating point `15.0`, expected i64"},
          {R"([60, 1, 1, 0.05, 9223372036854775808])",
           "invalid value: integer `9223372036854775808`, expected i64"},
          {R"([60, "1", 1, 0.05, 15])", "invalid type: string \"1\", expected f32"},
          {R"([60, 1, true, 0.05, 15])", "invalid type: boolean `true`, expected f64"},
          {R"(null)", "invalid type: null, expected struct DetectorTuning"},
      });
  // The fractions 1.5 and 0.125 are exact in binary, so the comparison needs no tolerance in
  // either precision.
  const DetectorTuning d =
      read_detector_tuning_from_value(parse(R"({"tbss_core_dbz": 60, "zdr_min_db": 1.5, "zdr_min_depth_km": 2,
          "glm_fed_cell_deg": 0.125, "glm_fed_window_min": -30})"))
          .value();
  EXPECT_EQ(d, (DetectorTuning{60.0f, 1.5f, 2.0, 0.125, -30}));
}

TEST(HeldPushReader, Cases) {
  // A held entry is a bare pair of strings without field names, so an object is refused even when
  // it has one key and one string value. The error speaks of a tuple because there is no record
  // name to give. A bad second pair fails the list although the first is sound.
  expect_outcomes(read_quiet_pending_from_value,
                  {
                      {R"([])", "ok"},
                      {R"([["t", "b"]])", "ok"},
                      {R"([["t"]])", "invalid length 1, expected a tuple of size 2"},
                      {R"([[]])", "invalid length 0, expected a tuple of size 2"},
                      {R"([["t", 1]])", "invalid type: integer `1`, expected a string"},
                      {R"([["a", "b", "c"]])", "invalid length 3, expected fewer elements in array"},
                      {R"([{"a": "b"}])", "invalid type: map, expected a tuple of size 2"},
                      {R"([["a", "b"], ["c"]])", "invalid length 1, expected a tuple of size 2"},
                      {R"(null)", "invalid type: null, expected a sequence"},
                  });
  // The order of the entries is kept, and an empty first string is a valid one, not a missing one.
  EXPECT_EQ(read_quiet_pending_from_value(parse(R"([["t", "b"], ["", "x"]])")).value(),
            (std::vector<TextPair>{{"t", "b"}, {"", "x"}}));
}

// --- workspaces -------------------------------------------------------------------------

constexpr std::string_view kMomentNames =
    "expected one of `Reflectivity`, `Velocity`, `SpectrumWidth`, `DifferentialReflectivity`, "
    "`DifferentialPhase`, `SpecificDifferentialPhase`, `CorrelationCoefficient`";

TEST(WorkspaceReader, Cases) {
  // The name and the panes are required, the rest have defaults. An absent "active" is 0, but null
  // is refused, because only optional fields take null. Errors from deeper records come up
  // unchanged and without a path: the pane that has only a site reports its missing moment just as
  // it would when read alone.
  expect_outcomes(
      read_workspaces_from_value,
      {
          {R"([])", "ok"},
          {R"(null)", "invalid type: null, expected a sequence"},
          {R"([{"name": "w", "panes": []}])", "ok"},
          {R"([{}])", "missing field `name`"},
          {R"([{"Name": "w", "panes": []}])", "missing field `name`"},
          {R"([{"name": "w"}])", "missing field `panes`"},
          {R"([["w"]])", "invalid length 1, expected struct Workspace with 8 elements"},
          {R"([[]])", "invalid length 0, expected struct Workspace with 8 elements"},
          {R"([["w", []]])", "ok"},
          {R"([["w", [], 0, false, [], false, [], null, 1]])",
           "invalid length 9, expected fewer elements in array"},
          {R"([{"name": "w", "panes": [], "active": null}])", "invalid type: null, expected usize"},
          {R"([{"name": "w", "panes": [], "active": -1}])", "invalid value: integer `-1`, expected usize"},
          {R"([{"name": "w", "panes": [], "active": 1.5}])",
           "invalid type: floating point `1.5`, expected usize"},
          // Entries are read in key order: `active` comes before the missing keys and before `name`.
          {R"([{"active": -1}])", "invalid value: integer `-1`, expected usize"},
          {R"([{"name": 1, "panes": [], "active": -1}])", "invalid value: integer `-1`, expected usize"},
          {R"([{"name": "w", "panes": [], "chrome": "open"}])",
           "invalid type: string \"open\", expected struct Chrome"},
          {R"([{"name": "w", "panes": [], "chrome": {"drawer": 1}}])",
           "invalid type: integer `1`, expected a string"},
          {R"([{"name": "w", "panes": [], "chrome": [false, false, false, null, 1]}])",
           "invalid length 5, expected fewer elements in array"},
          {R"([{"name": "w", "panes": [{"site": null}]}])", "missing field `moment`"},
          {R"(["w"])", "invalid type: string \"w\", expected struct Workspace"},
      });
  // Four workspaces cover the ways to give the chrome: absent, as an array with one flag, as an
  // empty object and as null. The second uses the array form for the workspace too and fills all
  // eight places.
  auto w =
      read_workspaces_from_value(parse(R"([{"name": "w", "panes": []}, ["v", [], 2, true, ["Cells"], true,
      ["mrms"], [true]], {"name": "u", "panes": [], "chrome": {}}, {"name": "t", "panes": [], "chrome": null}])"));
  ASSERT_TRUE(w) << w.error().text();
  EXPECT_EQ((*w)[0], (Workspace{"w", {}, 0, false, {}, false, {}, std::nullopt}));
  EXPECT_EQ((*w)[1],
            (Workspace{"v", {}, 2, true, {"Cells"}, true, {"mrms"}, Chrome{true, false, false, {}}}));
  // An empty object means that a chrome was saved and every part of it has its default; null, like
  // an absent key, means that none was saved. The two must not be merged.
  EXPECT_EQ((*w)[2].chrome, Chrome{});
  EXPECT_EQ((*w)[3].chrome, std::nullopt);
}

TEST(WorkspaceReader, ChromeForms) {
  // Every field of this record has a default, so an empty array and an empty object are both
  // complete. That is unlike the records with required fields, where an empty array reports a
  // length error. Null is accepted here because the reader gives an optional chrome.
  expect_outcomes(read_chrome_from_value,
                  {
                      {R"(null)", "ok"},
                      {R"({})", "ok"},
                      {R"([])", "ok"},
                      {R"([true])", "ok"},
                      {R"({"drawer": "layers", "x": 1})", "ok"},
                      {R"({"panel_open": 1})", "invalid type: integer `1`, expected a boolean"},
                      {R"(3)", "invalid type: integer `3`, expected struct Chrome"},
                  });
  // The empty array yields a chrome with defaults, not an absent one, and a single element sets
  // only the first flag.
  EXPECT_EQ(read_chrome_from_value(parse("[]")).value(), Chrome{});
  EXPECT_EQ(read_chrome_from_value(parse("[true]")).value(), (Chrome{true, false, false, std::nullopt}));
  EXPECT_EQ(read_chrome_from_value(parse(R"({"drawer": "layers"})")).value(),
            (Chrome{false, false, false, "layers"}));
}

TEST(PaneReader, Cases) {
  // The text stops before its closing brace on purpose. One copy gets a null site and the brace,
  // the other only the brace, so the two cases differ in nothing but that key.
  constexpr std::string_view kPane =
      R"({"moment": "Velocity", "tilt": 2, "basemap": "osm", "lon": 5, "lat": 1,
      "zoom": 6)";
  const std::string with_site = std::string(kPane) + R"(, "site": null})";
  const std::string no_site = std::string(kPane) + "}";
  // The site is optional but comes first, so the array form needs null to hold its place. Three
  // elements report length 4: the flag at index 3 has a default, and the basemap at index 4 is the
  // first required one missing. Eight elements are enough, since the last two have defaults. A
  // tilt written as 2.0 is refused.
  expect_outcomes(
      read_pane_snaps_from_value,
      {
          {"[" + no_site + "]", "ok"},
          {"[" + with_site + "]", "ok"},
          {R"([[]])", "invalid length 0, expected struct PaneSnap with 10 elements"},
          {R"([[null]])", "invalid length 1, expected struct PaneSnap with 10 elements"},
          {R"([[null, "Reflectivity", 0]])", "invalid length 4, expected struct PaneSnap with 10 elements"},
          {R"([[null, "Reflectivity", 0, false, "osm", 1, 2, 3]])", "ok"},
          {R"([[null, "Reflectivity", 0, false, "osm", 1, 2, 3, [], [], 0]])",
           "invalid length 11, expected fewer elements in array"},
          {R"([{}])", "missing field `moment`"},
          {R"([{"moment": "Velocity"}])", "missing field `tilt`"},
          {R"([[null, "Reflectivity", 2.0]])", "invalid type: floating point `2.0`, expected usize"},
          {R"([[null, "velocity"]])", std::string("unknown variant `velocity`, ").append(kMomentNames)},
          {R"([[5]])", "invalid type: integer `5`, expected a string"},
          {R"([7])", "invalid type: integer `7`, expected struct PaneSnap"},
      });
  auto panes =
      read_pane_snaps_from_value(parse("[" + no_site + R"(, ["KTLX", "CorrelationCoefficient", 0, true,
      "sat", 1, 2, 3]])"));
  ASSERT_TRUE(panes) << panes.error().text();
  // The longitude comes before the latitude in this record, 5 and then 1. A marker has them the
  // other way round, so the numbers of one array form cannot be copied into the other.
  EXPECT_EQ((*panes)[0],
            (PaneSnap{std::nullopt, dezova::Moment::Velocity, 2, false, "osm", 5.0, 1.0, 6.0, {}, {}}));
  EXPECT_EQ(
      (*panes)[1],
      (PaneSnap{"KTLX", dezova::Moment::CorrelationCoefficient, 0, true, "sat", 1.0, 2.0, 3.0, {}, {}}));
}

TEST(PaneReader, Thresholds) {
  // Thresholds are a list of pairs, each with a moment and a number. The name of the moment is
  // read first, so a pair with an unknown name fails on that name. A bare name without its own
  // brackets is a string where a pair is wanted.
  expect_outcomes(
      read_thresholds_from_value,
      {
          {R"([])", "ok"},
          {R"([["Velocity", 5]])", "ok"},
          {R"([["Velocity"]])", "invalid length 1, expected a tuple of size 2"},
          {R"([[]])", "invalid length 0, expected a tuple of size 2"},
          {R"([["Velocity", 1, 2]])", "invalid length 3, expected fewer elements in array"},
          {R"(["Velocity"])", "invalid type: string \"Velocity\", expected a tuple of size 2"},
          {R"([["Velocity", "1"]])", "invalid type: string \"1\", expected f32"},
          {R"([["velocity", 1]])", std::string("unknown variant `velocity`, ").append(kMomentNames)},
          {R"(null)", "invalid type: null, expected a sequence"},
      });
  // Because this is a list and not a map, the two Velocity pairs both stay, in the order given;
  // the reader neither merges nor rejects repeats. The number 1e39 is beyond the largest float,
  // about 3.4e38.
  const Thresholds t =
      read_thresholds_from_value(parse(R"([["Velocity", 5], ["Velocity", 1e39], ["Reflectivity", -2.5]])"))
          .value();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], (std::pair{dezova::Moment::Velocity, 5.0f}));
  EXPECT_EQ(t[1].first, dezova::Moment::Velocity);
  EXPECT_EQ(t[1].second, std::numeric_limits<float>::max());  // held to the float range
  EXPECT_EQ(t[2], (std::pair{dezova::Moment::Reflectivity, -2.5f}));
}

// --- key bindings ------------------------------------------------------------------------

constexpr std::string_view kCtrlK =
    R"({"modifiers": {"alt": false, "ctrl": true, "shift": false, "mac_cmd": false, "command": false},
        "logical_key": "K"})";

// Both arguments are pasted in as JSON, so a plain action has to bring its own quotation marks.
// The result is a list with one record, which is the shape the key binding reader takes.
std::string binding(std::string_view shortcut, std::string_view action) {
  return "[{\"shortcut\": " + std::string(shortcut) + ", \"action\": " + std::string(action) + "}]";
}

TEST(KeyBindingReader, Records) {
  // A string copy of the constant, because the texts below are joined with + and a string literal
  // cannot be joined to a view that way.
  const std::string k(kCtrlK);
  // All five modifier flags are required in both forms: leaving one out is an error rather than
  // false, and neither null nor 1 stands for a flag. The shortcut, its modifiers and the binding
  // may each be an object or an array, independently of one another. The last case takes F35, the
  // highest function key among the names.
  expect_outcomes(
      read_keybinds_from_value,
      {
          {R"([])", "ok"},
          {R"(null)", "invalid type: null, expected a sequence"},
          {R"({})", "invalid type: map, expected a sequence"},
          {binding(k, R"("CommandSearch")"), "ok"},
          {"[{\"shortcut\": " + k + "}]", "missing field `action`"},
          {R"([{}])", "missing field `shortcut`"},
          {"[{\"shortcut\": " + k + R"(, "action": "TiltUp", "note": "x"})" + "]", "ok"},
          {"[[" + k + "]]", "invalid length 1, expected struct Binding with 2 elements"},
          {"[[" + k + R"(, "TiltUp", 1]])", "invalid length 3, expected fewer elements in array"},
          {R"([[]])", "invalid length 0, expected struct Binding with 2 elements"},
          {R"(["x"])", "invalid type: string \"x\", expected struct Binding"},
          {binding(R"({"modifiers": [false, true, false, false, false], "logical_key": "K"})", R"("TiltUp")"),
           "ok"},
          {binding(R"({"modifiers": {"alt": false, "ctrl": true, "shift": false, "mac_cmd": false},
                   "logical_key": "K"})",
                   R"("TiltUp")"),
           "missing field `command`"},
          {binding(R"({"modifiers": [false, 1, false, false, false], "logical_key": "K"})", R"("TiltUp")"),
           "invalid type: integer `1`, expected a boolean"},
          {binding(R"({"modifiers": [false, null, false, false, false], "logical_key": "K"})", R"("TiltUp")"),
           "invalid type: null, expected a boolean"},
          {binding(R"({"modifiers": [false], "logical_key": "K"})", R"("TiltUp")"),
           "invalid length 1, expected struct Modifiers with 5 elements"},
          {binding(R"({"modifiers": "ctrl", "logical_key": "K"})", R"("TiltUp")"),
           "invalid type: string \"ctrl\", expected struct Modifiers"},
          {binding(R"({"logical_key": "K"})", R"("TiltUp")"), "missing field `modifiers`"},
          {binding(R"([[false, false, false, false, false]])", R"("TiltUp")"),
           "invalid length 1, expected struct KeyboardShortcut with 2 elements"},
          {binding(R"(1)", R"("TiltUp")"), "invalid type: integer `1`, expected struct KeyboardShortcut"},
          {binding(R"([[false, false, false, false, false], "F35"])", R"("TiltUp")"), "ok"},
      });
  // Key names: exact, the 117 names listed.
  for (std::string_view bad : {"k", "F36"}) {
    // The full message lists all 117 names, so only its beginning and its end are compared. A
    // change in the middle of the list would pass here. The lower-case k shows that letter keys
    // are case sensitive, and F36 is one past the last function key.
    const auto r = read_keybinds_from_value(parse(binding(
        "{\"modifiers\": [false, false, false, false, false], \"logical_key\": \"" + std::string(bad) + "\"}",
        R"("TiltUp")")));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message.starts_with("unknown variant `" + std::string(bad) +
                                              "`, expected one of `ArrowDown`, `ArrowLeft`, "))
        << r.error().message;
    EXPECT_TRUE(r.error().message.ends_with("`SuperRight`, `IntlBackslash`")) << r.error().message;
  }
  auto b = read_keybinds_from_value(parse(binding(k, R"({"Palette": {"SetMoment": ["Velocity", true]}})")));
  ASSERT_TRUE(b) << b.error().text();
  // The flags go in the order alt, ctrl, shift, mac_cmd, command, so the single true in second
  // place is ctrl.
  EXPECT_EQ(b->at(0),
            (Binding{{{false, true, false, false, false}, LogicalKey::K},
                     binding_action::Palette{palette_action::SetMoment{dezova::Moment::Velocity, true}}}));
}

// The names at the outer level of an action. ToggleMute is here and also among the palette
// actions, so it can be written alone or inside Palette, while AllTilts is known only inside
// Palette.
constexpr std::string_view kBindingActionNames =
    "expected one of `Palette`, `TiltUp`, `TiltDown`, `OpenSiteDialog`, `ToggleAlertPanel`, `ToggleObs`, "
    "`ToggleObsTour`, `ToggleDrawer`, `StepBack`, `StepForward`, `Fullscreen`, `CommandSearch`, "
    "`CheatSheet`, "
    "`ToggleMute`";
// Twenty-two names for twenty windows: Glossary and Help open the same window, and so do Setup and
// Wizard. Indexes count windows and not names, which is why About, the last name, has index 19.
constexpr std::string_view kWindowNames =
    "expected one of `Site`, `Settings`, `Markers`, `Placefiles`, `Palettes`, `Events`, `ChaseReplay`, "
    "`Digest`, `Afd`, `Cappi`, `Volume3d`, `StormTable`, `Glossary`, `Help`, `AlertRules`, `Verify`, "
    "`Climatology`, `LayerManager`, `Setup`, `Wizard`, `Tour`, `About`";

TEST(KeyBindingReader, Actions) {
  // Inside Palette each action keeps its own shape. SetMoment takes an array of exactly two
  // elements and not an object, and an empty array there has a message of its own instead of a
  // length of 0. SetPanes wants an integer, so 4.0 is refused like 2.5. Whether a workspace with
  // the given number exists is not the reader's concern.
  expect_outcomes(
      read_binding_action_from_value,
      {
          {R"("TiltUp")", "ok"},
          {R"({"TiltUp": null})", "ok"},
          {R"({"TiltUp": 1})", "invalid type: integer `1`, expected unit"},
          {R"("Palette")", "invalid type: unit variant, expected newtype variant"},
          {R"({"Palette": "AllTilts"})", "ok"},
          {R"({"Palette": "SetMoment"})", "invalid type: unit variant, expected tuple variant"},
          {R"({"Palette": "ToggleField"})", "invalid type: unit variant, expected newtype variant"},
          {R"("AllTilts")", std::string("unknown variant `AllTilts`, ").append(kBindingActionNames)},
          {R"({"Palette": {"SetMoment": []}})",
           "invalid type: unit value, expected tuple variant PaletteAction::SetMoment"},
          {R"({"Palette": {"SetMoment": ["Velocity"]}})",
           "invalid length 1, expected tuple variant PaletteAction::SetMoment with 2 elements"},
          {R"({"Palette": {"SetMoment": ["Velocity", true, false]}})",
           "invalid length 3, expected fewer elements in array"},
          {R"({"Palette": {"SetMoment": ["Velocity", "true"]}})",
           "invalid type: string \"true\", expected a boolean"},
          {R"({"Palette": {"SetMoment": ["velocity", true]}})",
           std::string("unknown variant `velocity`, ").append(kMomentNames)},
          {R"({"Palette": {"SetMoment": {"moment": "Velocity", "srv": true}}})",
           "invalid type: map, expected tuple variant"},
          {R"({"Palette": {"SetPanes": 4}})", "ok"},
          {R"({"Palette": {"SetPanes": -1}})", "invalid value: integer `-1`, expected usize"},
          {R"({"Palette": {"SetPanes": 2.5}})", "invalid type: floating point `2.5`, expected usize"},
          {R"({"Palette": {"SetPanes": 4.0}})", "invalid type: floating point `4.0`, expected usize"},
          {R"({"Palette": {"SetPanes": "4"}})", "invalid type: string \"4\", expected usize"},
          {R"({"Palette": {"ApplyWorkspace": null}})", "invalid type: null, expected usize"},
          {R"({"Palette": {"OpenWindow": "glossary"}})",
           std::string("unknown variant `glossary`, ").append(kWindowNames)},
          {R"({"Palette": {"ToggleField": "mrms"}})",
           std::string("unknown variant `mrms`, ").append(kOverlayNames)},
          {R"({"Palette": {"ToggleField": null}})", "invalid type: null, expected string or map"},
          {R"({"Palette": {"Tool": "Lasso"}})",
           "unknown variant `Lasso`, expected one of `Interrogate`, `Measure`, `Marker`, `CrossSection`, "
           "`Sounding`, "
           "`Chase`, `Forecast`, `Climatology`, `Draw`, `AlertZone`"},
          {R"({"Palette": {"SetContours": "off"}})",
           "unknown variant `off`, expected one of `Off`, `Mslp`, `T2m`, `Td2m`, `Cape`, `Srh`, `Stp`, "
           "`Scp`, `Ehi`, "
           "`Lapse700500`, `Lapse850500`, `EffShear`, `EffSrh`, `StpEff`"},
          {R"({"Palette": {"Nope": null}})",
           "unknown variant `Nope`, expected one of `SetMoment`, `AllTilts`, `ToggleField`, `ToggleOverlay`, "
           "`SetContours`, `Tool`, `OpenWindow`, `SetPanes`, `CycleBasemap`, `ToggleMute`, `TogglePanel`, "
           "`Reload`, "
           "`InstantReplay`, `GoLive`, `OpenInWindy`, `CopyViewLink`, `Explain`, `SaveWorkspace`, "
           "`ApplyWorkspace`, `ConnectGps`, `ExportSettings`, `ImportSettings`"},
          {R"({"TiltUp": null, "TiltDown": null})", "invalid value: map, expected map with a single key"},
          {R"({})", "invalid value: map, expected map with a single key"},
          {R"(7)", "invalid type: integer `7`, expected string or map"},
      });
  // Pairs each text with the action it must become. The first two rows show that ToggleMute alone
  // and ToggleMute inside Palette are different actions. Wizard and Glossary come back as Setup
  // and Help, so writing them out again cannot restore the old name. The largest unsigned 64-bit
  // number passes through Explain without rounding.
  const struct {
    std::string_view json;
    BindingAction action;
  } reads[] = {
      {R"("ToggleMute")", binding_action::ToggleMute{}},
      {R"({"Palette": "ToggleMute"})", binding_action::Palette{palette_action::ToggleMute{}}},
      {R"({"Palette": {"SetMoment": ["Velocity", false]}})",
       binding_action::Palette{palette_action::SetMoment{dezova::Moment::Velocity, false}}},
      {R"({"Palette": {"SetPanes": 4}})", binding_action::Palette{palette_action::SetPanes{4}}},
      {R"({"Palette": {"OpenWindow": "Wizard"}})",
       binding_action::Palette{palette_action::OpenWindow{WindowKind::Setup}}},
      {R"({"Palette": {"OpenWindow": "Glossary"}})",
       binding_action::Palette{palette_action::OpenWindow{WindowKind::Help}}},
      {R"({"Palette": {"OpenWindow": "About"}})",
       binding_action::Palette{palette_action::OpenWindow{WindowKind::About}}},
      {R"({"Palette": {"ToggleField": {"Mrms": null}}})",
       binding_action::Palette{palette_action::ToggleField{GridOverlayKind::Mrms}}},
      {R"({"Palette": {"ToggleOverlay": "Blockage"}})",
       binding_action::Palette{palette_action::ToggleOverlay{OverlayKind::Blockage}}},
      {R"({"Palette": {"Explain": 18446744073709551615}})",
       binding_action::Palette{palette_action::Explain{18446744073709551615ull}}},
      {R"({"Palette": {"ApplyWorkspace": 0}})", binding_action::Palette{palette_action::ApplyWorkspace{0}}},
  };
  for (const auto& r : reads) {
    auto got = read_binding_action_from_value(parse(r.json));
    // Stops the test if a read fails, as the comparison after it needs a value; the text printed
    // says which row it was.
    ASSERT_TRUE(got) << r.json << ": " << got.error().text();
    EXPECT_EQ(*got, r.action) << r.json;
  }
  EXPECT_EQ(read_moment_from_value(parse(R"("SpecificDifferentialPhase")")).value(),
            dezova::Moment::SpecificDifferentialPhase);
}

// --- the whole settings record ----------------------------------------------------------

Expected<Settings> settings_from(std::string_view json) {
  // The result is returned with its error still inside, so the caller decides whether to take the
  // value or to look at the message.
  return settings_from_json_value(parse(json));
}

TEST(SettingsFromValue, EmptyObjectAndUnknownKeysGiveTheDefaults) {
  // Every key of the settings may be left out, unlike in most of the records nested in them.
  EXPECT_EQ(settings_from("{}").value(), default_settings());
  // None of these keys matches a field, and the value of an unknown key is not examined: "Theme"
  // with a number, a detector name at the top level, the empty key and a key with a trailing space
  // are all skipped. A misspelled key therefore leaves its default in place without an error.
  const Settings s =
      settings_from(R"({"Theme": 5, "zdr_min_db": [1, {"x": null}], "": null, "theme ": {}})").value();
  EXPECT_EQ(s, default_settings());
  // Literal values, because comparing with default_settings alone would not notice a default that
  // changed on both sides.
  EXPECT_EQ(s.default_site, "KTLX");
  EXPECT_EQ(s.mqtt_prefix, "gustline");
  EXPECT_EQ(s.mqtt_port, 1883);
  EXPECT_EQ(s.emergency_sound, AlertSound(alert_sound::Eas{}));
}

TEST(SettingsFromValue, KeyCases) {
  // One faulty value refuses the whole record; no partly filled settings come back. Null does not
  // mean the default: it is refused for strings, flags, lists and the detector record, and to get
  // a default the key has to be left out. The detector record is all or nothing as well, so a
  // single member reports the next one missing.
  expect_outcomes(
      settings_from_json_value,
      {
          {R"({"default_site": null})", "invalid type: null, expected a string"},
          {R"({"mapbox_key": null})", "invalid type: null, expected a string"},
          {R"({"mapbox_key": 0})", "invalid type: integer `0`, expected a string"},
          {R"({"mapbox_key": []})", "invalid type: sequence, expected a string"},
          {R"({"mapbox_key": {}})", "invalid type: map, expected a string"},
          {R"({"mapbox_key": ""})", "ok"},
          {R"({"reduce_motion": 1})", "invalid type: integer `1`, expected a boolean"},
          {R"({"reduce_motion": "true"})", "invalid type: string \"true\", expected a boolean"},
          {R"({"reduce_motion": null})", "invalid type: null, expected a boolean"},
          {R"({"custom_tile_max_z": 255})", "ok"},
          {R"({"custom_tile_max_z": 256})", "invalid value: integer `256`, expected u8"},
          {R"({"custom_tile_max_z": 19.0})", "invalid type: floating point `19.0`, expected u8"},
          {R"({"custom_tile_max_z": -1})", "invalid value: integer `-1`, expected u8"},
          {R"({"mqtt_port": 65536})", "invalid value: integer `65536`, expected u16"},
          {R"({"poll_interval_secs": 18446744073709551616})",
           "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
          {R"({"alert_rollup_threshold": -1})", "invalid value: integer `-1`, expected usize"},
          {R"({"live_loop_frames": 1.5})", "invalid type: floating point `1.5`, expected usize"},
          {R"({"alert_rollup_window_min": -1})", "invalid value: integer `-1`, expected u64"},
          {R"({"quiet_start_hour": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
          {R"({"ui_scale": "2"})", "invalid type: string \"2\", expected f32"},
          {R"({"spotter_range_km": "1.5"})", "invalid type: string \"1.5\", expected f64"},
          {R"({"etop_dbz": true})", "invalid type: boolean `true`, expected f32"},
          {R"({"theme": "riptide"})", std::string("unknown variant `riptide`, ").append(kThemeNames)},
          {R"({"accent": [1, 2]})", "invalid length 2, expected an array of length 3"},
          {R"({"accent": [256, 0, 0]})", "invalid value: integer `256`, expected u8"},
          {R"({"field_opacity": {"MRMS": 1}})",
           std::string("unknown variant `MRMS`, ").append(kOverlayNames)},
          {R"({"quiet_pending": [["a"]]})", "invalid length 1, expected a tuple of size 2"},
          {R"({"quiet_pending": [["a", "b", "c"]]})", "invalid length 3, expected fewer elements in array"},
          {R"({"detectors": {"tbss_core_dbz": 60}})", "missing field `zdr_min_db`"},
          {R"({"detectors": null})", "invalid type: null, expected struct DetectorTuning"},
          {R"({"scan_sound": "Custom"})", "invalid type: unit variant, expected newtype variant"},
          {R"({"keybinds": null})", "invalid type: null, expected a sequence"},
          {R"({"workspaces": {}})", "invalid type: map, expected a sequence"},
          // The first faulty key in byte order decides: `density` before `theme`.
          {R"({"theme": 1, "density": 2, "accent": null})",
           "invalid type: integer `2`, expected string or map"},
          {R"({"theme": 1, "default_site": "KLOT", "presets": 3})",
           "invalid type: integer `3`, expected a sequence"},
          {R"(5)", "invalid type: integer `5`, expected struct Settings"},
          {R"("KTLX")", "invalid type: string \"KTLX\", expected struct Settings"},
          {R"(true)", "invalid type: boolean `true`, expected struct Settings"},
          {R"(null)", "invalid type: null, expected struct Settings"},
      });
}

TEST(SettingsFromValue, ValuesAsRead) {
  // The values are odd but of the right type, and the reader hands them on untouched: hour 25, an
  // interval of 0, and a key with spaces around it. Checks of range or form are left to whoever
  // uses the settings.
  const Settings s =
      settings_from(R"({"quiet_start_hour": 25, "poll_interval_secs": 0, "custom_tile_max_z": 0,
      "ui_scale": 2, "theme": "Riptide", "density": {"Compact": null}, "accent": null, "start_view": null,
      "mapbox_key": "  pk  ", "field_opacity": {"Mrms": 0.5, "GlmFed": 1}, "scan_sound": {"Custom": "a.wav"},
      "quiet_pending": [["t", "b"]], "palettes": {"VEL": "v", "REF": "r"}})")
          .value();
  EXPECT_EQ(s.quiet_start_hour, 25u);
  EXPECT_EQ(s.poll_interval_secs, 0u);
  EXPECT_EQ(s.custom_tile_max_z, 0);
  EXPECT_EQ(s.ui_scale, 2.0f);
  EXPECT_EQ(s.theme, UiTheme::Aurora);
  EXPECT_EQ(s.density, Density::Compact);
  EXPECT_EQ(s.accent, std::nullopt);
  EXPECT_EQ(s.start_view, std::nullopt);
  EXPECT_EQ(s.mapbox_key, "  pk  ");
  EXPECT_EQ(s.field_opacity, (FieldOpacity{{GridOverlayKind::Mrms, 0.5f}, {GridOverlayKind::GlmFed, 1.0f}}));
  EXPECT_EQ(s.scan_sound, AlertSound(alert_sound::Custom{"a.wav"}));
  EXPECT_EQ(s.quiet_pending, (std::vector<TextPair>{{"t", "b"}}));
  // The text names VEL first, but the map is ordered by key, so REF leads.
  EXPECT_EQ(s.palettes, (StringMap{{"REF", "r"}, {"VEL", "v"}}));
  // Keys it did not name keep their defaults.
  EXPECT_EQ(s.lightning_minutes, 5);
  // The detectors were not named, so the whole nested record has its defaults.
  EXPECT_EQ(s.detectors, DetectorTuning{});
}

TEST(SettingsFromValue, FloatConversions) {
  // A double holds whole numbers exactly only up to two to the power 53. 9007199254740993 is one
  // more than that, lies midway between two doubles, and rounds to the even one, 9007199254740992.
  const struct {
    std::string_view json;
    double spotter;
  } f64s[] = {
      {"230", 230.0},
      {"-5", -5.0},
      {"9007199254740993", 9007199254740992.0},
      {"1.5e300", 1.5e300},
  };
  for (const auto& c : f64s)
    EXPECT_EQ(settings_from("{\"spotter_range_km\": " + std::string(c.json) + "}").value().spotter_range_km,
              c.spotter)
        << c.json;
  // The same effect comes sooner in a float: 16777217 is two to the power 24 plus one and rounds
  // to 16777216. The largest unsigned 64-bit number rounds up to two to the power 64. Numbers too
  // large are held at the largest float instead of becoming infinite, and numbers too small become
  // 0.
  const struct {
    std::string_view json;
    float scale;
  } f32s[] = {
      {"16777217", 16777216.0f},
      {"18446744073709551615", 18446744073709551616.0f},
      {"-16777217", -16777216.0f},
      {"1e39", std::numeric_limits<float>::max()},  // held to the float range
      {"-1e39", -std::numeric_limits<float>::max()},
      {"1e-50", 0.0f},
      {"0.1", 0.1f},
  };
  for (const auto& c : f32s)
    EXPECT_EQ(settings_from("{\"ui_scale\": " + std::string(c.json) + "}").value().ui_scale, c.scale)
        << c.json;
  const float neg_zero = settings_from(R"({"alert_volume": -0.0})").value().alert_volume;
  // This passes for both zeros, since 0.0 and -0.0 compare equal; only signbit on the next line
  // shows that the minus was kept.
  EXPECT_EQ(neg_zero, 0.0f);
  EXPECT_TRUE(std::signbit(neg_zero));
  // -1e-50 is too small for a float and becomes zero, but a negative one.
  EXPECT_TRUE(std::signbit(settings_from(R"({"etop_dbz": -1e-50})").value().etop_dbz));
}

TEST(SettingsFromValue, DefaultAndPopulatedRecordsReadBackEqual) {
  // Writes each record to a value and reads it back. The defaults alone would prove little,
  // because a field the reader ignored would still compare equal; the populated record shows such
  // a loss wherever its value differs from the default.
  for (const Settings& s : {default_settings(), fixtures::populated_settings()}) {
    auto v = settings_to_json_value(s);
    ASSERT_TRUE(v) << v.error();
    auto back = settings_from_json_value(std::move(*v));
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, s);
  }
}

// The populated record in the positional form: its value's members taken in
// declaration order.
Value populated_positional(std::size_t count) {
  // Starts from the written record so that the array form gets the same element values as the
  // object form. The lookup is dereferenced at once, so the written value has to hold each of the
  // keys asked for, including those of optional fields.
  const Value v = settings_to_json_value(fixtures::populated_settings()).value();
  Value::Array items;
  // A count above the number of fields is cut down to it, so a caller that wants surplus elements
  // has to append them.
  for (std::size_t i = 0; i < count && i < kSettingsFieldCount; ++i)
    items.push_back(*v.find(kSettingsFields[i].key));
  return Value(std::move(items));
}

TEST(SettingsPositional, FromValue) {
  const Settings populated = fixtures::populated_settings();
  // In the array form each field may be absent from the end, so no elements at all give the
  // default settings, and all 110 give the same record as the object form.
  EXPECT_EQ(settings_from("[]").value(), default_settings());
  EXPECT_EQ(settings_from_json_value(populated_positional(110)).value(), populated);

  const Settings one = settings_from(R"(["KLOT"])").value();
  Settings expected = default_settings();
  expected.default_site = "KLOT";
  EXPECT_EQ(one, expected);

  // 41 elements end just before `alert_sound`.
  const Settings s41 = settings_from_json_value(populated_positional(41)).value();
  // These two fields lie within the 41 elements, so they carry the populated values; the lines
  // after them look at fields beyond the end, which must have their defaults.
  EXPECT_EQ(s41.spotter_range_km, populated.spotter_range_km);
  EXPECT_EQ(s41.lightning_minutes, populated.lightning_minutes);
  // These flags default to true. A record filled with zeros past the end of the array would fail
  // here, while fields whose default is 0 would not show the mistake.
  EXPECT_TRUE(s41.alert_sound && s41.smooth_radar && s41.pack_include_vector && s41.share_card);
  EXPECT_EQ(s41.mqtt_port, 1883);
  EXPECT_EQ(s41.quiet_start_hour, 22u);
  EXPECT_EQ(s41.quiet_end_hour, 7u);
  EXPECT_EQ(s41.mqtt_prefix, "gustline");

  Settings s109 = settings_from_json_value(populated_positional(109)).value();
  // With 109 elements only the field at index 109 is absent, and its default is 0. Setting it by
  // hand and comparing whole records then shows that the other 109 were all taken in the right
  // order.
  EXPECT_EQ(s109.tile_disk_cache_mb, 0u);
  s109.tile_disk_cache_mb = populated.tile_disk_cache_mb;
  EXPECT_EQ(s109, populated);

  // All 110 elements are valid, so the added one is the only reason to refuse, and the length in
  // the message counts it.
  Value v111 = populated_positional(110);
  v111.as_array()->push_back(Value::u64(0));
  EXPECT_EQ(outcome(settings_from_json_value(std::move(v111))),
            "invalid length 111, expected fewer elements in array");

  // Without keys the position decides which type is wanted: "30" fails as the second element
  // because a u64 belongs there. In the last case the fifteen elements before "no" are accepted,
  // empty lists and objects among them, and the sixteenth has to be a flag.
  expect_outcomes(
      settings_from_json_value,
      {
          {R"(["K", 30, "Dark", "Comfortable", null])", "ok"},
          {R"([null])", "invalid type: null, expected a string"},
          {R"(["K", "30"])", "invalid type: string \"30\", expected u64"},
          {R"(["K", -1])", "invalid value: integer `-1`, expected u64"},
          {R"(["K", 30, "Dark", "Comfortable", null, false, [], {}, {}, "Knots", "Fahrenheit", "SiteLocal", 1, [], [],
           "no"])",
           "invalid type: string \"no\", expected a boolean"},
      });
  // Null in fifth place is the accent, where it is a valid value meaning none, while null in first
  // place is refused because the site is a string.
  EXPECT_EQ(settings_from(R"(["K", 30, "Dark", "Comfortable", null])").value().accent, std::nullopt);
  // Element 26 given as an empty object: an empty opacity map, as when missing.
  Value v27 = populated_positional(27);
  (*v27.as_array())[26] = Value(Value::Object{});
  EXPECT_TRUE(settings_from_json_value(std::move(v27)).value().field_opacity.empty());
}

// --- the shared engine --------------------------------------------------------------------

// A text flavour reduced to the leaves two records need: the engine walks
// the same descriptions for it as for the value readers.
template <class T>
struct MiniTextCodec;
// The general template is declared but has no body, so a record with a field of another type does
// not compile here. String, flag and float are enough for PlacefileConfig and NwrStream, the two
// records read below.
template <>
struct MiniTextCodec<std::string> {
  static Expected<std::string> read(base::json::Reader& r) { return r.read_string(); }
};
template <>
struct MiniTextCodec<bool> {
  static Expected<bool> read(base::json::Reader& r) { return r.read_bool(); }
};
template <>
struct MiniTextCodec<float> {
  static Expected<float> read(base::json::Reader& r) { return r.read_f32(); }
};

// The record type is deduced from the output pointer, or named by the caller when only the error
// matters. On failure the target is left as it was, because the copy is made after both checks
// have passed.
template <class R>
std::string mini_record_from_text(std::string_view text, R* out = nullptr) {
  base::json::Reader r(text);
  auto got = read_record_from_text<MiniTextCodec, R>(r);
  if (!got) return got.error().text();
  // Reading the record stops at its end, so whatever follows has to be checked apart. With this,
  // "ok" means that the text held one record and nothing else.
  if (auto end = r.end_document(); !end) return end.error().text();
  if (out) *out = *got;
  return "ok";
}

TEST(RecordEngine, BothFlavoursWalkOneDescription) {
  // Same defaults, required fields and order from text and from a value.
  for (std::string_view text : {R"({"enabled": true, "url": "u"})", R"(["u", true])", R"(["u", true, 0.5])",
                                R"({"url": "u", "enabled": false, "opacity": 2, "x": [1]})"}) {
    // A fresh record for each text, so nothing from the previous round can make a comparison pass.
    PlacefileConfig from_text;
    ASSERT_EQ(mini_record_from_text(text, &from_text), "ok") << text;
    // The value reader takes a list of placefiles, so the same text is wrapped in brackets and its
    // single entry compared.
    auto from_value = read_placefile_configs_from_value(parse("[" + std::string(text) + "]"));
    ASSERT_TRUE(from_value) << from_value.error().text();
    EXPECT_EQ(from_value->at(0), from_text) << text;
  }
  // Where the flavours differ: text sees repeated keys and positions, and
  // refuses surplus elements at the bracket.
  EXPECT_EQ(mini_record_from_text<PlacefileConfig>(R"({"url": "u"})"),
            "missing field `enabled` at line 1 column 12");
  // The column is where the lack was noticed: 5 is the closing bracket, just as 12 above is the
  // closing brace. The sentence before the position is the one the value reader gives for the same
  // array.
  EXPECT_EQ(mini_record_from_text<PlacefileConfig>(R"(["u"])"),
            "invalid length 1, expected struct PlacefileConfig with 3 elements at line 1 column 5");
  // Column 16 is the fourth element itself. The value reader counts the elements and calls the
  // same array an invalid length of 4, as it knows the whole array beforehand.
  EXPECT_EQ(mini_record_from_text<PlacefileConfig>(R"(["u", true, 1, 2])"),
            "trailing characters at line 1 column 16");
  // Column 20 is the closing quotation mark of the second "name", so the repeat is refused as soon
  // as the key has been read and before its value.
  EXPECT_EQ(mini_record_from_text<NwrStream>(R"({"name": "a", "name": "b", "url": "u"})"),
            "duplicate field `name` at line 1 column 20");
  EXPECT_EQ(mini_record_from_text<NwrStream>(R"(7)"),
            "invalid type: integer `7`, expected struct NwrStream at line 1 column 1");
}

TEST(RecordEngine, NameMatchersListEveryAcceptedName) {
  // The index counts themes and not accepted names. Magma is third in the list but gives 0, as it
  // stands for Dark, and Riptide shares index 4 with Aurora.
  EXPECT_EQ(ui_theme_variant_index("Magma").value(), 0u);
  EXPECT_EQ(ui_theme_variant_index("Riptide").value(), 4u);
  // Wizard is the twentieth name in the list and gives 17: Glossary and Help take one index
  // between them, and Wizard shares that of Setup.
  EXPECT_EQ(window_kind_index("Wizard").value(), 17u);
  EXPECT_EQ(window_kind_index("Glossary").value(), 12u);
  EXPECT_EQ(window_kind_index("About").value(), 19u);
  EXPECT_EQ(rule_trigger_variant_index("Warning").value(), 7u);
  EXPECT_EQ(alert_sound_variant_index("Custom").value(), 6u);
  EXPECT_EQ(palette_action_variant_index("ApplyWorkspace").value(), 18u);
  EXPECT_EQ(binding_action_variant_index("ToggleMute").value(), 13u);
  // The last of the 117 key names, counted from 0. This also fixes the length of the list whose
  // middle the binding test leaves out.
  EXPECT_EQ(logical_key_variant_index("IntlBackslash").value(), 116u);
  EXPECT_EQ(grid_overlay_kind_index("ModelDiff").value(), 36u);
  EXPECT_EQ(overlay_kind_index("Blockage").value(), 36u);
  EXPECT_EQ(contour_field_index("StpEff").value(), 13u);
  EXPECT_EQ(tool_kind_index("AlertZone").value(), 9u);
  EXPECT_EQ(moment_variant_index("CorrelationCoefficient").value(), 6u);
  // The matcher alone produces the full sentence, the same one the readers report, so the wording
  // has a single source.
  EXPECT_EQ(moment_variant_index("REF").error().message,
            std::string("unknown variant `REF`, ").append(kMomentNames));
  // An empty name is refused like any other unknown one and shows as a pair of backticks with
  // nothing between them.
  EXPECT_EQ(ui_theme_variant_index("").error().message,
            std::string("unknown variant ``, ").append(kThemeNames));
}

}  // namespace
