/*
 * Checks how JSON values are written and held in memory: the text of floats, the Writer's layouts,
 * and the Value tree that parse_document builds. The Writer appends to a string owned by the
 * caller, which has to issue balanced begin and end calls and a key before each object member. A
 * Value can be built in code or parsed, compared, searched, and turned back into text with dump.
 * The number kind chosen while parsing is kept, so dumped text shows whether a number was an
 * integer or a float.
 */
#include "base/json_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json_writer.hpp"

namespace {

using namespace base::json;

// The text is the shortest that reads back as the same value at its own width. So 0.2f is `0.2` as
// a float, but widened to a double it is 0.20000000298023224. The switch to an exponent differs
// too: 1e-6 is `1e-6` as a double and `0.000001` as a float, and 1e13f already has an exponent
// while the double 1e15 does not.
TEST(JsonFloatText, ShortestAtEachWidth) {
  const std::pair<double, std::string_view> f64s[] = {
      {0.2, "0.2"},
      {1.0, "1.0"},
      {230.0, "230.0"},
      {0.05, "0.05"},
      {-97.5, "-97.5"},
      {-0.0, "-0.0"},
      {1e-7, "1e-7"},
      {1.5e21, "1.5e21"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {0.20000000298023224, "0.20000000298023224"},
      {123456.789, "123456.789"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
  };
  for (auto [v, want] : f64s) EXPECT_EQ(format_f64(v), want) << want;
  const std::pair<float, std::string_view> f32s[] = {
      {0.2f, "0.2"},       {1.0f, "1.0"},   {18.5f, "18.5"},     {0.3f, "0.3"},   {1e-7f, "1e-7"},
      {1.5e21f, "1.5e21"}, {60.0f, "60.0"}, {1e-6f, "0.000001"}, {1e13f, "1e13"},
  };
  for (auto [v, want] : f32s) EXPECT_EQ(format_f32(v), want) << want;
}

TEST(JsonWriter, PrettyAndCompactLayout) {
  std::string pretty;
  Writer w(pretty, Writer::Style::Pretty);
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.f64(1.0);
  // JSON has no spelling for NaN, so null is written in its place.
  w.f64(std::numeric_limits<double>::quiet_NaN());
  w.end_array();
  w.key("b");
  w.begin_object();
  w.end_object();
  w.key("c");
  w.begin_array();
  w.end_array();
  w.key("d\n\"");
  // Control characters below 0x20 are escaped; 0x7f and UTF-8 bytes pass through unchanged.
  w.string("\x01\x7f\xc3\xa9");
  w.end_object();
  EXPECT_EQ(pretty,
            "{\n  \"a\": [\n    1.0,\n    null\n  ],\n  \"b\": {},\n  \"c\": [],\n  \"d\\n\\\"\": "
            "\"\\u0001\x7f\xc3\xa9\"\n}");

  std::string compact;
  Writer c(compact);
  c.begin_array();
  c.u64(18446744073709551615ull);
  c.i64(-3600);
  c.boolean(false);
  c.null();
  c.end_array();
  EXPECT_EQ(compact, "[18446744073709551615,-3600,false,null]");
}

// Keys sort by byte, which puts `B` before `a`. A repeated key replaces the earlier value here,
// whereas the record readers refuse a repeated field.
TEST(JsonValueTree, ObjectsSortAndRepeatedKeysKeepTheLast) {
  auto v = parse_document(R"({"b":1,"B":2,"a":[true,null,"x",-1,2.5],"b":3})");
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(v->dump(), R"({"B":2,"a":[true,null,"x",-1,2.5],"b":3})");
  EXPECT_EQ(v->find("b")->as_number()->u, 3u);
  EXPECT_EQ(v->find("zz"), nullptr);
}

TEST(JsonValueTree, NumbersKeepTheirForm) {
  auto v = parse_document("[1, 1.0, -0, -5, 18446744073709551616]");
  ASSERT_TRUE(v);
  const auto& a = *v->as_array();
  EXPECT_EQ(a[0].as_number()->kind, Number::Kind::U64);
  EXPECT_EQ(a[1].as_number()->kind, Number::Kind::F64);
  EXPECT_EQ(a[2].as_number()->kind, Number::Kind::F64);
  EXPECT_EQ(a[3].as_number()->kind, Number::Kind::I64);
  EXPECT_EQ(a[4].as_number()->kind, Number::Kind::F64);
  EXPECT_EQ(v->dump(), "[1,1.0,-0.0,-5,1.8446744073709552e19]");
  // The kind takes part in equality, so the integer 1 and the float 1.0 differ.
  EXPECT_NE(Value::u64(1), Value::f64(1.0));
  EXPECT_EQ(Value::f32(0.2f).dump(), "0.20000000298023224");
  // An infinite float is turned into null when the value is built, not only when it is written.
  EXPECT_TRUE(Value::f32(std::numeric_limits<float>::infinity()).is_null());
}

// The members go in as `z` then `a` and come out sorted. Parsing the pretty text must give back an
// equal tree.
TEST(JsonValueTree, PrettyTextAndRoundTrip) {
  Value::Object o;
  o.emplace("z", Value::Array{});
  o.emplace("a", Value::Object{{"k", Value("v")}});
  const Value v(std::move(o));
  EXPECT_EQ(v.dump(Writer::Style::Pretty), "{\n  \"a\": {\n    \"k\": \"v\"\n  },\n  \"z\": []\n}");
  EXPECT_EQ(parse_document(v.dump(Writer::Style::Pretty)).value(), v);
}

TEST(JsonValueTree, SameSyntaxRulesAsTheRecordReaders) {
  EXPECT_EQ(parse_document("[1,]").error().text(), "trailing comma at line 1 column 4");
  EXPECT_EQ(parse_document("{\"a\":1} {").error().text(), "trailing characters at line 1 column 9");
  EXPECT_EQ(parse_document("").error().text(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(parse_document("{}  \n\t").value(), Value(Value::Object{}));
  EXPECT_EQ(Value(Value::Object{}).unexpected().words(), "map");
  EXPECT_EQ(Value::i64(-3).unexpected().words(), "integer `-3`");
}

// Documents of outside services are read by kind: a member of another kind,
// null or absent is none, and an integer look never rounds a float.
TEST(JsonValueTree, TypedLooksReadTheWrongKindAsAbsent) {
  const Value v = parse_document(
                      R"({"n":2.5,"i":-7,"big":18446744073709551615,"whole":3.0,"s":"x","b":false,)"
                      R"("z":null,"a":[1],"o":{"k":1}})")
                      .value();
  EXPECT_EQ(v.number_at("n"), 2.5);
  // number_at widens an integer to a double; integer_at makes no conversion the other way, not
  // even for 3.0.
  EXPECT_EQ(v.number_at("i"), -7.0);
  EXPECT_EQ(v.integer_at("i"), -7);
  EXPECT_EQ(v.integer_at("n"), std::nullopt);
  EXPECT_EQ(v.integer_at("whole"), std::nullopt);
  EXPECT_EQ(v.integer_at("big"), std::nullopt) << "beyond 64 signed bits";
  EXPECT_EQ(v.string_at("s"), "x");
  EXPECT_EQ(v.string_at("n"), std::nullopt);
  EXPECT_EQ(v.boolean_at("b"), false);
  EXPECT_EQ(v.boolean_at("z"), std::nullopt);
  EXPECT_EQ(v.number_at("z"), std::nullopt);
  EXPECT_EQ(v.number_at("missing"), std::nullopt);
  ASSERT_NE(v.array_at("a"), nullptr);
  EXPECT_EQ(v.array_at("a")->size(), 1u);
  EXPECT_EQ(v.array_at("o"), nullptr);
  ASSERT_NE(v.object_at("o"), nullptr);
  EXPECT_EQ(v.object_at("o")->integer_at("k"), 1);
  EXPECT_EQ(v.object_at("a"), nullptr);
  EXPECT_EQ(Value("t").number_at("k"), std::nullopt) << "a member of what is not an object";
  EXPECT_TRUE(v.is_object() && !v.is_array() && v.find("s")->is_string() && v.find("b")->is_bool());
}

}  // namespace
