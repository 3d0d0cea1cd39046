// The nested settings values read from text, reader by reader. In the case
// tables an '@' marks where the error stands: the position counts every
// byte before the mark (and the mark is taken out before reading). A case
// without a mark expects an error without a position.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/read_text.hpp"

namespace {

using namespace gustline;
using base::json::Reader;

// One row of an error table. The rows are built from string literals, so the views stay valid
// while the table is walked.
struct SettingsRecordsTextErrorCase {
  // The JSON text with at most one mark. Just the first '@' is taken out, so a text that needs a
  // real '@' can't be written in these tables without being taken for a mark.
  std::string_view marked;
  // The message without its position; the " at line … column …" part is added by the helper when
  // the row has a mark.
  std::string_view message;
};

// Reads each text as a T, which has to fail, and compares the whole error text, so wording and
// position are pinned together. T can't be deduced from the braced list and has to be named at the
// call.
template <class T>
void settings_records_text_expect_errors(std::initializer_list<SettingsRecordsTextErrorCase> cases) {
  for (const auto& c : cases) {
    // Adds the marked text to any failure reported in this round; without it a failing row of a
    // long table could not be told from its neighbours.
    SCOPED_TRACE(c.marked);
    std::string text(c.marked);
    std::string want(c.message);
    if (const auto at = text.find('@'); at != std::string::npos) {
      // The mark's index equals the number of bytes before it, so it stays right after the erase.
      // For "OR" in quotes followed by the mark, at is 4, which is the length of the cleaned text.
      text.erase(at, 1);
      // Has to be worked out on the cleaned text, since that is what the reader sees. The
      // conversion from byte offset to line and column is left to the JSON library, so the tables
      // hold no column numbers to keep up to date.
      const auto p = base::json::position_of(text, at);
      want += " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
    }
    // Built after the erase: a mark left in the text would be read as JSON and give a different
    // error.
    Reader r(text);
    auto v = read_from_text<T>(r);
    // A fatal check, because the next line asks for the error, which a successful read doesn't
    // have. It leaves this helper, so the later rows of the same table are not run, while the
    // calling test goes on with its next statement.
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().text(), want);
  }
}

// Reads a text that has to succeed and hands back the value for the caller to compare. The checks
// are the non-fatal kind because the fatal ones can't be used in a function that returns a value.
template <class T>
T settings_records_text_read_ok(std::string_view text) {
  Reader r(text);
  auto v = read_from_text<T>(r);
  EXPECT_TRUE(v) << text << "\n" << (v ? "" : v.error().text());
  if (v) {
    // A value's reader has to stop right behind it, so that the reader of an enclosing list or
    // record can go on from there. Two spaces and a quoted Synthwave are 13 bytes, and the offset
    // must be 13. Leading blanks are therefore fine in these texts, but a trailing blank would
    // fail here.
    EXPECT_EQ(r.offset(), text.size()) << "reader not just after the value";
  }
  // After a failed read the caller gets a default T, so the test runs on instead of using an empty
  // result. T must be default-constructible, and a default that happens to equal the expected
  // value still fails through the check above.
  return v ? std::move(*v) : T{};
}

// --- enumerations (read on their own) ---------------------------------------------

TEST(EnumerationText, NameFormsAndErrors) {
  EXPECT_EQ(settings_records_text_read_ok<UiTheme>("  \"Synthwave\""), UiTheme::Synthwave);
  // Three names read as a different enumerator: Bubblegum and Ultraviolet give Synthwave, and
  // Redline gives Dark. Files that hold these names keep loading as long as the extra names are
  // accepted.
  EXPECT_EQ(settings_records_text_read_ok<UiTheme>("\"Bubblegum\""), UiTheme::Synthwave);
  EXPECT_EQ(settings_records_text_read_ok<UiTheme>("\"Ultraviolet\""), UiTheme::Synthwave);
  EXPECT_EQ(settings_records_text_read_ok<UiTheme>("\"Redline\""), UiTheme::Dark);
  // A variant without data may also be written as an object with its name as the one key and null
  // as the value.
  EXPECT_EQ(settings_records_text_read_ok<UiTheme>("{\"HighContrast\":null}"), UiTheme::HighContrast);
  EXPECT_EQ(settings_records_text_read_ok<RuleCombine>("\"Or\""), RuleCombine::Or);
  EXPECT_EQ(settings_records_text_read_ok<LogicalKey>("\"A\""), LogicalKey::A);
  EXPECT_EQ(settings_records_text_read_ok<LogicalKey>("\"IntlBackslash\""), LogicalKey::IntlBackslash);
  EXPECT_EQ(settings_records_text_read_ok<dezova::Moment>("\"CorrelationCoefficient\""),
            dezova::Moment::CorrelationCoefficient);
  EXPECT_EQ(settings_records_text_read_ok<GridOverlayKind>("\"ModelDiff\""), GridOverlayKind::ModelDiff);
  // A variant with data is an object whose value is that data. An empty text is accepted here and
  // kept as it is.
  EXPECT_EQ(settings_records_text_read_ok<AlertSound>("{\"Custom\":\"\"}"),
            AlertSound(alert_sound::Custom{""}));
  // Names are matched by exact case, so OR is not Or. An unknown name is reported after its
  // closing quote, once the whole string is read, while a value that can't start an enumeration is
  // reported one byte in: after the t of true or after the opening bracket.
  settings_records_text_expect_errors<RuleCombine>({
      {R"("OR"@)", "unknown variant `OR`, expected `And` or `Or`"},
      {"@", "EOF while parsing a value"},
      {" @", "EOF while parsing a value"},
      {"t@rue", "expected value"},
      {"[@\"And\"]", "expected value"},
  });
  // The bare name of a variant that needs data fails without a position when it is read on its
  // own. In the last row the object already holds its one variant, so a closing brace is due; the
  // blank is skipped and the error stands before the comma.
  settings_records_text_expect_errors<AlertSound>({
      {R"("Custom")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Custom": 5@})", "invalid type: integer `5`, expected a string"},
      {R"({"Chime": null @, "Ding": null})", "expected value"},
  });
  // With more than two names the message changes from "expected `And` or `Or`" to "expected one
  // of" and lists them all in a fixed order. Adding, renaming or reordering a key changes this
  // text. The breaks between the literals have no effect, as adjacent literals are joined.
  settings_records_text_expect_errors<LogicalKey>({
      {R"("a"@)",
       "unknown variant `a`, expected one of `ArrowDown`, `ArrowLeft`, `ArrowRight`, `ArrowUp`, `Escape`, "
       "`Tab`, "
       "`Backspace`, `Enter`, `Space`, `Insert`, `Delete`, `Home`, `End`, `PageUp`, `PageDown`, `Copy`, "
       "`Cut`, "
       "`Paste`, `Colon`, `Comma`, `Backslash`, `Slash`, `Pipe`, `Questionmark`, `Exclamationmark`, "
       "`OpenBracket`, `CloseBracket`, `OpenCurlyBracket`, `CloseCurlyBracket`, `Backtick`, `Minus`, "
       "`Period`, "
       "`Plus`, `Equals`, `Semicolon`, `Quote`, `Num0`, `Num1`, `Num2`, `Num3`, `Num4`, `Num5`, `Num6`, "
       "`Num7`, "
       "`Num8`, `Num9`, `A`, `B`, `C`, `D`, `E`, `F`, `G`, `H`, `I`, `J`, `K`, `L`, `M`, `N`, `O`, `P`, `Q`, "
       "`R`, `S`, `T`, `U`, `V`, `W`, `X`, `Y`, `Z`, `F1`, `F2`, `F3`, `F4`, `F5`, `F6`, `F7`, `F8`, `F9`, "
       "`F10`, `F11`, `F12`, `F13`, `F14`, `F15`, `F16`, `F17`, `F18`, `F19`, `F20`, `F21`, `F22`, `F23`, "
       "`F24`, `F25`, `F26`, `F27`, `F28`, `F29`, `F30`, `F31`, `F32`, `F33`, `F34`, `F35`, `BrowserBack`, "
       "`ShiftLeft`, `ShiftRight`, `ControlLeft`, `ControlRight`, `AltLeft`, `AltRight`, `SuperLeft`, "
       "`SuperRight`, `IntlBackslash`"},
  });
}

