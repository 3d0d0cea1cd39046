/*
 * Drives the streaming Reader, and the tree parser parse_document built on the same syntax, over
 * small texts and compares the exact message, line and column of each failure. Most tests are
 * tables of input and expected text, in which "ok" stands for success. A Reader walks its text
 * forward and each call continues where the last one stopped, so the calls must follow the order
 * of the JSON: key, colon, value. The record tests go through read_record, which matches keys or
 * positions to a field index and hands that index, with the same reader, to a callback that must
 * consume the value. The last test damages one document in many ways and requires skipping and
 * parsing to accept the same texts.
 */
#include "base/json_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace {

using namespace base::json;

// Turns success into the word "ok", so that one table column can hold accepted and refused texts
// alike. On failure it returns the message with its position.
std::string doc_error(std::string_view text) {
  auto v = parse_document(text);
  if (v) return "ok";
  return v.error().text();
}

// Walks `{"key": ` and leaves the reader at the value, the way a record
// reader stands when it reads a member.
Reader at_member_value(std::string_view text) {
  // The reader points into `text` and does not copy it, so the caller's string has to outlive the
  // returned reader.
  Reader r(text);
  // peek_ws stops on the opening brace without consuming it; bump then steps over it.
  r.peek_ws();
  r.bump();
  // No member has been read yet, so next_key must not look for a comma before the key.
  bool first = true;
  EXPECT_TRUE(r.next_key(first).value());
  std::string scratch;
  EXPECT_TRUE(r.read_key(scratch).has_value());
  EXPECT_TRUE(r.read_colon().has_value());
  return r;
}

// The line is one more than the number of line feeds before the offset, and the column is the
// number of bytes since the last of them, so it is 0 just after a line feed. A carriage return has
// no special meaning: it counts as one more byte of its line.
TEST(JsonPosition, CountsBytesAfterTheLastLineFeed) {
  EXPECT_EQ(position_of("", 0), (Position{1, 0}));
  EXPECT_EQ(position_of("{", 1), (Position{1, 1}));
  EXPECT_EQ(position_of("{\n", 2), (Position{2, 0}));
  EXPECT_EQ(position_of("ab\ncd\r\nef", 9), (Position{3, 2}));
  // Columns count bytes: é is two.
  EXPECT_EQ(position_of("\"\xc3\xa9x", 4), (Position{1, 4}));
}

TEST(JsonSyntax, EveryErrorKindWithItsPosition) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\n", "EOF while parsing an object at line 2 column 0"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"@", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"tru}", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,,}", "key must be a string at line 1 column 8"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\uDE00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD83Dx\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD83D\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD83D\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"007", "invalid number at line 1 column 2"},
      {"-007", "invalid number at line 1 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"1e309", "number out of range at line 1 column 5"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"nan", "expected ident at line 1 column 2"},
  };
  for (auto [text, want] : cases) EXPECT_EQ(doc_error(text), want) << text;
}

// Callers can branch on the kind without reading the message, as the damaged-text test at the end
// does for numbers out of range.
TEST(JsonSyntax, ErrorKindsAreReported) {
  EXPECT_EQ(parse_document("[1,]").error().kind, ErrorKind::TrailingComma);
  EXPECT_EQ(parse_document("{} x").error().kind, ErrorKind::TrailingCharacters);
  EXPECT_EQ(parse_document("1e999").error().kind, ErrorKind::NumberOutOfRange);
}

