/*
 * Checks that JSON text either becomes the expected Settings record or is refused with one exact
 * message, line and column. Most cases go through settings_from_json_document; small table runners
 * hand each text to it and compare either the error text or a predicate over the record. The
 * nesting test builds its own reader instead, so that it can choose the recursion limit. Later
 * tests write records out in several forms and read them back, as an object, with the keys
 * reversed and as a positional array. Since messages are compared whole, a change in wording, in
 * the order of checks or in the moment a byte is consumed shows up here.
 */
#include "app/settings/settings_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "app/settings/settings_json.hpp"
#include "app/tests/settings_fixture.hpp"

namespace {

using namespace gustline;

// Gives the error text of a failed read, or the marker "<read>" when the text is accepted. The
// marker matches none of the expected messages, so a text that wrongly reads shows up as an
// ordinary mismatch instead of touching the error of a successful result.
std::string read_error(std::string_view text) {
  auto s = settings_from_json_document(text);
  if (s) return "<read>";
  return s.error().text();
}

// The check is non-fatal, so a failed read is recorded and a default-constructed record is
// returned for the caller to go on with. The test has failed by then even if the caller's own
// comparison happens to pass. The record is moved out of the local result, which is not used
// again.
Settings settings_text_read_ok(std::string_view text) {
  auto s = settings_from_json_document(text);
  EXPECT_TRUE(s) << text << "\n" << (s ? "" : s.error().text());
  return s ? std::move(*s) : Settings{};
}

// Both members are views and own nothing. Several tables build their texts by joining strings, and
// those temporaries live only until the end of the full expression holding the call, so a case
// must not be kept after the runner returns.
struct SettingsTextErrorCase {
  std::string_view text;
  std::string_view error;
};

// Uses non-fatal checks, so one wrong message doesn't hide the cases after it. The trace adds the
// input to each failure, because the cases share a single line number.
void settings_text_expect_errors(std::initializer_list<SettingsTextErrorCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error(c.text), c.error);
  }
}

// Pairs a text that must read with a predicate over the record. The predicate returns one bool, so
// a failure names the input but not which of several joined conditions was false.
struct ReadCase {
  std::string_view text;
  std::function<bool(const Settings&)> holds;
};

// Unlike the error runner, this one stops at the first text that does not read: the fatal check
// returns from this function, since the record can't be dereferenced. The calling test still
// carries on with whatever follows. A predicate that yields false is non-fatal and the loop
// continues.
void expect_reads(std::initializer_list<ReadCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = settings_from_json_document(c.text);
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_TRUE(c.holds(*s));
  }
}

// --- the map reader: entries, keys, separators, positions -------------------------

TEST(SettingsMapReader, EmptyObjectsAndUnknownKeysGiveTheDefaults) {
  EXPECT_EQ(settings_text_read_ok("{}"), default_settings());
  // Space, tab, carriage return and newline are the four whitespace bytes JSON allows between
  // tokens.
  EXPECT_EQ(settings_text_read_ok("{ \t\r\n }"), default_settings());
  // Other keys, repeated, with values of every shape; near misses of a key.
  EXPECT_EQ(settings_text_read_ok(R"({"x":1,"x":[{"a":[]}],"x":null,"Reduce_motion":true,"REDUCE_MOTION":1,)"
                                  R"(" reduce_motion":2,"reduce-motion":3})"),
            default_settings());
  // 200 arrays in one another are passed over without the nesting allowance.
  const std::string deep = "{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}";
  EXPECT_EQ(settings_text_read_ok(deep), default_settings());
}