// --- lists, maps, pairs, optional texts ---------------------------------------------------

TEST(CollectionText, ListsPairsAndOptionalTexts) {
  EXPECT_TRUE(settings_records_text_read_ok<StringList>("[]").empty());
  // Empty and repeated entries are kept in their order; the list is neither filtered nor made
  // unique.
  EXPECT_EQ(settings_records_text_read_ok<StringList>(R"(["a", "", "a"])"), (StringList{"a", "", "a"}));
  EXPECT_EQ(settings_records_text_read_ok<std::vector<TextPair>>(R"([["t", "b"]])"),
            (std::vector<TextPair>{{"t", "b"}}));
  // null gives no value, while the empty text on the next line gives a value that is empty.
  // Callers can tell the two apart, so the reader must not fold one into the other.
  EXPECT_FALSE(settings_records_text_read_ok<std::optional<std::string>>("null").has_value());
  EXPECT_EQ(settings_records_text_read_ok<std::optional<std::string>>(R"("")"), std::string());
  // Where the error stands depends on the kind of the wrong value. A scalar is read to its end
  // first, so the mark follows null or 1; an object is turned down at its opening brace, so the
  // mark comes before it. A trailing comma is reported after the closing bracket.
  settings_records_text_expect_errors<StringList>({
      {"null@", "invalid type: null, expected a sequence"},
      {R"("a"@)", "invalid type: string \"a\", expected a sequence"},
      {R"(["a", 1@])", "invalid type: integer `1`, expected a string"},
      {R"(["a", "b", @{}])", "invalid type: map, expected a string"},
      {R"(["a",]@)", "trailing comma"},
      {R"(["a" "@b"])", "expected `,` or `]`"},
      {R"(["a"@)", "EOF while parsing a list"},
  });
  // A short pair is reported after its closing bracket with the number of entries found. A long
  // one is reported one byte into the first surplus entry, here after the opening quote of "c", so
  // the rest of that entry is not looked at.
  settings_records_text_expect_errors<std::vector<TextPair>>({
      {R"([["a"]@])", "invalid length 1, expected a tuple of size 2"},
      {R"([[]@])", "invalid length 0, expected a tuple of size 2"},
      {R"([["a", "b", "@c"]])", "trailing characters"},
      {R"([@{"a": "b"}])", "invalid type: map, expected a tuple of size 2"},
      {R"([["a", 2@]])", "invalid type: integer `2`, expected a string"},
  });
  // An n commits the reader to null. Text that ends after nul is an early end, and a wrong fourth
  // letter gives "expected ident" with that letter counted. Anything else goes to the inner type,
  // whose message then shows through, as for 5.
  settings_records_text_expect_errors<std::optional<std::string>>({
      {"nul@", "EOF while parsing a value"},
      {"nulx@", "expected ident"},
      {"5@", "invalid type: integer `5`, expected a string"},
  });
}

// --- placefiles, markers, views, bookmarks -----------------------------------------------