// The form of the text picks the kind. Digits alone that fit 64 unsigned bits give U64, a negative
// integer that fits 64 signed bits gives I64, and everything else is F64. A fraction or an
// exponent makes a float even of a whole value, so `1e2` is 100.0 and not the integer 100. One
// step past either integer range, as in 18446744073709551616, falls over to a float instead of
// failing.
TEST(JsonNumbers, FormsAndRanges) {
  struct Case {
    std::string_view text;
    Number want;
  };
  const Case cases[] = {
      {"0", Number::of_u64(0)},
      {"18446744073709551615", Number::of_u64(18446744073709551615ull)},
      {"18446744073709551616", Number::of_f64(18446744073709551616.0)},
      {"-1", Number::of_i64(-1)},
      {"-9223372036854775808", Number::of_i64(std::numeric_limits<std::int64_t>::min())},
      {"-9223372036854775809", Number::of_f64(-9223372036854775809.0)},
      {"1.0", Number::of_f64(1.0)},
      {"1e2", Number::of_f64(100.0)},
      {"1E+2", Number::of_f64(100.0)},
      {"0e5", Number::of_f64(0.0)},
      {"1e-400", Number::of_f64(0.0)},
      {"1.7976931348623157e308", Number::of_f64(1.7976931348623157e308)},
      {"0.1", Number::of_f64(0.1)},
      {"1e-310", Number::of_f64(1e-310)},
      // The exponent overflows 32 bits: zero for a zero mantissa or a negative exponent.
      {"0e99999999999", Number::of_f64(0.0)},
      {"1e-99999999999", Number::of_f64(0.0)},
  };
  for (const auto& c : cases) {
    Reader r(c.text);
    auto n = r.read_number();
    ASSERT_TRUE(n) << c.text << ": " << n.error().text();
    EXPECT_EQ(*n, c.want) << c.text;
    // The whole text must have been used up; a number cut short could still compare equal to the
    // wanted value.
    EXPECT_TRUE(r.at_end()) << c.text;
  }
  // -0 is a float with its sign.
  Reader r("-0");
  // Comparing with == would not do here, because -0.0 equals 0.0; the kind and the sign bit are
  // checked instead.
  auto n = r.read_number();
  ASSERT_EQ(n->kind, Number::Kind::F64);
  EXPECT_TRUE(std::signbit(n->f));
  // Column 12 is the tenth digit of the exponent, the first at which it no longer fits 32 bits:
  // 999999999 fits, 9999999999 does not. The error is raised there, while `1e400` is read to its
  // end before it is found too large.
  EXPECT_EQ(doc_error("1e99999999999"), "number out of range at line 1 column 12");
  // The number ends before the first byte that cannot continue it.
  Reader r2("5x");
  EXPECT_EQ(r2.read_number()->u, 5u);
  EXPECT_EQ(r2.offset(), 1u);
}

