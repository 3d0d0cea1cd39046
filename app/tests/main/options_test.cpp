/*
 * Runs the argument scanners, the text-to-value parsers and the file rename directly, one call at
 * a time. Scanners take an argument list with a name or an index, parsers take one text and must
 * consume it whole, and both answer with an empty optional instead of a partial result. The tests
 * share no state and can run in any order; just the rename test writes to disk, inside its own
 * temporary directory.
 */
#include "app/main/options.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "test-support/temp_home.hpp"

namespace {

using gustline::ArgList;

TEST(Scanners, MatchWholeArgumentsFirstOccurrenceOnly) {
  const ArgList args{"gustline", "--bind", "0.0.0.0", "--bind", "10.0.0.1", "--BIND", "--bind=x"};
  EXPECT_TRUE(gustline::has_option(args, "--bind"));
  EXPECT_FALSE(gustline::has_option(args, "--bin"));
  // The list does hold "--bind=x", but comparison is by whole argument, so neither a prefix nor
  // the = form is found by these scanners.
  EXPECT_FALSE(gustline::has_option(args, "--bind="));
  EXPECT_EQ(gustline::find_option(args, "--bind"), 1u);
  EXPECT_EQ(gustline::find_option(args, "--BIND"), 5u);
  EXPECT_EQ(gustline::value_after_option(args, "--bind"), "0.0.0.0");
  // Argument 0 takes part in every scan.
  EXPECT_EQ(gustline::find_option(args, "gustline"), 0u);

  // A first occurrence that is last has no value, even with later ones absent.
  EXPECT_EQ(gustline::value_after_option(ArgList{"g", "--bind"}, "--bind"), std::nullopt);
  // The next argument is handed over even when it looks like an option; arg_unless_option is the
  // scanner that filters those out.
  EXPECT_EQ(gustline::value_after_option(ArgList{"g", "--pal", "--bind"}, "--pal"), "--bind");
  EXPECT_EQ(gustline::value_after_option(ArgList{"g"}, "--pal"), std::nullopt);
}

TEST(Scanners, ValuesThatAreOptions) {
  const ArgList args{"g", "x", "--json", "-", "", "-5", "--"};
  EXPECT_EQ(gustline::arg_unless_option(args, 1), "x");
  EXPECT_EQ(gustline::arg_unless_option(args, 2), std::nullopt);
  // Fewer than two bytes, or one dash, is always a value.
  EXPECT_EQ(gustline::arg_unless_option(args, 3), "-");
  EXPECT_EQ(gustline::arg_unless_option(args, 4), "");
  EXPECT_EQ(gustline::arg_unless_option(args, 5), "-5");
  // A bare "--" already counts as an option, while index 7 is one past the end and gives an empty
  // optional rather than an out-of-range read.
  EXPECT_EQ(gustline::arg_unless_option(args, 6), std::nullopt);
  EXPECT_EQ(gustline::arg_unless_option(args, 7), std::nullopt);

  const ArgList run{"g", "--headless-hrrr", "smoke", "6", "--pal", "out.png"};
  // Collects from index 2 and stops at "--pal" at index 4, so "out.png" behind it is left out.
  // Starting on an option or past the end gives an empty list.
  const auto words = gustline::args_until_option(run, 2);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], "smoke");
  EXPECT_EQ(words[1], "6");
  EXPECT_TRUE(gustline::args_until_option(run, 4).empty());
  EXPECT_TRUE(gustline::args_until_option(run, 99).empty());

  const ArgList nums{"g", "--x", "40", "abc", "--1e1"};
  // The arguments are a base index, an offset from it and a fallback. Offset 1 reaches "40";
  // offset 2 reaches "abc", offset 3 an option and offset 4 the end of the list, so those three
  // give 7.
  EXPECT_EQ(gustline::number_after_option(nums, 1, 1, 7), 40);
  EXPECT_EQ(gustline::number_after_option(nums, 1, 2, 7), 7);
  EXPECT_EQ(gustline::number_after_option(nums, 1, 3, 7), 7);
  EXPECT_EQ(gustline::number_after_option(nums, 1, 4, 7), 7);
}