TEST(PlacefileText, ObjectAndPositionalForms) {
  // The opacity of 1.0 is also the default: of the four forms below just the third spells it out,
  // yet all must give this value.
  const PlacefileConfig one{"u", true, 1.0f};
  // A record may be an object or an array in field order, and both forms may be mixed in one list.
  // Object keys may come in any order, and an unknown key such as x is skipped together with its
  // nested value.
  EXPECT_EQ(settings_records_text_read_ok<std::vector<PlacefileConfig>>(
                R"([{"url": "u", "enabled": true}, ["u", true], ["u", true, 1],)"
                R"( {"x": {"y": [1, {}]}, "enabled": true, "url": "u"}])"),
            (std::vector<PlacefileConfig>{one, one, one, one}));
  EXPECT_TRUE(settings_records_text_read_ok<std::vector<PlacefileConfig>>("[]").empty());
  // Keys are matched by exact case, so URL counts as unknown and url is missing. A repeated key is
  // reported as soon as it is read, before its colon and with the blanks in between counted; that
  // is why the row that also lacks enabled still reports the duplicate.
  settings_records_text_expect_errors<std::vector<PlacefileConfig>>({
      {"null@", "invalid type: null, expected a sequence"},
      {R"([["u"]@])", "invalid length 1, expected struct PlacefileConfig with 3 elements"},
      {R"([[]@])", "invalid length 0, expected struct PlacefileConfig with 3 elements"},
      {R"([{"url": "u"}@])", "missing field `enabled`"},
      {R"([{"URL": "u", "enabled": true}@])", "missing field `url`"},
      {R"([["u", true, 1, 2@]])", "trailing characters"},
      {R"([["u", true, 1,]@])", "trailing comma"},
      {R"([{"url": "u", "url"@: "v", "enabled": true}])", "duplicate field `url`"},
      {R"([{"url": "u", "url"   @: "v"}])", "duplicate field `url`"},
      {R"([{"url": "u", "enabled": true}, true@])",
       "invalid type: boolean `true`, expected struct PlacefileConfig"},
      {R"([{"url": "u", "enabled": 1@}])", "invalid type: integer `1`, expected a boolean"},
      {R"([{"url": "u", "enabled": true, "opacity": "1"@}])", "invalid type: string \"1\", expected f32"},
  });
}

TEST(MarkerText, DefaultsAndRequiredFields) {
  // What a marker gets when just name, lat and lon are given: an empty id, no icon, 20 for the
  // sixth field, an empty text and false.
  const Marker plain{"", "n", 1.0, 2.0, std::nullopt, 20.0, "", false};
  EXPECT_EQ(settings_records_text_read_ok<std::vector<Marker>>(
                R"([{"name": "n", "lat": 1, "lon": 2}, ["", "n", 1, 2],)"
                R"( {"name": "n", "lat": 1, "lon": 2, "icon": null}])"),
            (std::vector<Marker>{plain, plain, plain}));
  // The 0 in sixth place has to stay 0. A default of 20 stands in for an absent entry and must not
  // replace a zero that was written.
  EXPECT_EQ(settings_records_text_read_ok<std::vector<Marker>>(
                R"([["id", "n", 1.5, -2.5, "pin", 0, "rtsp://x", true]])"),
            (std::vector<Marker>{{"id", "n", 1.5, -2.5, "pin", 0.0, "rtsp://x", true}}));
  // The length in the message is the index of the first required entry that is missing, which may
  // exceed the number of entries present. The id at index 0 has a default, so an empty array and
  // an array with just an id both report 1, the place of name. A null counts as a first
  // occurrence, so a second icon is still a duplicate.
  settings_records_text_expect_errors<std::vector<Marker>>({
      {R"([{"lon": 1}@])", "missing field `name`"},
      {R"([{"name": "n"}@])", "missing field `lat`"},
      {R"([[]@])", "invalid length 1, expected struct Marker with 8 elements"},
      {R"([[""]@])", "invalid length 1, expected struct Marker with 8 elements"},
      {R"([["", "n"]@])", "invalid length 2, expected struct Marker with 8 elements"},
      {R"([["", "n", 1]@])", "invalid length 3, expected struct Marker with 8 elements"},
      {R"([["", "n", 1, 2, null, 20, "", false, 0@]])", "trailing characters"},
      {R"([{"name": "n", "lat": 1, "lon": 2, "icon": null, "icon"@: "x"}])", "duplicate field `icon`"},
      {R"([{"name": "n", "lat": 1, "lon": 2, "icon": nul}@])", "expected ident"},
      {R"([{"name": "n", "lat": "1"@, "lon": 2}])", "invalid type: string \"1\", expected f64"},
      {R"([{"name": "n", "lat": 1, "lon": 2}, {"name": "m"}@])", "missing field `lat`"},
  });
}

TEST(StartViewText, OptionalRecord) {
  EXPECT_FALSE(settings_records_text_read_ok<std::optional<StartView>>("null").has_value());
  // The keys are out of order on purpose: x and y have to be matched by name, giving 1 and 2, and
  // not by the order in which they stand.
  EXPECT_EQ(
      settings_records_text_read_ok<std::optional<StartView>>(R"({"zoom": 3, "site": "K", "y": 2, "x": 1})"),
      (StartView{"K", 1, 2, 3}));
  EXPECT_EQ(settings_records_text_read_ok<std::optional<StartView>>(R"(["K", 1, 2, 3])"),
            (StartView{"K", 1, 2, 3}));
  // Apart from null, the text is judged by the record's own reader, so the messages name StartView
  // and say nothing of it being optional. For ["K", 1] the first two entries are present and index
  // 2 is the first one missing, hence length 2.
  settings_records_text_expect_errors<std::optional<StartView>>({
      {"nulx@", "expected ident"},
      {R"({"site": "K", "x": 1, "y": 2}@)", "missing field `zoom`"},
      {R"(["K", 1]@)", "invalid length 2, expected struct StartView with 4 elements"},
      {R"(["K", 1, 2, 3, 4@])", "trailing characters"},
      {R"("K"@)", "invalid type: string \"K\", expected struct StartView"},
      {R"(7@)", "invalid type: integer `7`, expected struct StartView"},
  });
}

TEST(BookmarkText, TimesAndSpans) {
  // The last entry holds the lowest 64-bit signed number and the highest 16-bit unsigned one, so
  // both limits belong to the accepted range. Left out, the two trailing fields become no value
  // and 0.
  EXPECT_EQ(settings_records_text_read_ok<std::vector<Bookmark>>(
                R"([{"name": "b", "site": "K", "x": 1, "y": 2, "zoom": 3}, ["b", "K", 1, 2, 3],)"
                R"( ["b", "K", 1, 2, 3, -9223372036854775808, 65535]])"),
            (std::vector<Bookmark>{{"b", "K", 1, 2, 3, std::nullopt, 0},
                                   {"b", "K", 1, 2, 3, std::nullopt, 0},
                                   {"b", "K", 1, 2, 3, INT64_MIN, 65535}}));
  // Two kinds of number error are kept apart. A fraction is an invalid type, as with 1.5, and is
  // not rounded. A whole number that doesn't fit is an invalid value: 9223372036854775808 is one
  // above the 64-bit signed maximum, and 70000 is above 65535.
  settings_records_text_expect_errors<std::vector<Bookmark>>({
      {R"([["b", "K", 1, 2]@])", "invalid length 4, expected struct Bookmark with 7 elements"},
      {R"([{"name": "b", "site": "K", "x": 1, "y": 2, "zoom": 3, "time_secs": 1.5@}])",
       "invalid type: floating point `1.5`, expected i64"},
      {R"([["b", "K", 1, 2, 3, 9223372036854775808@]])",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"([["b", "K", 1, 2, 3, null, 70000@]])", "invalid value: integer `70000`, expected u16"},
      {R"([["b", "K", 1, 2, 3, null, -1@]])", "invalid value: integer `-1`, expected u16"},
      {R"([{"name": "b", "time_secs": null, "time_secs"@: 5}])", "duplicate field `time_secs`"},
  });
}

// --- zones, plug-ins, radio streams ------------------------------------------------------------

TEST(ZoneText, OutlinesOfPoints) {
  const auto zones = settings_records_text_read_ok<std::vector<AlertPolygon>>(
      R"([{"name": "Lake", "ring": [[-97.5, 35.4], [-97.3, 35.4], [-97, 36]]}, ["Empty", []]])");
  // Fatal, since a failed read comes back as an empty list and the lines below index into it.
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].ring, (std::vector<LonLat>{{-97.5, 35.4}, {-97.3, 35.4}, {-97.0, 36.0}}));
  // A ring without points is accepted; the reader asks for no minimum number of corners.
  EXPECT_TRUE(zones[1].ring.empty());
  // A point is an array of exactly two numbers, and the object form with lon and lat is turned
  // down at its brace. The message speaks of an array of length 2, where the text pairs speak of a
  // tuple of size 2, so the wordings can't be shared.
  settings_records_text_expect_errors<std::vector<AlertPolygon>>({
      {R"([{"name": "Lake"}@])", "missing field `ring`"},
      {R"([{"ring": []}@])", "missing field `name`"},
      {R"([[]@])", "invalid length 0, expected struct AlertPolygon with 2 elements"},
      {R"([["Lake"]@])", "invalid length 1, expected struct AlertPolygon with 2 elements"},
      {R"([["Lake", [[1]@]]])", "invalid length 1, expected an array of length 2"},
      {R"([["Lake", [[]@]]])", "invalid length 0, expected an array of length 2"},
      {R"([["Lake", [[1, 2, 3@]]]])", "trailing characters"},
      {R"([["Lake", [@{"lon": 1, "lat": 2}]]])", "invalid type: map, expected an array of length 2"},
      {R"([["Lake", [[1, "2"@]]]])", "invalid type: string \"2\", expected f64"},
      {R"([["Lake", null@]])", "invalid type: null, expected a sequence"},
      {R"([{"name": "a", "name"@: "b", "ring": []}])", "duplicate field `name`"},
  });
}