// Narrowing rounds to the nearest float and does not fail. 16777217 is 2^24 + 1, which a float
// cannot hold, and the tie goes to the even 16777216. 3.4028235e38 still rounds to the largest
// float, while 3.5e38 becomes infinity. 1e-46 is less than half the smallest float above zero, so
// it becomes 0.
TEST(JsonNumbers, NarrowingToThirtyTwoBits) {
  EXPECT_EQ(Number::of_u64(16777217).as_f32(), 16777216.0f);
  EXPECT_EQ(Number::of_f64(3.4028235e38).as_f32(), std::numeric_limits<float>::max());
  EXPECT_EQ(Number::of_f64(3.5e38).as_f32(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(Number::of_f64(-1e39).as_f32(), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(Number::of_f64(1e-46).as_f32(), 0.0f);
  EXPECT_EQ(Number::of_f64(0.2).as_f32(), 0.2f);
}

// The bracket that opens level 128 is the one refused, before anything inside it is read.
TEST(JsonNesting, LimitOf128Levels) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(doc_error(nested(127)), "ok");
  EXPECT_EQ(doc_error(nested(128)), "recursion limit exceeded at line 1 column 128");
  // Objects count the same way.
  std::string objs;
  for (int i = 0; i < 128; ++i) objs += "{\"a\":";
  objs += "1";
  objs.append(128, '}');
  // Each `{"a":` is 5 bytes long, so the brace of the 128th object is byte 127 * 5 + 1 = 636.
  EXPECT_EQ(doc_error(objs), "recursion limit exceeded at line 1 column 636");
}

// The depth is far beyond the 127 levels that parse_document accepts: a skipped value is not held
// to that limit. Even levels are arrays and odd ones objects, so the skip has to remember which
// bracket closes each level.
TEST(JsonSkip, DeepUnknownValueIsPassedOverWithoutRecursion) {
  const int depth = 100000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += (i % 2) ? "{\"k\":" : "[";
  text += "null";
  for (int i = depth - 1; i >= 0; --i) text += (i % 2) ? "}" : "]";
  // Bytes after the value show where the skip stops: on the comma, directly behind the last
  // closing bracket.
  text += ",7";
  Reader r(text);
  ASSERT_TRUE(r.skip_value()) << r.skip_value().error().text();
  EXPECT_EQ(r.peek(), ',');
}

// A skip accepts and refuses like the parser, but its words can differ. For `[1,]` it reports an
// expected value and for `{"a":1,}` a key that must be a string, at the same columns where
// parse_document reports a trailing comma.
TEST(JsonSkip, ValidatesWhatItPassesOver) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[1,]", "expected value at line 1 column 4"},
      {"{\"a\":1,}", "key must be a string at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[[[", "EOF while parsing a list at line 1 column 3"},
      {"{\"a\":{", "EOF while parsing an object at line 1 column 6"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"[007]", "invalid number at line 1 column 3"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"[1, {\"b\": [true, null, \"x\"]}, -2.5e3]", "ok"},
      {"{}", "ok"},
  };
  for (auto [text, want] : cases) {
    Reader r(text);
    auto s = r.skip_value();
    EXPECT_EQ(s ? std::string("ok") : s.error().text(), want) << text;
  }
}

TEST(JsonStrings, EscapesDecodeAndPlainStringsPointIntoTheText) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\u00e9\u00E9é")", "\xc3\xa9\xc3\xa9\xc3\xa9"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("  a b  ")", "  a b  "},
      {R"("")", ""},
  };
  for (auto [text, want] : cases) {
    Reader r(text);
    auto s = r.read_string();
    ASSERT_TRUE(s) << text << ": " << s.error().text();
    EXPECT_EQ(*s, want) << text;
  }
  Reader nul(R"("x\u0000y")");
  // The length is given because a string built from the bare literal would end at the zero byte
  // and hold only "x".
  EXPECT_EQ(nul.read_string().value(), std::string("x\0y", 3));

  // Without escapes the result is a view into the text itself, starting one byte in, behind the
  // opening quote. Such a view is valid only as long as the text is.
  std::string scratch;
  const std::string_view plain = R"("plain")";
  Reader r(plain);
  auto v = r.read_str(scratch);
  EXPECT_EQ(v->data(), plain.data() + 1);
}

// A scalar of the wrong kind is read to its end before it is reported, so `null` fails at column
// 20, its last byte. An array or object is reported before it is entered, hence column 16, the
// byte in front of the bracket. A word misspelt after its first letter is a syntax error, not a
// wrong type. Form feed is not JSON white space, so it fails as a value.
TEST(JsonValues, WrongKindsNameWhatWasFound) {
  // Positions as a member value starting at column 17: {"mute_alerts": X}
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"true", "ok"},
      {"null", "invalid type: null, expected a boolean at line 1 column 20"},
      {"0", "invalid type: integer `0`, expected a boolean at line 1 column 17"},
      {"-1", "invalid type: integer `-1`, expected a boolean at line 1 column 18"},
      {"1.5", "invalid type: floating point `1.5`, expected a boolean at line 1 column 19"},
      {"\"true\"", "invalid type: string \"true\", expected a boolean at line 1 column 22"},
      {"True", "expected value at line 1 column 17"},
      {"tru}", "expected ident at line 1 column 20"},
      {"t rue}", "expected ident at line 1 column 18"},
      {"[true]", "invalid type: sequence, expected a boolean at line 1 column 16"},
      {"{}", "invalid type: map, expected a boolean at line 1 column 16"},
      {"\f true", "expected value at line 1 column 17"},
  };
  for (auto [value, want] : cases) {
    // Kept in a named string because the reader goes on pointing into it after at_member_value
    // returns.
    const std::string text = std::string("{\"mute_alerts\": ") + std::string(value) + "}";
    Reader r = at_member_value(text);
    auto b = r.read_bool();
    EXPECT_EQ(b ? std::string("ok") : b.error().text(), want) << value;
  }
  Reader cut = at_member_value("{\"mute_alerts\": tru");
  EXPECT_EQ(cut.read_bool().error().text(), "EOF while parsing a value at line 1 column 19");
}