// Columns count bytes from 1, and a newline moves to the next line at column 0. In the first case
// the brace is byte 1, the first key ends at 16, the colon is 17, true ends at 21, the comma is 22
// and the second key spans 23 to 37, hence column 37. With a brace straight after that key, the
// brace is consumed first and the column becomes 38.
TEST(SettingsMapReader, StructuralFailuresWithTheirPositions) {
  // The same slip gets a different message depending on who reads it. A comma before the closing
  // brace of the settings object is a "trailing comma", but inside the value of an unknown key it
  // is "expected value" in a list and "key must be a string" in an object. At the end of input the
  // column is the number of bytes on the last line, so an empty text reports column 0.
  settings_text_expect_errors({
      // A repeated settings key: positionless, placed just before the next
      // non-space byte after the key (a brace there is consumed first).
      {R"({"reduce_motion":true,"reduce_motion":true})",
       "duplicate field `reduce_motion` at line 1 column 37"},
      {R"({"reduce_motion":true,"reduce_motion")", "duplicate field `reduce_motion` at line 1 column 37"},
      {R"({"reduce_motion":true,"reduce_motion"})", "duplicate field `reduce_motion` at line 1 column 38"},
      {"{\"reduce_motion\":true,\n\"reduce_motion\" :true}",
       "duplicate field `reduce_motion` at line 2 column 16"},
      {"{\"reduce_motion\":true,\"reduce_motion\"\n:true}",
       "duplicate field `reduce_motion` at line 2 column 0"},
      // An escaped letter names the same key; the message quotes the declared text.
      {R"({"reduce_motion":true,"\u0072educe_motion":false})",
       "duplicate field `reduce_motion` at line 1 column 42"},
      // Equal values, and a second value that would not even read.
      {R"({"mute_alerts":true,"mute_alerts":"x"})", "duplicate field `mute_alerts` at line 1 column 33"},
      {R"({"x":[1,]})", "expected value at line 1 column 9"},
      {R"({"x":{"a":1,}})", "key must be a string at line 1 column 13"},
      {R"({"reduce_motion" true})", "expected `:` at line 1 column 18"},
      {R"({"reduce_motion")", "EOF while parsing an object at line 1 column 16"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\n", "EOF while parsing an object at line 2 column 0"},
      {"{,", "key must be a string at line 1 column 2"},
      {"{1}", "key must be a string at line 1 column 2"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a":1 , })", "trailing comma at line 1 column 10"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"({"a":1,,)", "key must be a string at line 1 column 8"},
      // What follows the object.
      {R"({} {})", "trailing characters at line 1 column 4"},
      {R"({}x)", "trailing characters at line 1 column 3"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"\"KTLX\"", "invalid type: string \"KTLX\", expected struct Settings at line 1 column 6"},
      {"null", "invalid type: null, expected struct Settings at line 1 column 4"},
  });
  // Whitespace after the closing brace is accepted, in contrast to the trailing characters refused
  // above.
  EXPECT_EQ(settings_text_read_ok("{}\n \t\r\n"), default_settings());
}

TEST(SettingsMapReader, NestingAllowanceCountsTheSettingsObject) {
  // The settings object holds one level and a key's list another; a
  // reader left with one level cannot open the list.
  auto with_limit = [](std::string_view text, std::size_t limit) -> std::string {
    // The reader is built by hand because the limit is its constructor argument;
    // settings_from_json_text then works on that reader rather than on a text.
    base::json::Reader r(text, limit);
    auto s = settings_from_json_text(r);
    return s ? "<read>" : s.error().text();
  };
  // A limit of n lets n - 1 levels open. Here the object and the list make two, so 3 is enough;
  // with 2 the list's bracket at byte 13 is refused, and with 1 even the opening brace of the
  // settings object is.
  EXPECT_EQ(with_limit(R"({"presets": []})", 3), "<read>");
  EXPECT_EQ(with_limit(R"({"presets": []})", 2), "recursion limit exceeded at line 1 column 13");
  // An enumeration written as an object takes a level of its own, just as a list does; written as
  // a bare string it would open nothing.
  EXPECT_EQ(with_limit(R"({"theme": {"Dark": null}})", 2), "recursion limit exceeded at line 1 column 11");
  EXPECT_EQ(with_limit(R"({"presets": []})", 1), "recursion limit exceeded at line 1 column 1");
  // Values passed over take no level.
  EXPECT_EQ(with_limit(R"({"x": [[[[{}]]]]})", 2), "<read>");
  // A list of records holds two levels while an element is read, however
  // long it is: each record gives its level back when it closes.
  const std::string markers =
      R"({"markers": [{"name": "a", "lat": 1, "lon": 2}, ["", "b", 3, 4], {"name": "c", "lat": 5, "lon": 6}]})";
  // Settings object, list and record make three open levels, so 4 suffices for all three elements.
  // If a closed record kept its level, the second or third element would fail here. With 3, the
  // first record's brace at byte 14 is refused.
  EXPECT_EQ(with_limit(markers, 4), "<read>");
  EXPECT_EQ(with_limit(markers, 3), "recursion limit exceeded at line 1 column 14");
}

TEST(SettingsMapReader, KeysWithEscapes) {
  // The first key is a surrogate pair that decodes to one character and is passed over as unknown.
  // The second begins with an escaped "d", so keys have to be matched after decoding, not by their
  // raw bytes.
  EXPECT_EQ(settings_text_read_ok(R"({"\uD83D\uDE00": 1, "\u0064efault_site": "KFWS"})").default_site,
            "KFWS");
  // Unknown keys get the same string checks as known ones. The position is that of the byte that
  // settles the matter: a lone trailing surrogate is known only after its fourth digit, at byte 8,
  // while a leading one fails on the "x" at byte 9 where a second escape had to begin.
  settings_text_expect_errors({
      {R"({"\uDE00": 1})", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"({"\uD83Dx": 1})", "unexpected end of hex escape at line 1 column 9"},
      {R"({"a\q": 1})", "invalid escape at line 1 column 5"},
      {"{\"a\tb\": 1}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {R"({"abc)", "EOF while parsing a string at line 1 column 5"},
  });
}

// --- boolean keys --------------------------------------------------------------------

TEST(SettingsBoolKeys, AcceptOnlyTheTwoLiterals) {
  // The prefix is 16 bytes long, so the value begins at column 17 in the single-line cases. For
  // example null occupies 17 to 20 and is reported at 20, whereas a list or object is refused at
  // 16, before its opening bracket is consumed.
  auto text = [](std::string_view v) { return "{\"mute_alerts\": " + std::string(v) + "}"; };
  expect_reads({
      {R"({"mute_alerts": true})", [](const Settings& s) { return s.mute_alerts; }},
      {" {\r\n\t\"mute_alerts\"\n :\t false \r\n}", [](const Settings& s) { return !s.mute_alerts; }},
      {R"({"alert_sound":false,"smooth_radar":false,"share_card":false,"pack_include_vector":false})",
       [](const Settings& s) {
         return !s.alert_sound && !s.smooth_radar && !s.share_card && !s.pack_include_vector;
       }},
  });
  struct C {
    std::string_view value;
    std::string_view error;
  };
  // The first byte decides the path. A lowercase "t" commits the reader to the literal, so a later
  // wrong byte is "expected ident", while "True" or "yes" can't start a value at all. In "truex"
  // the literal is complete and the "x" fails as a missing separator. Form feed and the no-break
  // space are not JSON whitespace and fail like any other stray byte.
  for (const C& c : std::initializer_list<C>{
           {"null", "invalid type: null, expected a boolean at line 1 column 20"},
           {"0", "invalid type: integer `0`, expected a boolean at line 1 column 17"},
           {"1", "invalid type: integer `1`, expected a boolean at line 1 column 17"},
           {"-1", "invalid type: integer `-1`, expected a boolean at line 1 column 18"},
           {"1.5", "invalid type: floating point `1.5`, expected a boolean at line 1 column 19"},
           {"\"true\"", "invalid type: string \"true\", expected a boolean at line 1 column 22"},
           {"True", "expected value at line 1 column 17"},
           {"TRUE", "expected value at line 1 column 17"},
           {"yes", "expected value at line 1 column 17"},
           {"tru}", "expected ident at line 1 column 20"},
           {"t rue", "expected ident at line 1 column 18"},
           {"truex", "expected `,` or `}` at line 1 column 21"},
           {"[true]", "invalid type: sequence, expected a boolean at line 1 column 16"},
           {"{}", "invalid type: map, expected a boolean at line 1 column 16"},
           {"\ftrue", "expected value at line 1 column 17"},
           {"\xc2\xa0true", "expected value at line 1 column 17"},
           {"tr\nue", "expected ident at line 2 column 0"},
       }) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(read_error(text(c.value)), c.error);
  }
  // These texts are written out in full because the lambda above appends a closing brace, which
  // would turn an end of input into a wrong byte.
  settings_text_expect_errors({
      {R"({"mute_alerts": tru)", "EOF while parsing a value at line 1 column 19"},
      {R"({"mute_alerts":)", "EOF while parsing a value at line 1 column 15"},
      {"{\"mute_alerts\":\n", "EOF while parsing a value at line 2 column 0"},
  });
}

// --- text keys ---------------------------------------------------------------------------

TEST(SettingsTextKeys, StringsAreStoredExactlyAsDecoded) {
  // Nothing is trimmed or normalised. The escaped zero must survive inside the string, so the
  // expected value is built with an explicit length of 3; without it the literal would end at the
  // zero and compare as "x". The last two cases separate an empty string, which is kept, from an
  // absent key, which takes the default "gustline".
  expect_reads({
      {R"({"mapbox_key": ""})", [](const Settings& s) { return s.mapbox_key.empty(); }},
      {R"({"mapbox_key": "  a b  "})", [](const Settings& s) { return s.mapbox_key == "  a b  "; }},
      {R"({"wu_key": "a\"b\\c\/d"})", [](const Settings& s) { return s.wu_key == "a\"b\\c/d"; }},
      {R"({"wu_key": "\u00e9\u00E9é"})", [](const Settings& s) { return s.wu_key == "ééé"; }},
      {R"({"wu_key": "\uD83D\uDE00"})", [](const Settings& s) { return s.wu_key == "\xF0\x9F\x98\x80"; }},
      {R"({"wu_key": "x\u0000y"})", [](const Settings& s) { return s.wu_key == std::string("x\0y", 3); }},
      {R"({"wu_key": "\b\f\n\r\t"})", [](const Settings& s) { return s.wu_key == "\b\f\n\r\t"; }},
      {R"({"mqtt_prefix": ""})", [](const Settings& s) { return s.mqtt_prefix.empty(); }},
      {R"({})", [](const Settings& s) { return s.mqtt_prefix == "gustline" && s.default_site == "KTLX"; }},
  });
  settings_text_expect_errors({
      {R"({"wu_key": "\uDE00"})", "lone leading surrogate in hex escape at line 1 column 18"},
      {R"({"wu_key": "\uD83Dx"})", "unexpected end of hex escape at line 1 column 19"},
      {R"({"wu_key": "\uD83D\n"})", "unexpected end of hex escape at line 1 column 20"},
      {R"({"wu_key": "\uD83D\u0041"})", "lone leading surrogate in hex escape at line 1 column 24"},
      {R"({"wu_key": "\x41"})", "invalid escape at line 1 column 14"},
      {R"({"wu_key": "\u12g4"})", "invalid escape at line 1 column 18"},
      {R"({"wu_key": "\u12")", "EOF while parsing a string at line 1 column 17"},
      {R"({"wu_key": "\u12"})", "invalid escape at line 1 column 18"},
      {R"({"wu_key": "\u1"})", "EOF while parsing a string at line 1 column 17"},
      {R"({"wu_key": "ab)", "EOF while parsing a string at line 1 column 14"},
      {R"({"wu_key": "ab\)", "EOF while parsing a string at line 1 column 15"},
      {"{\"wu_key\": \"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      {"{\"wu_key\": \"a\nb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"wu_key\": \"a\r\nb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      {R"({"wu_key": null})", "invalid type: null, expected a string at line 1 column 15"},
      {R"({"wu_key": 5})", "invalid type: integer `5`, expected a string at line 1 column 12"},
      {R"({"wu_key": -3})", "invalid type: integer `-3`, expected a string at line 1 column 13"},
      {R"({"wu_key": 1.5})", "invalid type: floating point `1.5`, expected a string at line 1 column 14"},
      {R"({"wu_key": -0})", "invalid type: floating point `-0.0`, expected a string at line 1 column 13"},
      {R"({"wu_key": 1e2})", "invalid type: floating point `100.0`, expected a string at line 1 column 14"},
      {"{\n\"a\":1,\n\"wu_key\": [\"a\"]}", "invalid type: sequence, expected a string at line 3 column 10"},
      {R"({"wu_key": nul)", "EOF while parsing a value at line 1 column 14"},
      {R"({"wu_key": nulx})", "expected ident at line 1 column 15"},
      // A non-ASCII character earlier on the line counts with all its bytes.
      {R"({"share_name": "é", "wu_key": nulx})", "expected ident at line 1 column 35"},
      {R"({"mapbox_key": "a", "mapbox_key": "a"})", "duplicate field `mapbox_key` at line 1 column 32"},
  });
}

// --- numeric keys --------------------------------------------------------------------------

TEST(SettingsNumberKeys, WidthsRangesAndConversions) {
  // Integers need only fit the width of their field, and floating point fields also take integers.
  // Values too small to represent, such as 1e-46 for a float or 1e-400 for a double, become zero
  // without an error.
  expect_reads({
      {R"({"custom_tile_max_z": 255, "mqtt_port": 65535, "quiet_start_hour": 4294967295,)"
       R"( "poll_interval_secs": 18446744073709551615, "live_loop_frames": 0})",
       [](const Settings& s) {
         // These are the largest values of 8, 16, 32 and 64 bits, so narrowing any of these fields
         // would make the text fail to read or the comparison fail.
         return s.custom_tile_max_z == 255 && s.mqtt_port == 65535 && s.quiet_start_hour == 4294967295u &&
                s.poll_interval_secs == 18446744073709551615ull && s.live_loop_frames == 0;
       }},
      {R"({"quiet_start_hour": 99, "ui_scale": 0, "spotter_range_km": 0})",
       [](const Settings& s) {
         // An hour of 99 is kept, so the reader checks the width and not the meaning. The sign bit
         // is tested separately because 0 and -0 compare equal.
         return s.quiet_start_hour == 99 && s.ui_scale == 0 && !std::signbit(s.ui_scale) &&
                s.spotter_range_km == 0;
       }},
      {R"({"ui_scale": -0, "alert_volume": 1.0, "etop_dbz": 1e2, "spotter_range_km": 1E+2})",
       [](const Settings& s) {
         // "-0" is read as a floating point value, which is what preserves its sign; the integer
         // keys below refuse it for the same reason.
         return s.ui_scale == 0 && std::signbit(s.ui_scale) && s.alert_volume == 1.0f &&
                s.etop_dbz == 100.0f && s.spotter_range_km == 100.0;
       }},
      {R"({"ui_scale": 16777217, "etop_dbz": 18446744073709551615, "spotter_range_km": 9007199254740993})",
       [](const Settings& s) {
         // Each input is just past what its type can hold exactly. 16777217 is 2^24 + 1 and rounds
         // to 2^24 in a float, 2^64 - 1 rounds up to 2^64, and 2^53 + 1 rounds to 2^53 in a
         // double.
         return s.ui_scale == 16777216.0f && s.etop_dbz == 18446744073709551616.0f &&
                s.spotter_range_km == 9007199254740992.0;
       }},
      {R"({"alert_volume": 3.4028235e38, "etop_dbz": 3.5e38, "ui_scale": -1e39})",
       [](const Settings& s) {
         // Beyond the float range: held to it, so the value is written back as a number.
         return s.alert_volume == std::numeric_limits<float>::max() &&
                s.etop_dbz == std::numeric_limits<float>::max() &&
                s.ui_scale == -std::numeric_limits<float>::max();
       }},
      {R"({"alert_volume": 1e-46, "spotter_range_km": 1e-400})",
       [](const Settings& s) { return s.alert_volume == 0 && s.spotter_range_km == 0; }},
      {R"({"spotter_range_km": 1.7976931348623157e308, "lightning_minutes":)"
       "\n7}",
       [](const Settings& s) {
         // The seven stands on the next line of the text, so a value may be separated from its
         // colon by a newline.
         return s.spotter_range_km == std::numeric_limits<double>::max() && s.lightning_minutes == 7;
       }},
  });
  // The message tells how far a number got. 65536 is a valid integer outside 16 bits, so it is an
  // invalid value. 18446744073709551616 is 2^64, which no longer fits 64 bits and is carried as
  // floating point, so an integer key calls it an invalid type; 1.0 and 1e2 are refused in the
  // same way. A float key holds 3.5e38 to its maximum, but 1e309 exceeds even a double and fails
  // while the number is being read. In 1.5.2 the type is refused before the second point is
  // reached.
  settings_text_expect_errors({
      {R"({"custom_tile_max_z": 256})", "invalid value: integer `256`, expected u8 at line 1 column 25"},
      {R"({"mqtt_port": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 19"},
      {R"({"quiet_start_hour": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 31"},
      {R"({"poll_interval_secs": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 43"},
      {R"({"live_loop_frames": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected usize at line 1 column 41"},
      {R"({"alert_rollup_window_min": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 30"},
      {R"({"alert_rollup_threshold": -1})",
       "invalid value: integer `-1`, expected usize at line 1 column 29"},
      {R"({"lightning_minutes": -0})",
       "invalid type: floating point `-0.0`, expected u16 at line 1 column 24"},
      {R"({"alert_min_escalation": 1.0})",
       "invalid type: floating point `1.0`, expected u8 at line 1 column 28"},
      {R"({"volume_cache_mb": 1e2})",
       "invalid type: floating point `100.0`, expected u32 at line 1 column 23"},
      {R"({"mqtt_port": 007})", "invalid number at line 1 column 16"},
      {R"({"mqtt_port": -007})", "invalid number at line 1 column 17"},
      {R"({"mqtt_port": "42"})", "invalid type: string \"42\", expected u16 at line 1 column 18"},
      {R"({"etop_dbz": null})", "invalid type: null, expected f32 at line 1 column 17"},
      {R"({"poll_interval_secs": true})", "invalid type: boolean `true`, expected u64 at line 1 column 27"},
      {R"({"alert_volume": 1e309})", "number out of range at line 1 column 22"},
      {R"({"spotter_range_km": 1.8e308})", "number out of range at line 1 column 28"},
      {R"({"etop_dbz": +1})", "expected value at line 1 column 14"},
      {R"({"etop_dbz": NaN})", "expected value at line 1 column 14"},
      {R"({"etop_dbz": Infinity})", "expected value at line 1 column 14"},
      {R"({"etop_dbz": .5})", "expected value at line 1 column 14"},
      {R"({"etop_dbz": nan})", "expected ident at line 1 column 15"},
      {R"({"etop_dbz": -})", "invalid number at line 1 column 15"},
      {R"({"etop_dbz": -)", "EOF while parsing a value at line 1 column 14"},
      {R"({"etop_dbz": 1.})", "invalid number at line 1 column 16"},
      {R"({"etop_dbz": 1e})", "invalid number at line 1 column 16"},
      {R"({"etop_dbz": 1e+)", "EOF while parsing a value at line 1 column 16"},
      {R"({"etop_dbz": 5x})", "expected `,` or `}` at line 1 column 15"},
      {R"({"mqtt_port": 1.5.2})", "invalid type: floating point `1.5`, expected u16 at line 1 column 17"},
      {R"({"etop_dbz": 0x1F})", "expected `,` or `}` at line 1 column 15"},
      {"{\n\"a\": 1,\n  \"mqtt_port\": 70000,\n\"b\": 2}",
       "invalid value: integer `70000`, expected u16 at line 3 column 20"},
      {"{\n\"a\": 1,\n  \"mqtt_port\": 007,\n\"b\": 2}", "invalid number at line 3 column 17"},
      {"{\n  \"ui_scale\": [1]}", "invalid type: sequence, expected f32 at line 2 column 14"},
  });
}

// --- enumerations, the accent colour and the maps ---------------------------------------

TEST(SettingsEnumerationKeys, NamesFurtherNamesAndBothForms) {
  // Several names lead to one theme: Magma to Dark, Riptide to Aurora, Glacier to Light and
  // Voltage to Synthwave. Reading is therefore not reversible to the name in the text. A variant
  // may be a bare string or an object with that name as its single key and null as its value.
  expect_reads({
      {R"({"theme": "Magma"})", [](const Settings& s) { return s.theme == UiTheme::Dark; }},
      {R"({"theme": "Riptide"})", [](const Settings& s) { return s.theme == UiTheme::Aurora; }},
      {R"({"theme": "Glacier", "density": "Compact"})",
       [](const Settings& s) { return s.theme == UiTheme::Light && s.density == Density::Compact; }},
      {R"({"theme": {"Oled": null}})", [](const Settings& s) { return s.theme == UiTheme::Oled; }},
      {R"({"theme": { "Voltage" : null }})", [](const Settings& s) { return s.theme == UiTheme::Synthwave; }},
      {R"({"theme": "\u0044ark"})", [](const Settings& s) { return s.theme == UiTheme::Dark; }},
      {R"({"velocity_unit": {"Knots": null}, "temp_unit": "Celsius", "time_display": "Utc"})",
       [](const Settings& s) {
         return s.velocity_unit == VelocityUnit::Knots && s.temp_unit == TempUnit::Celsius &&
                s.time_display == TimeDisplay::Utc;
       }},
      {R"({"velocity_unit": "MetersPerSecond"})",
       [](const Settings& s) { return s.velocity_unit == VelocityUnit::MetersPerSecond; }},
      {R"({"warn_sound": {"Custom": "/home/u/siren.ogg"}, "scan_sound": {"Custom": ""}, "tds_sound": "Pulse"})",
       [](const Settings& s) {
         // Custom is the variant that carries text, so it needs the object form with a string in
         // it. An empty path is kept as Custom and does not fall back to the key's default.
         return s.warn_sound == AlertSound(alert_sound::Custom{"/home/u/siren.ogg"}) &&
                s.scan_sound == AlertSound(alert_sound::Custom{""}) &&
                s.tds_sound == AlertSound(alert_sound::Pulse{});
       }},
      {R"({"rain_sound": {"Chime": null}})",
       [](const Settings& s) { return s.rain_sound == AlertSound(alert_sound::Chime{}); }},
      {R"({})",
       [](const Settings& s) {
         // The defaults differ from one sound key to another, so an absent key can't be filled
         // with one common sound.
         return s.rain_sound == AlertSound(alert_sound::Chime{}) &&
                s.scan_sound == AlertSound(alert_sound::Ding{}) &&
                s.rotation_sound == AlertSound(alert_sound::Siren{}) &&
                s.emergency_sound == AlertSound(alert_sound::Eas{}) && s.temp_unit == TempUnit::Fahrenheit &&
                s.time_display == TimeDisplay::SiteLocal;
       }},
  });
  // Held as a std::string so that the cases below can join text on both sides of it. The list
  // includes the further names as well, in the order the message must print them.
  const std::string themes =
      "expected one of `AcidStorm`, `Dark`, `Magma`, `Redline`, `Glacier`, `Light`, `System`, `Bubblegum`, "
      "`Synthwave`, `Ultraviolet`, `Voltage`, `Aurora`, `Riptide`, `HighContrast`, `Oled`";
  // Names are case-sensitive and are judged as soon as the string closes: "dark" spans bytes 11 to
  // 16, or 12 to 17 inside an object. A value that is neither string nor object, null included, is
  // "expected value" at its first byte. The object form must hold exactly one member, so a comma
  // after the first null is refused at column 23, the byte before it. A bare "Custom" ends at byte
  // 23 but reports 24, since the closing brace is consumed before the position is added.
  settings_text_expect_errors({
      {R"({"theme": "dark"})", "unknown variant `dark`, " + themes + " at line 1 column 16"},
      {R"({"theme": {"dark": null}})", "unknown variant `dark`, " + themes + " at line 1 column 17"},
      {R"({"density": "compact"})",
       "unknown variant `compact`, expected `Comfortable` or `Compact` at line 1 column 21"},
      {R"({"time_display": "UTC"})",
       "unknown variant `UTC`, expected `SiteLocal` or `Utc` at line 1 column 22"},
      {R"({"velocity_unit": "m/s"})",
       "unknown variant `m/s`, expected one of `Knots`, `MetersPerSecond`, `Mph` at line 1 column 23"},
      {R"({"theme": {"Dark": null, "Light": null}})", "expected value at line 1 column 23"},
      {R"({"theme": {}})", "expected value at line 1 column 12"},
      {R"({"theme": null})", "expected value at line 1 column 11"},
      {R"({"theme": 0})", "expected value at line 1 column 11"},
      {R"({"theme": ["Dark"]})", "expected value at line 1 column 11"},
      {R"({"theme": {"Light": 1}})", "invalid type: integer `1`, expected unit at line 1 column 21"},
      {R"({"theme": {"Light": nul}})", "expected ident at line 1 column 24"},
      {R"({"theme": {"Light":)", "EOF while parsing a value at line 1 column 19"},
      {R"({"theme": {"Light")", "EOF while parsing an object at line 1 column 18"},
      {R"({"theme": {"Light": null)", "EOF while parsing an object at line 1 column 24"},
      {R"({"theme": {)", "EOF while parsing an object at line 1 column 11"},
      {R"({"theme": {1: null}})", "key must be a string at line 1 column 12"},
      {R"({"theme": {"Light" null}})", "expected `:` at line 1 column 20"},
      {R"({"warn_sound": {"Siren": 1}})", "invalid type: integer `1`, expected unit at line 1 column 26"},
      // The bare name of the variant with data has no position of its own.
      {R"({"rain_sound": "Custom"})",
       "invalid type: unit variant, expected newtype variant at line 1 column 24"},
      {R"({"warn_sound": {"Custom": null}})", "invalid type: null, expected a string at line 1 column 30"},
      {R"({"warn_sound": "Bell"})",
       "unknown variant `Bell`, expected one of `Chime`, `Ding`, `Siren`, `Alarm`, `Pulse`, `Eas`, `Custom` "
       "at line 1 column 21"},
      {R"({"theme": "Dark", "theme": "Dark"})", "duplicate field `theme` at line 1 column 25"},
  });
}

// Null stands for no accent; a list must supply exactly three components, each within 0 to 255.
TEST(SettingsAccentKey, ThreeComponentsOrNull) {
  expect_reads({
      {R"({"accent": null})", [](const Settings& s) { return !s.accent; }},
      {R"({"accent": [255, 128, 0]})",
       [](const Settings& s) {
         return s.accent == Rgb{255, 128, 0};
       }},
  });
  // Too few components are reported as a length at the closing bracket, but too many are not: the
  // reader stops after the third and calls what follows trailing characters. In the four-element
  // case that is the second zero, at byte 26. A comma followed by the bracket is still named as a
  // trailing comma, while a comma at the end of input counts as trailing characters.
  settings_text_expect_errors({
      {R"({"accent": [255, 128]})", "invalid length 2, expected an array of length 3 at line 1 column 21"},
      {R"({"accent": [255]})", "invalid length 1, expected an array of length 3 at line 1 column 16"},
      {R"({"accent": []})", "invalid length 0, expected an array of length 3 at line 1 column 13"},
      {R"({"accent": [255, 128, 0, 0]})", "trailing characters at line 1 column 26"},
      {R"({"accent": [255, 128, 0,]})", "trailing comma at line 1 column 25"},
      {R"({"accent": [255, 128, 0 1]})", "trailing characters at line 1 column 25"},
      {R"({"accent": [255 128, 0]})", "expected `,` or `]` at line 1 column 17"},
      {R"({"accent": [255, 128, 0,)", "trailing characters at line 1 column 24"},
      {R"({"accent": [255, 128,)", "EOF while parsing a value at line 1 column 21"},
      {R"({"accent": [255, 128)", "EOF while parsing a list at line 1 column 20"},
      {R"({"accent": [256, 0, 0]})", "invalid value: integer `256`, expected u8 at line 1 column 15"},
      {R"({"accent": [-1, 0, 0]})", "invalid value: integer `-1`, expected u8 at line 1 column 14"},
      {R"({"accent": [1.0, 0, 0]})", "invalid type: floating point `1.0`, expected u8 at line 1 column 15"},
      {R"({"accent": "#ff8800"})",
       "invalid type: string \"#ff8800\", expected an array of length 3 at line 1 column 20"},
      {R"({"accent": {}})", "invalid type: map, expected an array of length 3 at line 1 column 11"},
      {R"({"accent": nil})", "expected ident at line 1 column 13"},
      {R"({"accent": null, "accent": null})", "duplicate field `accent` at line 1 column 25"},
  });
}

// A name repeated inside a map replaces the earlier entry, whereas a repeated settings key is an
// error.
TEST(SettingsMapKeys, TextMapsAndOpacities) {
  expect_reads({
      {R"({"palettes": {}})", [](const Settings& s) { return s.palettes.empty(); }},
      {R"({"palettes": {"a": "x", "a": "y"}})",
       [](const Settings& s) {
         return s.palettes == StringMap{{"a", "y"}};
       }},
      {R"({"palettes": {"REF": "a.pal", "REF": "b.pal"}, "web_files": {"b": "1", "B": "2", "a": "3"}})",
       [](const Settings& s) {
         // The keys arrive as b, B, a and must come back as B, a, b. The map orders by byte value,
         // where capitals precede small letters, and not by order of arrival.
         std::string order;
         for (const auto& [k, v] : s.web_files) order += k;
         return s.palettes == StringMap{{"REF", "b.pal"}} && order == "Bab";
       }},
      {R"({"field_opacity": {"Hca": 0.5, "Hca": 0.25, "Mrms": 2, "GlmFed": -0.25}})",
       [](const Settings& s) {
         // Four entries leave three because Hca occurs twice and the later 0.25 wins. The values 2
         // and -0.25 are kept as given, so code that uses an opacity can't rely on a range from 0
         // to 1. All the numbers are exact in binary, which makes direct comparison sound.
         return s.field_opacity.size() == 3 && s.field_opacity.at(GridOverlayKind::Hca) == 0.25f &&
                s.field_opacity.at(GridOverlayKind::Mrms) == 2.0f &&
                s.field_opacity.at(GridOverlayKind::GlmFed) == -0.25f;
       }},
      {R"({"field_opacity": {}})", [](const Settings& s) { return s.field_opacity.empty(); }},
  });
  // Here the map's own reader is at work, so a comma before the brace is a "trailing comma",
  // unlike in a skipped object. Opacity keys are enumeration names and are checked when the key
  // closes, before the value is looked at.
  settings_text_expect_errors({
      {R"({"palettes": {"a": 1}})", "invalid type: integer `1`, expected a string at line 1 column 20"},
      {R"({"palettes": {"a": "x",}})", "trailing comma at line 1 column 24"},
      {R"({"palettes": []})", "invalid type: sequence, expected a map at line 1 column 13"},
      {R"({"palettes": null})", "invalid type: null, expected a map at line 1 column 17"},
      {R"({"palettes": {"a" "x"}})", "expected `:` at line 1 column 19"},
      {R"({"palettes": {"a": "x" "b": "y"}})", "expected `,` or `}` at line 1 column 24"},
      {R"({"palettes": {1: "x"}})", "key must be a string at line 1 column 15"},
      {R"({"palettes": {"a": "x",)", "EOF while parsing a value at line 1 column 23"},
      {R"({"palettes": {"a":)", "EOF while parsing a value at line 1 column 18"},
      {R"({"palettes": {"a": "x")", "EOF while parsing an object at line 1 column 22"},
      {R"({"field_opacity": {"hca": 0.5}})",
       "unknown variant `hca`, expected one of `Mrms`, `Hrrr`, `Rotation`, `Mesh`, `AzShear`, `Lightning`, "
       "`PrecipRate`, `Qpe1h`, `Qpe24h`, `Cape`, `Srh`, `PrecipType`, `FlashFlood`, `Vil`, `EchoTops`, "
       "`HailSwath`, `Hca`, `UpdraftHelicity`, `Smoke`, `Mosaic`, `CompositeLocal`, `VilLocal`, "
       "`VilDensity`, "
       "`EtopLocal`, `HailMehs`, `HailPosh`, `Snowfall`, `SnowAnalysis`, `GlobalMslp`, `GlobalHeight500`, "
       "`GlobalTemp2m`, `GlobalWind10m`, `GlobalPrecip`, `SnowBands`, `ThunderProb`, `GlmFed`, `ModelDiff` "
       "at line 1 column 24"},
      {R"({"field_opacity": {"Hca": "0.5"}})",
       "invalid type: string \"0.5\", expected f32 at line 1 column 31"},
  });
}

TEST(SettingsListKeys, ListsViewsAndDetectorsAsKeys) {
  expect_reads({
      {R"({"start_view": null, "accent": null})",
       [](const Settings& s) { return !s.start_view && !s.accent && s == default_settings(); }},
      {R"({"start_view": ["K", 1, 2, 3], "last_view": {"site": "L", "x": 4, "y": 5, "zoom": 6}})",
       [](const Settings& s) {
         // A view can be an array in the order site, x, y, zoom or an object with those names;
         // both give the same type.
         return s.start_view == StartView{"K", 1, 2, 3} && s.last_view == StartView{"L", 4, 5, 6};
       }},
      {R"({"placefiles": [{"url": "a", "enabled": true}, ["b", false, 0.5]]})",
       [](const Settings& s) {
         // The object form leaves out its third member and gets 1.0, while the array form supplies
         // 0.5.
         return s.placefiles == std::vector<PlacefileConfig>{{"a", true, 1.0f}, {"b", false, 0.5f}};
       }},
  });
  // A second start_view is refused although the first was null, so repeats must be tracked by key
  // and can't be inferred from whether a value is present. A view with two of its four elements
  // fails, whereas the settings array further down may stop early.
  settings_text_expect_errors({
      {R"({"presets": [], "presets": []})", "duplicate field `presets` at line 1 column 25"},
      {R"({"hints_seen": null})", "invalid type: null, expected a sequence at line 1 column 19"},
      {R"({"start_view": null, "start_view": null})", "duplicate field `start_view` at line 1 column 33"},
      {R"({"detectors": null})", "invalid type: null, expected struct DetectorTuning at line 1 column 18"},
      {R"({"start_view": ["K", 1]})",
       "invalid length 2, expected struct StartView with 4 elements at line 1 column 23"},
      {R"({"start_view": ["K", 1, 2, 3, 4]})", "trailing characters at line 1 column 31"},
      {R"({"quiet_pending": [["a"]]})", "invalid length 1, expected a tuple of size 2 at line 1 column 24"},
      {R"({"presets":)", "EOF while parsing a value at line 1 column 11"},
  });
  // One bad element fails its whole list, positioned at that element.
  std::string text = R"({"markers": [)";
  // Builds 499 good markers and then a wrong element, so the failure comes late in a long list and
  // the good ones before it must not rescue the read.
  for (int i = 0; i < 499; ++i) text += R"({"name": "m", "lat": 1, "lon": 2}, )";
  text += "true]}";
  // rfind gives a zero-based offset, so adding 4 yields the one-based column of the final "e".
  // This works because the text has no newline and is all single-byte characters.
  const std::size_t at = text.rfind("true") + 4;
  EXPECT_EQ(read_error(text),
            "invalid type: boolean `true`, expected struct Marker at line 1 column " + std::to_string(at));
}

// --- the whole record: completion, positional form, round trips ---------------------

TEST(SettingsRecord, WrittenFilesReadBackEqual) {
  EXPECT_EQ(settings_text_read_ok(settings_file_text(default_settings())), default_settings());
  const Settings full = fixtures::populated_settings();
  // The populated record matters more than the default one: a key lost by both writer and reader
  // would go unnoticed when its value equals the default.
  EXPECT_EQ(settings_text_read_ok(settings_file_text(full)), full);
  // The compact form and the value form's text read the same.
  std::string compact;
  // The writer fills the string it is given, so that string has to outlive it.
  base::json::Writer w(compact);
  write_settings_json(full, w);
  EXPECT_EQ(settings_text_read_ok(compact), full);
  // The third route builds a JSON value first and dumps that, which keeps the value form in step
  // with the two text writers.
  EXPECT_EQ(settings_text_read_ok(settings_to_json_value(full).value().dump()), full);
}

TEST(SettingsRecord, EveryKeyReadKeepsItsValue) {
  // A file naming all 110 keys holds exactly what it names, however far
  // from the defaults; nothing is clamped at completion.
  Settings s = fixtures::populated_settings();
  // A web_files entry is set so that this key, too, has content to be named in the file.
  s.web_files = {{"a", "b"}};
  // A scale of 0 and the hour 99 below are values that a clamping step would alter, so equality
  // after reading proves there is none.
  s.ui_scale = 0.0f;
  s.quiet_start_hour = 99;
  const std::string text = settings_file_text(s);
  EXPECT_EQ(settings_text_read_ok(text), s);
  // The same keys in reverse order read the same record.
  const auto parsed = base::json::parse_document(text).value();
  std::string reversed = "{";
  // The reference points into the parsed document, which must stay alive while the loop runs.
  const auto& members = *parsed.as_object();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    // The string starts as a lone brace, so a length above 1 means a member has already been added
    // and a comma is due.
    if (reversed.size() > 1) reversed += ",";
    std::string key;
    // The parsed key is decoded text and has to be quoted again before it can serve as JSON.
    base::json::append_quoted(key, it->first);
    reversed += key + ":" + it->second.dump();
  }
  reversed += "}";
  EXPECT_EQ(settings_text_read_ok(reversed), s);
}