TEST(PluginAndStreamText, DefaultsAndErrors) {
  // Left out, the arguments become an empty list and the number becomes 60. A written 0 stays 0
  // and is not taken for an absent value.
  EXPECT_EQ(settings_records_text_read_ok<std::vector<PluginConfig>>(
                R"([{"name": "n", "command": "c", "enabled": true}, ["n", "c", ["-v"], 0, false]])"),
            (std::vector<PluginConfig>{{"n", "c", {}, 60, true}, {"n", "c", {"-v"}, 0, false}}));
  // The unknown codec key holds an object, so skipping it has to pass over the whole nested value
  // before url can be read.
  EXPECT_EQ(settings_records_text_read_ok<std::vector<NwrStream>>(
                R"([{"name": "OKC", "codec": {"x": 1}, "url": "u"}, ["a", "b"]])"),
            (std::vector<NwrStream>{{"OKC", "u"}, {"a", "b"}}));
  // For ["n", "c"] the message says 4: the entries at index 2 and 3 have defaults, and enabled at
  // index 4 is the first required one missing. 4294967296 is 2 to the power of 32, one more than
  // u32 holds. A default covers an absent key but not a null, so a null for args is an error.
  settings_records_text_expect_errors<std::vector<PluginConfig>>({
      {R"([{"name": "n", "command": "c"}@])", "missing field `enabled`"},
      {R"([{"enabled": true}@])", "missing field `name`"},
      {R"([{"name": "n", "enabled": true}@])", "missing field `command`"},
      {R"([["n", "c", [], 60]@])", "invalid length 4, expected struct PluginConfig with 5 elements"},
      {R"([["n", "c"]@])", "invalid length 4, expected struct PluginConfig with 5 elements"},
      {R"([["n"]@])", "invalid length 1, expected struct PluginConfig with 5 elements"},
      {R"([[]@])", "invalid length 0, expected struct PluginConfig with 5 elements"},
      {R"([["n", "c", [], -1@, true]])", "invalid value: integer `-1`, expected u32"},
      {R"([["n", "c", [], 4294967296@, true]])", "invalid value: integer `4294967296`, expected u32"},
      {R"([["n", "c", [], 1.5@, true]])", "invalid type: floating point `1.5`, expected u32"},
      {R"([{"name": "n", "command": "c", "args": null@, "enabled": true}])",
       "invalid type: null, expected a sequence"},
  });
  // Neither field has a default here, so the reported length equals the number of entries present.
  settings_records_text_expect_errors<std::vector<NwrStream>>({
      {"null@", "invalid type: null, expected a sequence"},
      {R"([[]@])", "invalid length 0, expected struct NwrStream with 2 elements"},
      {R"([["a"]@])", "invalid length 1, expected struct NwrStream with 2 elements"},
      {R"([{"url": "u"}@])", "missing field `name`"},
  });
}

// --- alert rules ---------------------------------------------------------------------------------