// An integer outside the range is an invalid value, while a float is an invalid type even when it
// is whole. That makes `1.0`, `-0` and 18446744073709551616 type errors, since all three are read
// as floats, but `256` for a u8 and `-1` for a u64 value errors. `max` is inclusive, and `word`
// only names the type in the message.
TEST(JsonValues, IntegerWidthsAndFloats) {
  struct Case {
    std::string_view value;
    std::uint64_t max;
    std::string_view word;
    std::string_view want;
  };
  const Case cases[] = {
      {"255", 255, "u8", "ok"},
      {"256", 255, "u8", "invalid value: integer `256`, expected u8"},
      {"-1", UINT64_MAX, "u64", "invalid value: integer `-1`, expected u64"},
      {"18446744073709551616", UINT64_MAX, "u64",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"-0", 65535, "u16", "invalid type: floating point `-0.0`, expected u16"},
      {"1.0", 255, "u8", "invalid type: floating point `1.0`, expected u8"},
      {"1e2", 4294967295u, "u32", "invalid type: floating point `100.0`, expected u32"},
      {"\"42\"", 65535, "u16", "invalid type: string \"42\", expected u16"},
      {"true", UINT64_MAX, "u64", "invalid type: boolean `true`, expected u64"},
  };
  for (const auto& c : cases) {
    Reader r(c.value);
    auto n = r.read_unsigned(c.max, c.word);
    const std::string got = n ? std::string("ok") : n.error().message;
    EXPECT_EQ(got, c.want) << c.value;
  }
  Reader pos("\n  \"mqtt_port\": 70000,");
  pos.peek_ws();
  std::string scratch;
  pos.read_key(scratch);
  pos.read_colon();
  EXPECT_EQ(pos.read_unsigned(65535, "u16").error().text(),
            "invalid value: integer `70000`, expected u16 at line 2 column 20");

  Reader neg("-0");
  EXPECT_TRUE(std::signbit(neg.read_f32().value()));
  Reader i("-3600");
  EXPECT_EQ(i.read_i64().value(), -3600);
  // This is 2^63, one more than the largest signed value. It is still read as an unsigned integer,
  // so it is an invalid value and not a float of the wrong type.
  Reader big("9223372036854775808");
  EXPECT_EQ(big.read_i64().error().message, "invalid value: integer `9223372036854775808`, expected i64");
}

// These texts are for messages only and differ from what format_f64 writes: a large exponent
// carries a plus sign, `1e+16` against `1e16`. Whole values keep `.0` so that they are not taken
// for integers.
TEST(JsonValues, FloatTextsInMessages) {
  const std::pair<double, std::string_view> cases[] = {
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.00001, "0.00001"},
      {-0.0, "-0.0"},
      {1e16, "1e+16"},
      {1e-6, "1e-6"},
      {1.5, "1.5"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {1e15, "1000000000000000.0"},
  };
  for (auto [v, want] : cases) EXPECT_EQ(float_message_text(v), want) << v;
}