TEST(SettingsRecord, PositionalForm) {
  // A settings record can also be an array whose elements are matched to keys by position. Each
  // key beyond its end takes the default, so an empty array equals an empty object.
  EXPECT_EQ(settings_text_read_ok("[]"), default_settings());
  EXPECT_EQ(settings_text_read_ok(" [ ] "), default_settings());
  Settings two = default_settings();
  two.default_site = "KTLX2";
  two.poll_interval_secs = 60;
  EXPECT_EQ(settings_text_read_ok(R"(["KTLX2", 60])"), two);
  // Up to velocity_unit (element 9); everything later keeps its default.
  Settings ten = default_settings();
  // Elements count from 0, so velocity_unit at 9 is the tenth. The values given in the array but
  // not assigned here, 30, "Comfortable", false and {}, equal the defaults; changing one of those
  // defaults breaks this comparison.
  ten.default_site = "KLOT";
  ten.theme = UiTheme::Light;
  ten.accent = Rgb{1, 2, 3};
  ten.presets = {"p"};
  ten.web_files = {{"w", "x"}};
  ten.velocity_unit = VelocityUnit::Mph;
  EXPECT_EQ(settings_text_read_ok(
                R"(["KLOT", 30, "Glacier", "Comfortable", [1, 2, 3], false, ["p"], {}, {"w": "x"}, "Mph"])"),
            ten);
  // Every key written positionally, in declaration order.
  const Settings full = fixtures::populated_settings();
  const auto value = base::json::parse_document(settings_file_text(full)).value();
  std::string positional = "[";
  // The field table supplies the order, so it must agree with the order in which the array reader
  // takes its elements. Swapping two entries on one side alone would put values into the wrong
  // keys.
  for (const SettingsField& f : kSettingsFields) {
    if (positional.size() > 1) positional += ",";
    const auto* v = value.find(f.key);
    // A key absent from the written text still needs an element, or each later value would move
    // one place forward. The filler {} works only for a field that accepts an empty object.
    positional += v ? v->dump() : "{}";
  }
  // The closing bracket is added to a copy, leaving the string open for the case below that
  // appends one element too many.
  EXPECT_EQ(settings_text_read_ok(positional + "]"), full);
  // For the oversized array the added comma is at size + 1 and the 1 at size + 2, which is the
  // column expected. The "no" case shows that an element is checked against the type of the key at
  // its position, here a boolean.
  settings_text_expect_errors({
      {"[null]", "invalid type: null, expected a string at line 1 column 5"},
      {R"(["KTLX",])", "trailing comma at line 1 column 9"},
      {R"(["KTLX" 30])", "expected `,` or `]` at line 1 column 9"},
      {R"(["KTLX", 30, "Dark", "Compact", null, false, [], {}, {}, "Knots", "Celsius", "Utc", 1, [], [], "no"])",
       "invalid type: string \"no\", expected a boolean at line 1 column 99"},
      {R"(["KTLX")", "EOF while parsing a list at line 1 column 7"},
      {R"(["KTLX", "x")", "invalid type: string \"x\", expected u64 at line 1 column 12"},
      {positional + ",1]", "trailing characters at line 1 column " + std::to_string(positional.size() + 2)},
      {"5", "invalid type: integer `5`, expected struct Settings at line 1 column 1"},
  });
  // A marker that stops after its alert radius takes the defaults after it.
  const Settings m = settings_text_read_ok(R"({"markers": [["", "Home", 1.5, 2.5, null, 3]]})");
  // Fatal, because indexing an empty vector on the next line would be undefined behaviour.
  ASSERT_EQ(m.markers.size(), 1u);
  // The array has six elements and the marker eight members. The null becomes an empty optional,
  // and the last two members are filled with an empty string and false.
  EXPECT_EQ(m.markers[0], (Marker{"", "Home", 1.5, 2.5, std::nullopt, 3.0, "", false}));
}

}  // namespace