TEST(AlertRuleText, DefaultsAndFullRules) {
  // The smallest rule: an id and a trigger, with the other fields as a default AlertRule has them.
  // The reader must fill the gaps with the same values, or the comparison below fails.
  AlertRule bare;
  bare.id = "r1";
  bare.trigger = dezova::rule_trigger::Tds{};
  EXPECT_EQ(settings_records_text_read_ok<std::vector<AlertRule>>(
                R"([{"id": "r1", "trigger": "Tds"}, ["r1", "", "Tds"], ["r1", "", {"Tds": null}]])"),
            (std::vector<AlertRule>{bare, bare, bare}));
  AlertRule full = bare;
  full.enabled = true;
  full.threshold = 0.5;
  full.place = rule_place::Marker{"m7"};
  full.cooldown_min = 30;
  // The same rule in two key orders. The data of the Marker place may be an object or a one-entry
  // array, and the unknown extra key is skipped with its content.
  EXPECT_EQ(
      settings_records_text_read_ok<std::vector<AlertRule>>(
          R"([{"enabled": true, "threshold": 0.5, "place": {"Marker": {"id": "m7"}}, "cooldown_min": 30,)"
          R"( "id": "r1", "trigger": "Tds", "extra": {"a": [1]}},)"
          R"( {"id": "r1", "trigger": "Tds", "place": {"Marker": ["m7"]}, "threshold": 0.5, "enabled": true,)"
          R"( "cooldown_min": 30}])"),
      (std::vector<AlertRule>{full, full}));
  // A rule with all twelve entries set, so that the positional text below checks the place of each
  // one. An entry read from a neighbouring place would mostly fail on its type or show up in the
  // comparison.
  AlertRule twelve;
  twelve.id = "a";
  twelve.name = "b";
  twelve.trigger = dezova::rule_trigger::Warning{"Tornado"};
  twelve.threshold = 3.0;
  twelve.place = rule_place::Zone{"Home area"};
  twelve.urgent = true;
  twelve.cooldown_min = 0;
  twelve.enabled = true;
  twelve.sound = alert_sound::Custom{"/s.wav"};
  twelve.snapshot = true;
  twelve.conditions = {{dezova::rule_trigger::Rotation{}, 0.01},
                       {dezova::rule_trigger::GlmJump{}, std::nullopt}};
  twelve.combine = RuleCombine::Or;
  // Unknown keys are skipped inside a variant's data too, like the x beside the zone's name. The
  // second condition is an array with just a trigger, so its threshold has no value.
  EXPECT_EQ(
      settings_records_text_read_ok<std::vector<AlertRule>>(
          R"([["a", "b", {"Warning": ["Tornado"]}, 3, {"Zone": {"name": "Home area", "x": 1}}, true, 0, true,)"
          R"( {"Custom": "/s.wav"}, true, [{"trigger": "Rotation", "threshold": 0.01}, ["GlmJump"]], "Or"]])"),
      (std::vector<AlertRule>{twelve}));
  EXPECT_EQ(settings_records_text_read_ok<RulePlace>(R"({"Anywhere": null})"),
            RulePlace(rule_place::Anywhere{}));
  EXPECT_EQ(settings_records_text_read_ok<RuleTrigger>(R"({"Warning": {"event_contains": "Tornado"}})"),
            RuleTrigger(dezova::rule_trigger::Warning{"Tornado"}));
  // For an optional enumeration a string goes straight to the inner reader; null is what stands
  // for no value.
  EXPECT_EQ(settings_records_text_read_ok<std::optional<AlertSound>>(R"("Chime")"),
            AlertSound(alert_sound::Chime{}));
}

TEST(AlertRuleText, Errors) {
  // Missing fields are reported in field order, so a rule without id and trigger names id. In an
  // array, name at index 1 has a default, so ["r"] reports 2, the place of trigger. Errors deep
  // inside keep their own position: an empty Warning object is marked after its own brace, not at
  // the end of the rule.
  settings_records_text_expect_errors<std::vector<AlertRule>>({
      {"null@", "invalid type: null, expected a sequence"},
      {"@{}", "invalid type: map, expected a sequence"},
      {R"([{"trigger": "Tds"}@])", "missing field `id`"},
      {R"([{"id": "r"}@])", "missing field `trigger`"},
      {R"([{"name": "r"}@])", "missing field `id`"},
      {R"([{"ID": "r", "trigger": "Tds"}@])", "missing field `id`"},
      {R"([[]@])", "invalid length 0, expected struct AlertRule with 12 elements"},
      {R"([["r"]@])", "invalid length 2, expected struct AlertRule with 12 elements"},
      {R"([["r", ""]@])", "invalid length 2, expected struct AlertRule with 12 elements"},
      {R"([["a", "", "Tds", null, "Anywhere", false, 10, false, null, false, [], "And", 0@]])",
       "trailing characters"},
      {R"([{"id": "r", "trigger": "Tds", "threshold": null, "threshold"@: 1}])",
       "duplicate field `threshold`"},
      {R"([{"id": "r", "trigger": "Tds", "sound": null, "sound"@: "Ding"}])", "duplicate field `sound`"},
      {R"([{"id": "r", "id"@: "s", "trigger": "Tds"}])", "duplicate field `id`"},
      {R"([{"id": "r", "trigger": {"Tds": 1@}}])", "invalid type: integer `1`, expected unit"},
      {R"([{"id": "r", "trigger": "tds"@}])",
       "unknown variant `tds`, expected one of `Tds`, `Tbss`, `ZdrColumn`, `Rotation`, `ProbSevere`, "
       "`GlmFed`, "
       "`GlmJump`, `Warning`"},
      // The bare name of a variant with data: placed where its record ends.
      {R"([{"id": "r", "trigger": "Warning"}@])", "invalid type: unit variant, expected struct variant"},
      {R"([{"id": "r", "trigger": "Warning" }@, 1])", "invalid type: unit variant, expected struct variant"},
      {R"([{"id": "r", "trigger": {"Warning": {}@}}])", "missing field `event_contains`"},
      {R"([{"id": "r", "trigger": {"Warning": []@}}])",
       "invalid length 0, expected struct variant RuleTrigger::Warning with 1 element"},
      {R"([{"id": "r", "trigger": {"Warning": ["a", "@b"]}}])", "trailing characters"},
      {R"([{"id": "r", "trigger": {"Warning": "a"@}}])",
       "invalid type: string \"a\", expected struct variant RuleTrigger::Warning"},
      {R"([{"id": "r", "trigger": {"Tds": null@, "Tbss": null}}])", "expected value"},
      {R"([{"id": "r", "trigger": {}@}])", "expected value"},
      {R"([{"id": "r", "trigger": 1@7}])", "expected value"},
      {R"([{"id": "r", "trigger": "Tds", "place": "Zone"}@])",
       "invalid type: unit variant, expected struct variant"},
      {R"([{"id": "r", "trigger": "Tds", "place": "Everywhere"@}])",
       "unknown variant `Everywhere`, expected one of `Anywhere`, `Marker`, `Zone`"},
      {R"([{"id": "r", "trigger": "Tds", "place": {"Zone": {}@}}])", "missing field `name`"},
      {R"([{"id": "r", "trigger": "Tds", "place": {"Marker": "m7"@}}])",
       "invalid type: string \"m7\", expected struct variant RulePlace::Marker"},
      {R"([{"id": "r", "trigger": "Tds", "cooldown_min": 70000@}])",
       "invalid value: integer `70000`, expected u16"},
      {R"([{"id": "r", "trigger": "Tds", "cooldown_min": -1@}])",
       "invalid value: integer `-1`, expected u16"},
      {R"([{"id": "r", "trigger": "Tds", "cooldown_min": 2.5@}])",
       "invalid type: floating point `2.5`, expected u16"},
      {R"([{"id": "r", "trigger": "Tds", "threshold": "1"@}])", "invalid type: string \"1\", expected f64"},
      {R"([{"id": "r", "trigger": "Tds", "sound": "Custom"}@])",
       "invalid type: unit variant, expected newtype variant"},
      {R"([{"id": "r", "trigger": "Tds", "combine": "OR"@}])",
       "unknown variant `OR`, expected `And` or `Or`"},
      {R"([{"id": "r", "trigger": "Tds", "conditions": [{"threshold": 1}@]}])", "missing field `trigger`"},
      {R"([{"id": "r", "trigger": "Tds", "conditions": [[]@]}])",
       "invalid length 0, expected struct RuleCondition with 2 elements"},
      {R"([{"id": "r", "trigger": "Tds", "conditions": ["Tds"@]}])",
       "invalid type: string \"Tds\", expected struct RuleCondition"},
      {R"([{"id": "a", "trigger": "Tds"}, {"id": "b"}@])", "missing field `trigger`"},
  });
}