// read_null answers false without consuming the value, so the same reader can go on to read the
// string. A leading `n` commits it to the word, though, and `nil` is then an error at its second
// byte.
TEST(JsonValues, NullAndOptional) {
  Reader a("null");
  EXPECT_TRUE(a.read_null().value());
  Reader b(" \"x\"");
  EXPECT_FALSE(b.read_null().value());
  EXPECT_EQ(b.read_string().value(), "x");
  Reader c("nil");
  EXPECT_EQ(c.read_null().error().text(), "expected ident at line 1 column 2");
}

// --- records ---------------------------------------------------------------

struct View {
  std::string site;
  double x = 0, y = 0, zoom = 0;
  std::uint16_t span = 7;
};

// The order matters twice: it is the index passed to the callback and the order of elements in the
// positional form. The first flag marks a field that has to be present.
constexpr FieldSpec kViewFields[] = {
    {"site", true}, {"x", true}, {"y", true}, {"zoom", true}, {"span", false}};
const RecordShape kView{"View", kViewFields};

// Reads one View and returns "ok" or the error text. The record is built in a local and copied to
// `out` after everything has succeeded, so a failed read leaves the caller's View as it was.
std::string read_view(std::string_view text, View* out = nullptr) {
  Reader r(text);
  View v;
  // The index is the field's place in kViewFields, whatever the order in the text. Each call must
  // consume exactly one value, or the record reader would go on from the wrong byte.
  auto s = read_record(r, kView, [&](std::size_t i, Reader& rd) -> Status {
    switch (i) {
      case 0: {
        auto t = rd.read_string();
        if (!t) return fail(t.error());
        v.site = *t;
        return {};
      }
      case 4: {
        auto n = rd.read_unsigned(65535, "u16");
        if (!n) return fail(n.error());
        // The bound of 65535 given to read_unsigned is what keeps this cast from losing bits.
        v.span = static_cast<std::uint16_t>(*n);
        return {};
      }
      // Indexes 1, 2 and 3 share this branch, as `x`, `y` and `zoom` are all doubles.
      default: {
        auto d = rd.read_f64();
        if (!d) return fail(d.error());
        (i == 1 ? v.x : i == 2 ? v.y : v.zoom) = *d;
        return {};
      }
    }
  });
  if (!s) return s.error().text();
  // read_record stops behind the closing bracket; anything but white space after it is caught
  // here.
  if (auto e = r.end_document(); !e) return e.error().text();
  if (out) *out = v;
  return "ok";
}

TEST(JsonRecords, ObjectAndPositionalForms) {
  View v;
  ASSERT_EQ(read_view(R"({"zoom":6,"x":0.25,"site":"KTLX","y":0.4})", &v), "ok");
  EXPECT_EQ(v.site, "KTLX");
  EXPECT_EQ(v.zoom, 6.0);
  EXPECT_EQ(v.span, 7);
  ASSERT_EQ(read_view(R"(["KTLX", 0.25, 0.4, 6.0, 3])", &v), "ok");
  EXPECT_EQ(v.x, 0.25);
  EXPECT_EQ(v.span, 3);
  // Unknown keys are skipped, nested values and all; a case-different key is unknown.
  ASSERT_EQ(read_view(R"({"site":"A","x":1,"y":2,"zoom":3,"Span":[{"q":[]}],"extra":null,"extra":1})", &v),
            "ok");
  EXPECT_EQ(v.span, 7);
  // An escaped letter still names the key.
  ASSERT_EQ(read_view(R"({"\u0073ite":"B","x":1,"y":2,"zoom":3})", &v), "ok");
  EXPECT_EQ(v.site, "B");
}

