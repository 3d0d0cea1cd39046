/*
 * Checks the .pal color table code from text to ColorTable, from table back to text, and from a
 * value to its colour. Parser tests mostly go through parse_ok and compare stops built with grad
 * and solid. A malformed line does not stop the parser but shows up in the log, so LogCapture
 * takes over the log output while such a test runs. The built-in tables are held against fixed
 * facts and sent through writer and parser, and the writer also prints tables and stops when a
 * check fails.
 */
#include "app/render/colormap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "base/log.hpp"

namespace gustline {

// Failures show the table as its file text.
void PrintTo(const ColorTable& t, std::ostream* os) {
  *os << "\n" << write_pal_color_table(t);
}
// The writer takes whole tables, so the stop is wrapped in a table of one. gtest finds PrintTo
// through the namespace of its argument; moved elsewhere, it would no longer be picked up and
// failures would show raw bytes.
void PrintTo(const ColorStop& s, std::ostream* os) {
  ColorTable t;
  t.stops = {s};
  *os << write_pal_color_table(t);
}

namespace {

// Collects the records written while it lives.
struct LogCapture {
  std::vector<std::string> lines;
  // The callback holds a pointer to this object, so the capture has to stay at one address while
  // it is installed. Lines are stored as copies, since the view belongs to the logger.
  LogCapture() {
    base::set_log_output([this](std::string_view line) { lines.emplace_back(line); });
  }
  // Takes the callback out before `lines` is destroyed, so that a later record does not reach a
  // dead object.
  ~LogCapture() { base::set_log_output({}); }
  bool has(std::string_view needle) const {
    for (const auto& l : lines)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
};

// Uses EXPECT because ASSERT needs a function that returns void. A failed parse is recorded and
// yields an empty table.
ColorTable parse_ok(std::string_view text) {
  auto t = parse_pal_color_table(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t ? *t : ColorTable{};
}

// `end` is the colour the gradient runs to on its way to the next stop; without it the gradient
// runs to the next stop's own colour.
ColorStop grad(float v, Rgba c, std::optional<Rgba> end = std::nullopt) {
  return {v, c, end, false};
}
ColorStop solid(float v, Rgba c) {
  return {v, c, std::nullopt, true};
}

TEST(PalParser, SingleLines) {
  struct Case {
    const char* line;
    std::vector<ColorStop> stops;  // empty: the line adds no stop
    // An unknown keyword is passed over in silence, and `Color:10` without a blank is one; a
    // colour keyword with too few numbers warns.
    const char* warning;           // nullptr: no warning expected
  };
  // Tokens that are no numbers are dropped before counting, so `20 abc 1 2 3` reads as 20 1 2 3.
  // Channels are rounded and clamped: 300 gives 255, -5 gives 0, 12.5 gives 13, and NaN gives 0.
  // An end colour counts only when complete, with three more numbers for Color and four for
  // Color4; a partial one is ignored.
  const std::vector<Case> cases = {
      {"Color: 10 0 0 255", {grad(10, {0, 0, 255, 255})}, nullptr},
      {"color 10,0,0,255", {grad(10, {0, 0, 255, 255})}, nullptr},
      {"COLOR4: 10 0 0 255 128", {grad(10, {0, 0, 255, 128})}, nullptr},
      {"Color: 10 0 0 255 0 255 0", {grad(10, {0, 0, 255, 255}, Rgba{0, 255, 0, 255})}, nullptr},
      {"Color: 10 0 0 255 0 255", {grad(10, {0, 0, 255, 255})}, nullptr},
      {"Color4: 10 1 2 3 4 5 6 7 8", {grad(10, {1, 2, 3, 4}, Rgba{5, 6, 7, 8})}, nullptr},
      {"Color4: 10 1 2 3 4 5 6 7", {grad(10, {1, 2, 3, 4})}, nullptr},
      {"SolidColor: 35 255 255 0 9 9 9", {solid(35, {255, 255, 0, 255})}, nullptr},
      {"solidcolor4: 35 1 2 3 4 5 6 7 8", {solid(35, {1, 2, 3, 4})}, nullptr},
      {"Color: 20 300 -5 12.5", {grad(20, {255, 0, 13, 255})}, nullptr},
      {"Color: 20 abc 1 2 3", {grad(20, {1, 2, 3, 255})}, nullptr},
      {"Color: 20 nan 1 2", {grad(20, {0, 1, 2, 255})}, nullptr},
      {"Color: 30 200", {}, ".pal line 2: malformed color — \"Color: 30 200\""},
      {"SolidColor4: 30 1 2 3", {}, ".pal line 2: malformed color — \"SolidColor4: 30 1 2 3\""},
      {"Color:10 1 2 3", {}, nullptr},
      {"Color : 10 1 2 3", {grad(10, {1, 2, 3, 255})}, nullptr},
      {"; Color: 10 1 2 3", {}, nullptr},
      {"Color: 10 1 2 3 ; note", {grad(10, {1, 2, 3, 255})}, nullptr},
      {"Color::: +10 1 2 3", {grad(10, {1, 2, 3, 255})}, nullptr},
      {"\xC2\xA0 Color: 10 1 2 3\xE3\x80\x80", {grad(10, {1, 2, 3, 255})}, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps one line's warning from being credited to the next.
    LogCapture log;
    // A fixed first stop keeps every file parseable; the line under test is line 2.
    const std::string text = std::string("SolidColor: -1000 9 9 9\n") + c.line + "\n";
    auto t = parse_ok(text);
    // The fixed stop at -1000 sorts below the tested values, so skipping the first stop leaves
    // just what the tested line added.
    std::vector<ColorStop> got(t.stops.begin() + 1, t.stops.end());
    EXPECT_EQ(got, c.stops) << c.line;
    if (c.warning) {
      EXPECT_TRUE(log.has(c.warning)) << c.line;
    } else {
      EXPECT_TRUE(log.lines.empty()) << c.line << ": " << (log.lines.empty() ? "" : log.lines[0]);
    }
  }
}

TEST(PalParser, TextStatementsAndRangeFold) {
  LogCapture log;
  auto t = parse_ok(
      "Product: Base Reflectivity,  Hi-Res\n"
      "Units:\n"
      "RF: 1 2\n"
      "Color: 0 1 2 3\n");
  // Text is split at blanks and commas and joined again with single spaces.
  EXPECT_EQ(t.product, "Base Reflectivity Hi-Res");
  // `Units:` with nothing after it gives an empty string, whereas a file with no such line leaves
  // the field unset, as `r` shows below.
  EXPECT_EQ(t.units, "");
  // The malformed RF line leaves the default grey in place.
  EXPECT_EQ(t.range_fold_color, (Rgb{128, 128, 128}));
  EXPECT_TRUE(log.has(".pal line 3: malformed RF — \"RF: 1 2\""));

  auto r = parse_ok("RF: 10.5 -3 999 7\nProduct: A\nProduct: B\nColor: 0 1 2 3\n");
  // RF channels follow the same rounding and clamping as stops, 10.5 to 11 and 999 to 255, and the
  // fourth number is ignored.
  EXPECT_EQ(r.range_fold_color, (Rgb{11, 0, 255}));
  EXPECT_EQ(r.product, "B");
  EXPECT_FALSE(r.units.has_value());
}

TEST(PalParser, WarningEscapesTheLine) {
  LogCapture log;
  // Just 5 and 1 read as numbers here, which is too few for a colour and so forces the warning
  // that quotes the line.
  parse_ok("Color: 0 1 2 3\nColor: 5 \"a\\b\"\t\x01 1\n");
  EXPECT_TRUE(log.has(".pal line 2: malformed color — \"Color: 5 \\\"a\\\\b\\\"\\t\\u{1} 1\""))
      << (log.lines.empty() ? "" : log.lines[0]);
}

TEST(PalParser, WarningCountsEveryLine) {
  LogCapture log;
  std::string text = "; header\n\nProduct: X\n";
  for (int i = 4; i < 12; ++i) text += "Color: " + std::to_string(i) + " 1 2 3\r\n";
  text += "  Color: 12 1\r\n";
  parse_ok(text);
  EXPECT_TRUE(log.has(".pal line 12: malformed color — \"Color: 12 1\""));
}

TEST(PalParser, NoStopsIsTheOnlyError) {
  // The four texts lack stops for different reasons: no content, no colour line, a malformed one,
  // and one commented out. The malformed line warns but does not change the error.
  for (const char* text : {"", "Product: BR\nUnits: dBZ\n", "Color: 10 1\n", "; Color: 1 2 3 4\n"}) {
    auto t = parse_pal_color_table(text);
    ASSERT_FALSE(t.has_value()) << text;
    EXPECT_EQ(t.error(),
              "no color stops: this file has no Color/SolidColor lines the .pal parser recognizes");
  }
}

TEST(PalParser, ScaleOffsetAndStepApplyAtTheEnd) {
  // Stop values are divided by the scale, 120 / 1.9426 being about 61.77, even though the Scale
  // line comes after the colours.
  auto vel = parse_ok("Color: 120 1 2 3\nColor: -120 1 2 3\nScale: 1.9426\n");
  ASSERT_EQ(vel.stops.size(), 2u);
  EXPECT_NEAR(vel.stops[0].value, -61.77, 0.01);
  EXPECT_NEAR(vel.stops[1].value, 61.77, 0.01);

  // A zero scale is ignored, as it could not be divided by.
  auto zero = parse_ok("Scale: 0\nColor: 7 1 2 3\n");
  EXPECT_EQ(zero.stops[0].value, 7.0f);

  // The last readable scale wins: `x` is passed over and 10 / 2 gives 5.
  auto late = parse_ok("Color: 10 1 2 3\nScale: 5\nScale: x\nScale: 2\n");
  EXPECT_EQ(late.stops[0].value, 5.0f);

  // The offset is subtracted before the division, (30 - 10) / 2 = 10. An empty `Offset:` keeps the
  // earlier one.
  auto off = parse_ok("Offset: 10\nScale: 2\nColor: 30 1 2 3\nOffset:\n");
  EXPECT_EQ(off.stops[0].value, 10.0f);

  // A negative scale turns the order round, 2, 4, 6 becoming -1, -2, -3, so sorting has to follow
  // scaling. The step is divided by the scale's magnitude and stays positive, 10 / 2 = 5.
  auto neg = parse_ok("Scale: -2\nStep: 10\nColor: 2 1 1 1\nColor: 4 2 2 2\nColor: 6 3 3 3\n");
  ASSERT_EQ(neg.stops.size(), 3u);
  EXPECT_EQ(neg.stops[0].value, -3.0f);
  EXPECT_EQ(neg.stops[0].color[0], 3);
  EXPECT_EQ(neg.stops[2].value, -1.0f);
  EXPECT_EQ(neg.step, 5.0f);

  // Unlike an empty offset, an empty step removes the earlier value.
  auto cleared = parse_ok("Step: 10\nStep:\nColor: 1 1 1 1\n");
  EXPECT_FALSE(cleared.step.has_value());
}

// A scale, offset or step that is no finite number is passed over as "x"
// is: taken, it would move every stop to NaN or infinity, and a table that
// read without an error would colour nothing.
TEST(PalParser, NonFiniteScaleOffsetAndStepArePassedOver) {
  for (const char* bad : {"nan", "inf", "-inf", "1e999"}) {
    SCOPED_TRACE(bad);
    const auto t = parse_ok(fmt::format("Scale: 2\nScale: {0}\nOffset: 4\nOffset: {0}\nStep: 3\nStep: {0}\n"
                                        "Color: 10 1 2 3\nColor: 20 4 5 6\n",
                                        bad));
    ASSERT_EQ(t.stops.size(), 2u);
    // Scale 2 and offset 4 survive the bad lines: (10 - 4) / 2 = 3 and (20 - 4) / 2 = 8.
    EXPECT_EQ(t.stops[0].value, 3.0f);
    EXPECT_EQ(t.stops[1].value, 8.0f);
    // The bad step does not keep the earlier 3 but clears it, as an empty one does.
    EXPECT_FALSE(t.step.has_value());
  }
}

TEST(PalParser, SortIsStableAndTotal) {
  auto t = parse_ok(
      "Color: 50 5 5 5\n"
      "Color: 10 1 1 1\n"
      "SolidColor: 10 2 2 2\n"
      "Color: 0 3 3 3\n"
      "Color: -0 4 4 4\n"
      "Color: -inf 6 6 6\n");
  std::vector<float> values;
  std::vector<int> reds;
  for (auto& s : t.stops) {
    values.push_back(s.value);
    reds.push_back(s.color[0]);
  }
  // The red channel marks which line a stop came from. The two stops at 10 keep their file order,
  // while -0 moves ahead of the 0 written before it, which a plain `<` would not do because it
  // treats them as equal.
  EXPECT_EQ(reds, (std::vector<int>{6, 4, 3, 1, 2, 5}));
  EXPECT_TRUE(std::signbit(t.stops[1].value));
}

TEST(PalParser, CrLfReadsLikeLf) {
  // A CR left at the end of a line would show up in the product text, so this compares more than
  // numbers.
  const std::string lf = "Product: BR\nColor: 10 1 2 3 4 5 6\nSolidColor: 20 9 9 9\nRF: 1 2 3\n";
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(parse_ok(lf), parse_ok(crlf));
}

TEST(PalParser, NumberTokens) {
  std::vector<std::string_view> tokens = {"1", "+2.5", "-3e2", ".5",     "5.",   "inf",  "-Infinity", "NaN",
                                          "x", "1e",   "+-1",  "nan(1)", "0x10", "1e50", "-1e-60",    ":"};
  auto n = parse_number_tokens(tokens);
  // Ten of the sixteen tokens count as numbers. A token must be a decimal number as a whole, so
  // `1e`, `0x10` and `nan(1)` are dropped, while 1e50 overflows to infinity and -1e-60 underflows
  // to -0.
  ASSERT_EQ(n.size(), 10u);
  EXPECT_EQ(n[0], 1.0f);
  EXPECT_EQ(n[1], 2.5f);
  EXPECT_EQ(n[2], -300.0f);
  EXPECT_EQ(n[3], 0.5f);
  EXPECT_EQ(n[4], 5.0f);
  EXPECT_EQ(n[5], INFINITY);
  EXPECT_EQ(n[6], -INFINITY);
  EXPECT_TRUE(std::isnan(n[7]));
  EXPECT_EQ(n[8], INFINITY);
  EXPECT_EQ(n[9], 0.0f);
  EXPECT_TRUE(std::signbit(n[9]));
}

TEST(BuiltinTables, MatchTheirFixedFacts) {
  const auto& b = builtin_color_tables();
  ASSERT_EQ(b.size(), 7u);
  const std::vector<std::string_view> names = {"REF", "VEL", "SW", "ZDR", "PHI", "KDP", "RHO"};
  struct Facts {
    const char* product;
    const char* units;
    float step;
    std::size_t stops;
    float lo, hi;
  };
  const std::vector<Facts> facts = {
      {"BR", "dBZ", 5, 9, 10, 70},        {"BV", "KTS", 10 / 1.9426f, 8, -120 / 1.9426f, 120 / 1.9426f},
      {"SW", "m/s", 5, 6, 0, 30},         {"ZDR", "dB", 2, 7, -7.9f, 6},
      {"PHI", "deg", 60, 7, 0, 360},      {"KDP", "deg/km", 1, 10, -2, 8},
      {"CC", "%", 0.04f, 21, 0.2f, 1.0f},
  };
  // The index ties the table, its name and its facts together, so the order of the built-in tables
  // is part of what is checked.
  for (std::size_t i = 0; i < 7; ++i) {
    const auto& t = b[i].table;
    SCOPED_TRACE(b[i].name);
    EXPECT_EQ(b[i].name, names[i]);
    EXPECT_EQ(t.product, facts[i].product);
    EXPECT_EQ(t.units, facts[i].units);
    ASSERT_TRUE(t.step);
    EXPECT_FLOAT_EQ(*t.step, facts[i].step);
    ASSERT_EQ(t.stops.size(), facts[i].stops);
    EXPECT_FLOAT_EQ(t.stops.front().value, facts[i].lo);
    EXPECT_FLOAT_EQ(t.stops.back().value, facts[i].hi);
    EXPECT_EQ(t.range_fold_color, (Rgb{128, 128, 128}));
  }
  // Reflectivity: one gradient with an end colour, then eight solid 5 dBZ bands.
  const auto& ref = b[0].table.stops;
  EXPECT_FALSE(ref[0].solid);
  EXPECT_TRUE(ref[0].end_color);
  for (std::size_t i = 1; i < ref.size(); ++i) {
    EXPECT_TRUE(ref[i].solid);
    // The gradient starts at 10 and the first band at 35, hence 25; the bands then go up by 5 to
    // 70.
    EXPECT_FLOAT_EQ(ref[i].value - ref[i - 1].value, i == 1 ? 25.0f : 5.0f);
  }
  // Velocity has a stop at zero; CC one stop with an end colour.
  bool zero = false;
  for (auto& s : b[1].table.stops) zero |= s.value == 0.0f && !s.solid;
  EXPECT_TRUE(zero);
  int ends = 0;
  for (auto& s : b[6].table.stops) ends += s.end_color.has_value();
  EXPECT_EQ(ends, 1);
  // The fully given bands of spectrum width.
  EXPECT_EQ(b[2].table.stops[3], solid(14, {230, 230, 0, 255}));
  EXPECT_EQ(b[5].table.stops[9], solid(8, {250, 0, 250, 255}));
  EXPECT_EQ(&builtin_color_tables(), &b);  // built once, shared
}

TEST(PalWriter, EveryBuiltinRoundTrips) {
  for (const auto& b : builtin_color_tables()) {
    // Velocity values are quotients such as 120 / 1.9426, so equality holds only if the writer
    // gives enough digits to read back the same float.
    const auto text = write_pal_color_table(b.table);
    auto back = parse_pal_color_table(text);
    ASSERT_TRUE(back) << b.name;
    EXPECT_EQ(*back, b.table) << b.name << "\n" << text;
  }
}

TEST(PalWriter, TranslucentAndOddValuesRoundTrip) {
  ColorTable t;
  // The stops are in ascending order because the parser sorts them and the comparison at the end
  // is by position. The third has an opaque start and a clear end, so the writer must look at both
  // alphas.
  t.stops = {grad(-0.0f, {1, 2, 3, 4}, Rgba{5, 6, 7, 255}), solid(1e-30f, {7, 7, 7, 100}),
             grad(1.0f / 3.0f, {9, 9, 9, 255}, Rgba{1, 1, 1, 0}), solid(12.5f, {8, 8, 8, 255})};
  t.product = "Base Reflectivity Hi-Res";
  t.units = "dBZ";
  t.step = 0.1f;
  t.range_fold_color = {1, 2, 3};
  const auto text = write_pal_color_table(t);
  // One translucent colour calls for the Color4 form, which then spells out the opaque end's 255
  // too.
  EXPECT_NE(text.find("Color4: -0 1 2 3 4 5 6 7 255\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SolidColor: 12.5 8 8 8\n"), std::string::npos) << text;
  auto back = parse_pal_color_table(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, t) << text;
}

// A table as radar users trade them: knots with a scale, translucent low end, bands.
TEST(PalParser, CommonDialectFile) {
  const char* text =
      "; Velocity table for storm-relative work\r\n"
      "Product: BV\r\n"
      "Units: KTS\r\n"
      "Step: 10\r\n"
      "Scale: 1.9426\r\n"
      "Offset: 0\r\n"
      "RF: 110 0 150\r\n"
      "\r\n"
      "Color4: -100  255 0 255 200   ; strong inbound\r\n"
      "Color:  -60, 0, 0, 255,  0, 120, 255\r\n"
      "Color:  -10  0 255 0\r\n"
      "SolidColor: -1  100 100 100\r\n"
      "SolidColor4: 1  0 0 0 0\r\n"
      "color:   10  255 0 0\r\n"
      "COLOR:   60  255 255 0   255 255 255\r\n";
  LogCapture log;
  auto t = parse_ok(text);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(t.product, "BV");
  EXPECT_EQ(t.units, "KTS");
  EXPECT_EQ(t.range_fold_color, (Rgb{110, 0, 150}));
  EXPECT_FLOAT_EQ(*t.step, 10 / 1.9426f);
  ASSERT_EQ(t.stops.size(), 7u);
  EXPECT_EQ(t.stops[0].color, (Rgba{255, 0, 255, 200}));
  EXPECT_EQ(t.stops[1].end_color, (Rgba{0, 120, 255, 255}));
  EXPECT_TRUE(t.stops[3].solid);
  EXPECT_EQ(t.stops[4].color, (Rgba{0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(t.stops[6].value, 60 / 1.9426f);

  // Below the first stop and NaN give nothing; the solid band near zero is flat;
  // the last stop shows its end colour upward.
  EXPECT_FALSE(color_table_lookup(t.stops, -100 / 1.9426f - 0.01f));
  // The stops at -1 and 1 knots lie at about -0.51 and 0.51 after scaling, and lookups take scaled
  // values.
  EXPECT_EQ(color_table_lookup(t.stops, 0.0f), (Rgba{100, 100, 100, 255}));
  EXPECT_EQ(color_table_lookup(t.stops, 40.0f), (Rgba{255, 255, 255, 255}));
  // Between -60 and -10 kt the gradient runs to the end colour, not to green.
  auto mid = color_table_lookup(t.stops, -35 / 1.9426f);
  ASSERT_TRUE(mid);
  // -35 is halfway between -60 and -10, so green is 120 / 2 = 60 and blue stays 255. A run to the
  // next stop's colour would give about 128 for both.
  EXPECT_EQ((*mid)[0], 0);
  EXPECT_EQ((*mid)[1], 60);
  EXPECT_EQ((*mid)[2], 255);
}

TEST(ColorLookup, Rules) {
  const std::vector<ColorStop> stops = {
      solid(0, {10, 10, 10, 255}), grad(10, {0, 0, 0, 255}),  grad(20, {255, 0, 0, 255}),
      solid(30, {1, 1, 1, 255}),   solid(30, {2, 2, 2, 255}), grad(40, {0, 0, 0, 0}, Rgba{9, 9, 9, 9}),
  };
  struct Case {
    float x;
    std::optional<Rgba> want;
  };
  // At 25 the gradient aims at the first of the two stops at 30: red is (255 + 1) / 2 = 128, where
  // the second would give 129. The last gradient has no upper bound to run towards, so it shows
  // its end colour from its own value on, infinity included.
  const std::vector<Case> cases = {
      {-0.001f, std::nullopt},
      {NAN, std::nullopt},
      {0.0f, Rgba{10, 10, 10, 255}},
      {9.999f, Rgba{10, 10, 10, 255}},  // just below a stop: the previous band
      {10.0f, Rgba{0, 0, 0, 255}},
      {15.0f, Rgba{128, 0, 0, 255}},  // 127.5 rounds away from zero
      {20.0f, Rgba{255, 0, 0, 255}},
      {25.0f, Rgba{128, 1, 1, 255}},  // toward the next stop's colour, 0.5
                                      // rounds up
      {30.0f, Rgba{2, 2, 2, 255}},    // equal values: the later one governs
      {35.0f, Rgba{2, 2, 2, 255}},
      {40.0f, Rgba{9, 9, 9, 9}},  // last gradient with an end colour
      {1e9f, Rgba{9, 9, 9, 9}},
      {INFINITY, Rgba{9, 9, 9, 9}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(color_table_lookup(stops, c.x), c.want) << c.x;
  }
  EXPECT_FALSE(color_table_lookup({}, 1.0f));
  // A last stop without an end colour keeps its colour above it.
  const std::vector<ColorStop> one = {grad(5, {1, 2, 3, 4})};
  EXPECT_EQ(color_table_lookup(one, 100.0f), (Rgba{1, 2, 3, 4}));
}

}  // namespace
}  // namespace gustline