// --- workspaces and panes ------------------------------------------------------------------------

TEST(WorkspaceText, LayoutsPanesAndChrome) {
  // The values of a workspace given by name and panes alone. An empty pane list is allowed, but
  // the panes key itself can't be left out.
  const Workspace chase{"Chase", {}, 0, false, {}, false, {}, std::nullopt};
  EXPECT_EQ(settings_records_text_read_ok<std::vector<Workspace>>(
                R"([{"name": "Chase", "panes": []}, ["Chase", []]])"),
            (std::vector<Workspace>{chase, chase}));
  // A pane without a site. The first text below leaves site out, the second gives null and the
  // third has null in first place, and all three must read the same. The two lists at the end are
  // absent in all of them and come out empty.
  const PaneSnap pane{std::nullopt, dezova::Moment::Reflectivity, 0, false, "dark", -97.5, 35.4, 7.0, {}, {}};
  EXPECT_EQ(
      settings_records_text_read_ok<std::vector<PaneSnap>>(
          R"([{"moment": "Reflectivity", "tilt": 0, "basemap": "dark", "lon": -97.5, "lat": 35.4, "zoom": 7},)"
          R"( {"site": null, "moment": "Reflectivity", "tilt": 0, "basemap": "dark", "lon": -97.5, "lat": 35.4, "zoom": 7},)"
          R"( [null, "Reflectivity", 0, false, "dark", -97.5, 35.4, 7]])"),
      (std::vector<PaneSnap>{pane, pane, pane}));
  const auto ws = settings_records_text_read_ok<std::vector<Workspace>>(
      R"([{"name": "W", "active": 3, "chrome": [true, false, true, null], "panes": [["KTLX", "Velocity", 1, true,)"
      R"( "dark", -97.5, 35.4, 7.5, ["mrms"], [["Velocity", 15], ["Reflectivity", 20.5], ["Velocity", 30]]]]}])");
  ASSERT_EQ(ws.size(), 1u);
  // The number stays 3 although the record holds a single pane: the reader doesn't compare it with
  // the pane count.
  EXPECT_EQ(ws[0].active, 3u);
  EXPECT_EQ(ws[0].chrome, (Chrome{true, false, true, std::nullopt}));
  ASSERT_EQ(ws[0].panes.size(), 1u);
  EXPECT_EQ(ws[0].panes[0].site, "KTLX");
  // Velocity stands twice, with 15 and with 30, and both entries stay in their order. The
  // thresholds are a list of pairs, so reading them into a map would lose an entry.
  EXPECT_EQ(ws[0].panes[0].thresholds,
            (std::vector<std::pair<dezova::Moment, float>>{{dezova::Moment::Velocity, 15},
                                                           {dezova::Moment::Reflectivity, 20.5f},
                                                           {dezova::Moment::Velocity, 30}}));
  // An empty object and an empty array both give a Chrome that is present with its defaults.
  // Comparing the optional with a plain Chrome also proves that it holds a value, since an empty
  // optional would not be equal.
  EXPECT_EQ(settings_records_text_read_ok<std::optional<Chrome>>("{}"), Chrome{});
  EXPECT_EQ(settings_records_text_read_ok<std::optional<Chrome>>("[]"), Chrome{});
  EXPECT_EQ(
      settings_records_text_read_ok<std::optional<Chrome>>(R"({"panel_open": true, "drawer": "video"})"),
      (Chrome{true, false, false, "video"}));
}