TEST(Parsers, UnsignedIntegers) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> u64;
    std::optional<std::uint32_t> u32;
    std::optional<std::uint8_t> u8;
  };
  // One leading plus and leading zeros are accepted, still in base ten, but a minus is refused
  // even for zero. Values just past a type's maximum are refused, not wrapped: 256 fits 32 bits
  // but not 8.
  const Case cases[] = {
      {"0", 0, 0, 0},
      {"+7", 7, 7, 7},
      {"255", 255, 255, 255},
      {"256", 256, 256, std::nullopt},
      {"007", 7, 7, 7},
      {"4294967295", 4294967295u, 4294967295u, std::nullopt},
      {"4294967296", 4294967296u, std::nullopt, std::nullopt},
      {"18446744073709551615", 18446744073709551615u, std::nullopt, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
      {"-0", std::nullopt, std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gustline::parse_u64(c.text), c.u64) << c.text;
    EXPECT_EQ(gustline::parse_u32(c.text), c.u32) << c.text;
    EXPECT_EQ(gustline::parse_u8(c.text), c.u8) << c.text;
    EXPECT_EQ(gustline::is_u8_text(c.text), c.u8.has_value()) << c.text;
  }
}

TEST(Parsers, Floats) {
  // Out-of-range exponents are not failures: they become infinity or zero, so a caller that needs
  // a finite number has to check for it.
  const std::pair<const char*, double> good[] = {
      {"1", 1},          {"-2.5", -2.5},      {"+3", 3},
      {".5", 0.5},       {"5.", 5},           {"1e3", 1000},
      {"1E-2", 0.01},    {"2.5e+1", 25},      {"-0", -0.0},
      {"35.2", 35.2},    {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL},
      {"1e-400", 0.0},   {"inf", HUGE_VAL},   {"-Infinity", -HUGE_VAL},
      {"INF", HUGE_VAL},
  };
  for (auto [text, v] : good) {
    const auto got = gustline::parse_f64(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, v) << text;
    // -0.0 == 0.0 holds, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(*got), std::signbit(v)) << text;
  }
  for (const char* nan : {"nan", "NaN", "-nan"}) {
    const auto got = gustline::parse_f64(nan);
    ASSERT_TRUE(got) << nan;
    EXPECT_TRUE(std::isnan(*got)) << nan;
  }
  for (const char* bad : {"", "+", "-", ".", "e5", "1e", "1e+", "0x10", " 1", "1 ", "1,5", "nan(1)", "infin",
                          "1_000", "--1", "abc", "1.2.3"}) {
    EXPECT_EQ(gustline::parse_f64(bad), std::nullopt) << bad;
    EXPECT_EQ(gustline::parse_f32(bad), std::nullopt) << bad;
  }
  // One rounding from the decimal text, not two through a double.
  EXPECT_EQ(gustline::parse_f32("1.00000005960464477539062500000001"), std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(gustline::parse_f32("3.5"), 3.5f);
}

TEST(Parsers, NumberPairsAndStormMotion) {
  EXPECT_EQ(gustline::parse_number_pair("-99,35.5"), (std::pair{-99.0, 35.5}));
  EXPECT_EQ(gustline::parse_number_pair("1,2,3"), std::nullopt);  // split at the first comma
  EXPECT_EQ(gustline::parse_number_pair("1"), std::nullopt);
  EXPECT_EQ(gustline::parse_number_pair("1,"), std::nullopt);
  EXPECT_EQ(gustline::parse_number_pair(" 1,2"), std::nullopt);

  const auto m = gustline::parse_storm_motion("240/30");
  ASSERT_TRUE(m);
  // The angle is where the storm heads, clockwise from north, and knots become m/s: 30 / 1.943844
  // = 15.433, times sin 240° = -0.866 gives -13.366 east, times cos 240° = -0.5 gives -7.717
  // north.
  EXPECT_NEAR(m->east, -13.3657, 5e-5);
  EXPECT_NEAR(m->north, -7.7167, 5e-5);
  const auto north = gustline::parse_storm_motion("0/10");
  ASSERT_TRUE(north);
  EXPECT_NEAR(north->east, 0, 1e-6);
  EXPECT_NEAR(north->north, 10 / 1.943844, 1e-5);
  for (const char* bad : {"240", "240/", "/30", "a/30", "240/30/1"}) {
    EXPECT_EQ(gustline::parse_storm_motion(bad).has_value(), false) << bad;
  }
}

TEST(Parsers, RenameReplacesTheTarget) {
  test_support::TempDir dir;
  const auto from = dir.path() / "a.tmp.png";
  const auto to = dir.path() / "a.png";
  std::ofstream(from) << "new";
  std::ofstream(to) << "old";
  ASSERT_TRUE(gustline::rename_file(from, to));
  EXPECT_FALSE(std::filesystem::exists(from));
  std::ifstream in(to);
  std::string s;
  in >> s;
  EXPECT_EQ(s, "new");
  // The source is gone after the first rename, so this one must fail, and its error has to name
  // the file.
  const auto err = gustline::rename_file(from, to);
  ASSERT_FALSE(err);
  EXPECT_NE(err.error().find("a.tmp.png"), std::string::npos) << err.error();
}

}  // namespace