// Among several absent fields the first in shape order is named, at the closing brace: `x` and not
// `zoom`. The length in a message counts optional fields too, so a View has 5 elements although 4
// are enough. A sixth element is reported as trailing characters at its own first byte. When a
// first `site` is null, its type error comes before the second `site` is reached.
TEST(JsonRecords, FailuresAndTheirPositions) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"site":"A","site":"B","x":1,"y":2,"zoom":3})", "duplicate field `site` at line 1 column 18"},
      {R"({"site":null,"site":"B"})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"x":1,"site" })", "expected `:` at line 1 column 15"},
      {R"({"site":"A","y":2})", "missing field `x` at line 1 column 18"},
      {R"(["A",1])", "invalid length 2, expected struct View with 5 elements at line 1 column 7"},
      {R"([])", "invalid length 0, expected struct View with 5 elements at line 1 column 2"},
      {R"(["A",1,2,3,4,5])", "trailing characters at line 1 column 14"},
      {R"(["A",1,2,3,4,])", "trailing comma at line 1 column 14"},
      {R"(["A",1,2,3,])", "trailing comma at line 1 column 12"},
      {R"(["A" 1])", "expected `,` or `]` at line 1 column 6"},
      {R"("KTLX")", "invalid type: string \"KTLX\", expected struct View at line 1 column 6"},
      {R"(null)", "invalid type: null, expected struct View at line 1 column 4"},
      {R"({"site":"A","x":1,"y":2,"zoom":3,})", "trailing comma at line 1 column 34"},
  };
  for (auto [text, want] : cases) EXPECT_EQ(read_view(text), want) << text;
  // A repeated key fails before its colon: the position is just before the
  // first byte after the key that is not white space.
  EXPECT_EQ(read_view("{\"site\":\"A\",\n\"site\" :1}"), "duplicate field `site` at line 2 column 7");
  // With no colon behind the repeated key, the byte found in its place is counted as well: the key
  // ends at column 18 and the brace is column 19.
  EXPECT_EQ(read_view("{\"site\":\"A\",\"site\"}"), "duplicate field `site` at line 1 column 19");
}

TEST(JsonRecords, OptionalFieldWhoseElementIsNeeded) {
  // An optional field without a default: none when its key is absent, but
  // the positional form must still hold its element.
  constexpr FieldSpec fields[] = {{"site", false, true}, {"tilt", true}, {"srv", false}};
  const RecordShape shape{"Pane", fields};
  auto read = [&](std::string_view text) {
    Reader r(text);
    // Skipping accepts a value of any kind, so the shape's own rules alone decide the outcome of
    // these cases.
    auto s = read_record(r, shape, [](std::size_t, Reader& rd) { return rd.skip_value(); });
    return s ? std::string("ok") : s.error().text();
  };
  EXPECT_EQ(read(R"({"tilt":1})"), "ok");
  EXPECT_EQ(read(R"({})"), "missing field `tilt` at line 1 column 2");
  EXPECT_EQ(read(R"([])"), "invalid length 0, expected struct Pane with 3 elements at line 1 column 2");
  EXPECT_EQ(read(R"([null])"), "invalid length 1, expected struct Pane with 3 elements at line 1 column 6");
  // Two elements are enough, because `srv` is the only one that may be left off the end.
  EXPECT_EQ(read(R"([null, 2])"), "ok");
}