TEST(WorkspaceText, Errors) {
  // The chrome entry is optional, so null is accepted, yet it counts as the first occurrence and a
  // second chrome is a duplicate. A wrong chrome is reported as a Chrome error and marked inside
  // that entry. A negative active is an invalid value, as the type is unsigned.
  settings_records_text_expect_errors<std::vector<Workspace>>({
      {"null@", "invalid type: null, expected a sequence"},
      {R"([{"panes": []}@])", "missing field `name`"},
      {R"([{"Name": "W", "panes": []}@])", "missing field `name`"},
      {R"([{"name": "W"}@])", "missing field `panes`"},
      {R"([[]@])", "invalid length 0, expected struct Workspace with 8 elements"},
      {R"([["W"]@])", "invalid length 1, expected struct Workspace with 8 elements"},
      {R"([{"name": "W", "panes": [], "chrome": null, "chrome"@: {}}])", "duplicate field `chrome`"},
      {R"([["W", [], -1@]])", "invalid value: integer `-1`, expected usize"},
      {R"([["W", [], 0, false, [], false, [], "x"@]])", "invalid type: string \"x\", expected struct Chrome"},
      {R"([["W", [], 0, false, [], false, [], [true, false, true, null, 1@]]])", "trailing characters"},
      {R"([["W", [], 0, false, [], false, [], nulx@]])", "expected ident"},
      {R"([["W", @{}]])", "invalid type: map, expected a sequence"},
      {R"([{"name": "a", "panes": []}, {"name": "b"}@])", "missing field `panes`"},
  });
  // The second row lacks both tilt and basemap and names tilt, the earlier field. For [null,
  // "Velocity", 1] the length is 4, because the flag at index 3 has a default and basemap at index
  // 4 is the first required one missing. 1.0 is refused as a tilt: a number written with a decimal
  // point isn't taken as a whole number.
  settings_records_text_expect_errors<std::vector<PaneSnap>>({
      {R"([{"moment": "Reflectivity", "tilt": 0, "lon": 1, "lat": 2, "zoom": 3}@])",
       "missing field `basemap`"},
      {R"([{"moment": "Reflectivity", "lon": 1, "lat": 2, "zoom": 3}@])", "missing field `tilt`"},
      {R"([{}@])", "missing field `moment`"},
      {R"([[]@])", "invalid length 0, expected struct PaneSnap with 10 elements"},
      {R"([[null, "Velocity", 1]@])", "invalid length 4, expected struct PaneSnap with 10 elements"},
      {R"([["KTLX", "Velocity", 1, true, "dark", -97.5, 35.4]@])",
       "invalid length 7, expected struct PaneSnap with 10 elements"},
      {R"([{"site": null, "site"@: "K"}])", "duplicate field `site`"},
      {R"([[null, "Velocity", -1@]])", "invalid value: integer `-1`, expected usize"},
      {R"([[null, "Velocity", 1.0@]])", "invalid type: floating point `1.0`, expected usize"},
      {R"([[null, "reflectivity"@]])",
       "unknown variant `reflectivity`, expected one of `Reflectivity`, `Velocity`, `SpectrumWidth`, "
       "`DifferentialReflectivity`, `DifferentialPhase`, `SpecificDifferentialPhase`, "
       "`CorrelationCoefficient`"},
      {R"([[null, "Velocity", 1, true, "d", 1, 2, 3, [], [["Velocity"]@]]])",
       "invalid length 1, expected a tuple of size 2"},
      {R"([[null, "Velocity", 1, true, "d", 1, 2, 3, [], [["Velocity", 1, 2@]]]])", "trailing characters"},
      {R"([[null, "Velocity", 1, true, "d", 1, 2, 3, [], [@{"Velocity": 1}]]])",
       "invalid type: map, expected a tuple of size 2"},
      {R"([[null, "Velocity", 1, true, "d", 1, 2, 3, [], @{}]])", "invalid type: map, expected a sequence"},
  });
}

// --- key bindings --------------------------------------------------------------------------------

TEST(KeyBindingText, ChordsAndActions) {
  // The flags stand in the order alt, ctrl, shift, mac_cmd, command, as the object form below
  // shows, so here ctrl and command are set.
  const Binding ctrl_k{{{false, true, false, false, true}, LogicalKey::K}, binding_action::CommandSearch{}};
  // The chord as nested objects and as nested arrays must give equal bindings. The unknown super
  // key is skipped although it is true, so it can't turn on any of the five flags.
  EXPECT_EQ(
      settings_records_text_read_ok<std::vector<Binding>>(
          R"([{"shortcut": {"modifiers": {"alt": false, "ctrl": true, "shift": false, "mac_cmd": false,)"
          R"( "command": true, "super": true}, "logical_key": "K"}, "action": "CommandSearch"},)"
          R"( [[[false, true, false, false, true], "K"], "CommandSearch"]])"),
      (std::vector<Binding>{ctrl_k, ctrl_k}));
  // Keeps the nested action texts below readable, with the same success and end-of-value checks
  // behind each one.
  auto action = [](std::string_view text) { return settings_records_text_read_ok<BindingAction>(text); };
  // A variant inside a variant is an object inside an object; with two data values, the inner data
  // is an array of exactly two entries.
  EXPECT_EQ(
      action(R"({"Palette": {"SetMoment": ["Velocity", false]}})"),
      BindingAction(binding_action::Palette{palette_action::SetMoment{dezova::Moment::Velocity, false}}));
  EXPECT_EQ(action(R"({"Palette": "AllTilts"})"),
            BindingAction(binding_action::Palette{palette_action::AllTilts{}}));
  EXPECT_EQ(action(R"({"Palette": {"AllTilts": null}})"),
            BindingAction(binding_action::Palette{palette_action::AllTilts{}}));
  EXPECT_EQ(action(R"({"TiltUp": null})"), BindingAction(binding_action::TiltUp{}));
  // Glossary opens Help, and Wizard two lines on gives Setup. The second one also shows that such
  // an extra name works in the object form with null.
  EXPECT_EQ(action(R"({"Palette": {"OpenWindow": "Glossary"}})"),
            BindingAction(binding_action::Palette{palette_action::OpenWindow{WindowKind::Help}}));
  EXPECT_EQ(action(R"({"Palette": {"OpenWindow": {"Wizard": null}}})"),
            BindingAction(binding_action::Palette{palette_action::OpenWindow{WindowKind::Setup}}));
  EXPECT_EQ(action(R"({"Palette": {"ApplyWorkspace": 2}})"),
            BindingAction(binding_action::Palette{palette_action::ApplyWorkspace{2}}));
  EXPECT_EQ(action(R"({"Palette": {"ToggleField": "Snowfall"}})"),
            BindingAction(binding_action::Palette{palette_action::ToggleField{GridOverlayKind::Snowfall}}));
  // The rows with a bare name that needs data have no position even when the name sits inside
  // Palette, since no record or list around the action adds one. The list of window names includes
  // the extra names Glossary and Wizard, so taking one away changes this message as well as what
  // is accepted.
  settings_records_text_expect_errors<BindingAction>({
      {R"({"Palette": {"SetMoment": ["Velocity"]@}})",
       "invalid length 1, expected tuple variant PaletteAction::SetMoment with 2 elements"},
      {R"({"Palette": {"SetMoment": ["Velocity", true, 1@]}})", "trailing characters"},
      {R"({"Palette": {"SetMoment": @{}}})",
       "invalid type: map, expected tuple variant PaletteAction::SetMoment"},
      {R"({"Palette": "SetMoment"})", "invalid type: unit variant, expected tuple variant"},
      {R"({"Palette": "Explain"})", "invalid type: unit variant, expected newtype variant"},
      {R"("Palette")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Palette": {"OpenWindow": "Map"@}})",
       "unknown variant `Map`, expected one of `Site`, `Settings`, `Markers`, `Placefiles`, `Palettes`, "
       "`Events`, "
       "`ChaseReplay`, `Digest`, `Afd`, `Cappi`, `Volume3d`, `StormTable`, `Glossary`, `Help`, `AlertRules`, "
       "`Verify`, `Climatology`, `LayerManager`, `Setup`, `Wizard`, `Tour`, `About`"},
      {R"({"Palette": {"ApplyWorkspace": -1@}})", "invalid value: integer `-1`, expected usize"},
      {R"({"Palette": {"ApplyWorkspace": 2.0@}})", "invalid type: floating point `2.0`, expected usize"},
      {R"({"TiltUp": 1@})", "invalid type: integer `1`, expected unit"},
      {R"({}@)", "expected value"},
      {R"("Jump"@)",
       "unknown variant `Jump`, expected one of `Palette`, `TiltUp`, `TiltDown`, `OpenSiteDialog`, "
       "`ToggleAlertPanel`, `ToggleObs`, `ToggleObsTour`, `ToggleDrawer`, `StepBack`, `StepForward`, "
       "`Fullscreen`, `CommandSearch`, `CheatSheet`, `ToggleMute`"},
  });
  // The second shortcut is reported at its key, so its wrong value 1 is not reached. None of the
  // five modifier flags tested here gets a default: leaving out command fails in the object form,
  // and four flags instead of five fail in the array form with length 4.
  settings_records_text_expect_errors<std::vector<Binding>>({
      {"null@", "invalid type: null, expected a sequence"},
      {R"([[[[false, false, false, false, false], "K"]]@])",
       "invalid length 1, expected struct Binding with 2 elements"},
      {R"([{"shortcut": [[false, false, false, false, false], "K"], "shortcut"@: 1}])",
       "duplicate field `shortcut`"},
      {R"([{"shortcut": [[false, false, false, false, false], "K"]}@])", "missing field `action`"},
      {R"([{}@])", "missing field `shortcut`"},
      {R"([[{"modifiers": {"alt": false, "ctrl": false, "shift": false, "mac_cmd": false}@, "logical_key": "K"}, "TiltUp"]])",
       "missing field `command`"},
      {R"([[[[false, false, false, false]@, "K"], "TiltUp"]])",
       "invalid length 4, expected struct Modifiers with 5 elements"},
      {R"([[[[false, false, false, false, false]]@, "TiltUp"]])",
       "invalid length 1, expected struct KeyboardShortcut with 2 elements"},
  });
}

// --- detector tuning ----------------------------------------------------------------------------

TEST(DetectorText, AllFiveFields) {
  // The five written values equal those of a default DetectorTuning, so both full forms can be
  // compared with one. Whole numbers are accepted for the floating-point fields.
  EXPECT_EQ(settings_records_text_read_ok<DetectorTuning>(
                R"({"tbss_core_dbz": 60, "zdr_min_db": 1, "zdr_min_depth_km": 1,)"
                R"( "glm_fed_cell_deg": 0.05, "glm_fed_window_min": 15, "note": "x"})"),
            DetectorTuning{});
  EXPECT_EQ(settings_records_text_read_ok<DetectorTuning>("[60, 1, 1, 0.05, 15]"), DetectorTuning{});
  // Values that differ from the defaults show that they are really taken from the text. The last
  // field is signed, and -5 is kept without a range check.
  EXPECT_EQ(settings_records_text_read_ok<DetectorTuning>("[55.5, 1.5, 2.0, 0.1, -5]"),
            (DetectorTuning{55.5f, 1.5f, 2.0, 0.1, -5}));
  // Although the type has defaults, the reader doesn't use them for gaps: an empty object fails on
  // its first field and an array of four fails with length 4. The last field is whole, so 15.0 is
  // refused where 15 is accepted.
  settings_records_text_expect_errors<DetectorTuning>({
      {"{}@", "missing field `tbss_core_dbz`"},
      {R"({"tbss_core_dbz": 60}@)", "missing field `zdr_min_db`"},
      {"[55.5, 1.5, 2.0, 0.1]@", "invalid length 4, expected struct DetectorTuning with 5 elements"},
      {"[]@", "invalid length 0, expected struct DetectorTuning with 5 elements"},
      {"[60, 1, 1, 0.05, 15, 1@]", "trailing characters"},
      {"[60, 1, 1, 0.05, 15.0@]", "invalid type: floating point `15.0`, expected i64"},
      {R"(["60"@, 1, 1, 0.05, 15])", "invalid type: string \"60\", expected f32"},
      {R"({"zdr_min_db": 1, "zdr_min_db"@: 1})", "duplicate field `zdr_min_db`"},
      {"null@", "invalid type: null, expected struct DetectorTuning"},
  });
}

}  // namespace