// Nests one callback in another: read_list calls the outer one for each element, and read_record
// calls the inner one for each field. Both forms of a record may stand in the same list.
TEST(JsonRecords, ListsOfRecords) {
  std::vector<std::string> sites;
  auto read = [&](std::string_view text) {
    // The lambda is used for several texts and `sites` outlives each call, so results of the last
    // one are cleared first.
    sites.clear();
    Reader r(text);
    auto s = read_list(r, [&](Reader& rd) -> Status {
      return read_record(rd, kView, [&](std::size_t i, Reader& r2) -> Status {
        if (i == 0) {
          auto t = r2.read_string();
          if (!t) return fail(t.error());
          sites.push_back(*t);
          return {};
        }
        // The other fields are not needed, but their values still have to be consumed.
        return r2.skip_value();
      });
    });
    return s ? std::string("ok") : s.error().text();
  };
  EXPECT_EQ(read("[]"), "ok");
  EXPECT_EQ(read(R"([{"site":"A","x":1,"y":1,"zoom":1},["B",1,1,1]])"), "ok");
  EXPECT_EQ(sites, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(read("null"), "invalid type: null, expected a sequence at line 1 column 4");
  EXPECT_EQ(read("{}"), "invalid type: map, expected a sequence at line 1 column 0");
  // The position is the closing bracket of the short record, byte 18, not that of the list.
  EXPECT_EQ(read(R"([["A",1,1,1],["B"]])"),
            "invalid length 1, expected struct View with 5 elements at line 1 column 18");
}

// The wording depends on the number of names: one stands alone, two are joined by `or`, and three
// follow `one of`. These helpers are checked by message alone, since no text has been read that
// could give a position. Text quoted in a message is escaped, so a quote or backslash in it cannot
// end the quotation early.
TEST(JsonErrors, UnknownVariantLists) {
  const std::string_view two[] = {"And", "Or"};
  const std::string_view three[] = {"Knots", "MetersPerSecond", "Mph"};
  const std::string_view one[] = {"Only"};
  EXPECT_EQ(unknown_variant("OR", two).message, "unknown variant `OR`, expected `And` or `Or`");
  EXPECT_EQ(unknown_variant("m/s", three).message,
            "unknown variant `m/s`, expected one of `Knots`, `MetersPerSecond`, `Mph`");
  EXPECT_EQ(unknown_variant("x", one).message, "unknown variant `x`, expected `Only`");
  EXPECT_EQ(missing_field("zoom").message, "missing field `zoom`");
  EXPECT_EQ(missing_value().message, "value is missing");
  EXPECT_EQ(invalid_type(Unexpected::other("unit variant"), "newtype variant").message,
            "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(invalid_type(Unexpected::string("a\"b\\"), "u8").message,
            "invalid type: string \"a\\\"b\\\\\", expected u8");
}

}  // namespace

namespace {

// Damaged texts: every reader path must stop with an error inside the text,
// and skipping must accept exactly what parsing accepts (numbers out of
// range aside, which a skip does not convert).
TEST(JsonRobustness, DamagedTextsFailCleanlyAndConsistently) {
  // One undamaged document with nesting, each kind of value, escapes, a surrogate pair and a line
  // feed between members, so that a change to one byte can reach many paths of the reader.
  const std::string base_text =
      R"({"a": [1, -2.5e3, true, null, "x\"\u00e9\ud83d\ude00"], "b": {"c": {}, "d": []},)"
      "\n"
      R"( "e": 18446744073709551616, "f": "tab\tand \\ slash"})";
  ASSERT_TRUE(parse_document(base_text));
  const std::string_view replacements = "{}[]\",:\\ n0-.eE\x01\xff";
  std::size_t checked = 0;
  // Each byte gives a text cut before it, a text without it, and one text for each replacement
  // byte.
  for (std::size_t i = 0; i < base_text.size(); ++i) {
    std::vector<std::string> variants = {base_text.substr(0, i),
                                         base_text.substr(0, i) + base_text.substr(i + 1)};
    for (char c : replacements) {
      std::string t = base_text;
      t[i] = c;
      variants.push_back(std::move(t));
    }
    for (const std::string& text : variants) {
      auto parsed = parse_document(text);
      Reader r(text);
      Status skipped = r.skip_value();
      // A skip ends with its value, while parse_document also refuses what follows the document;
      // without this step the two could not be compared.
      if (skipped) skipped = r.end_document();
      if (!parsed) {
        ASSERT_TRUE(parsed.error().position) << text;
        EXPECT_LE(parsed.error().position->line, 2u) << text;
        // Such a text may pass a skip, which converts nothing. An `e` in place of the second digit
        // of the long integer, for example, gives 1e446744073709551616.
        if (parsed.error().kind == ErrorKind::NumberOutOfRange) continue;
      }
      EXPECT_EQ(parsed.has_value(), skipped.has_value()) << text;
      ++checked;
    }
  }
  // Guards against a test that passes because hardly a variant was compared.
  EXPECT_GT(checked, 1000u);
}

}  // namespace
