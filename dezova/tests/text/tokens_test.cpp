#include "dezova/text/tokens.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "dezova/products/level3/storm_cell.hpp"

namespace {

using dezova::split_whitespace_tokens;
using Tokens = std::vector<std::string_view>;

TEST(SplitWhitespaceTokens, SplitsAtEveryUnicodeWhiteSpace) {
  EXPECT_EQ(split_whitespace_tokens(""), Tokens{});
  EXPECT_EQ(split_whitespace_tokens(" \t\r\n\v\f "), Tokens{});
  EXPECT_EQ(split_whitespace_tokens("  P  D6   120/ 63 "), (Tokens{"P", "D6", "120/", "63"}));
  EXPECT_EQ(split_whitespace_tokens("a\nb"), (Tokens{"a", "b"}));
  const char* spaces[] = {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2005", "\u200A", "\u2028",
                          "\u2029", "\u202F", "\u205F", "\u3000", "\x0b",   "\x0c"};
  for (const char* ws : spaces) {
    SCOPED_TRACE(ws);
    const std::string text = std::string("ab") + ws + "c" + ws + ws + "d";
    EXPECT_EQ(split_whitespace_tokens(text), (Tokens{"ab", "c", "d"}));
  }
  // Not white space: zero-width space, the Mongolian vowel separator, other
  // letters sharing a lead byte, and a lone lead byte.
  for (const char* other : {"\u200B", "\u180E", "\u00A1", "\u2030", "\u3001", "\u1681", "\xC2", "\x1F"}) {
    SCOPED_TRACE(other);
    const std::string text = std::string("a") + other + "b";
    EXPECT_EQ(split_whitespace_tokens(text), Tokens{text});
  }
  // Tokens are slices of the text.
  const std::string_view text = "x yy";
  EXPECT_EQ(split_whitespace_tokens(text)[1].data(), text.data() + 2);
}

TEST(TrimWhitespace, CutsWholeWhiteSpaceCharactersAtBothEnds) {
  using dezova::trim_whitespace;
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\n ", ""},
      {"\u3000\u00A0 250DEG\u2029\u0085", "250DEG"},
      {"a b", "a b"},
      {"a\u200B", "a\u200B"},  // zero-width space is no white space
      {"x\xE2\x80", "x\xE2\x80"},  // a cut character is left alone
      {"\x85x", "\x85x"},            // a lone continuation byte too
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(trim_whitespace(text), want) << text;
}

TEST(SplitAt, KeepsEmptyPieces) {
  const std::pair<std::string_view, Tokens> cases[] = {{"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}},
                                                       {",", {"", ""}},     {"", {""}},
                                                       {"abc", {"abc"}},    {"a,b,", {"a", "b", ""}}};
  for (const auto& [text, want] : cases) EXPECT_EQ(dezova::split_at(text, ','), want) << text;
}

TEST(StormId, TwoAsciiBytesWithALetterAndADigit) {
  for (const char* yes : {"A0", "Z9", "0A", "d6", "9z"}) EXPECT_TRUE(dezova::is_storm_id(yes)) << yes;
  for (const char* no : {"AA", "99", "A", "A0B", "a-", "", " 1", "\xC3\xA9", "1\xC3"})
    EXPECT_FALSE(dezova::is_storm_id(no)) << no;
}

dezova::StormCell tokens_cell_at(double lon, double lat, std::uint8_t origin = 0) {
  dezova::StormCell c;
  c.lon = lon;
  c.lat = lat;
  c.origin = origin;
  return c;
}

TEST(NearestCellWithin10km, NearestTrackingCellUpToTenKilometres) {
  using dezova::nearest_cell_within_10km;
  EXPECT_FALSE(nearest_cell_within_10km({}, 0, 0));
  // Along a meridian one degree is 111.32 km: a latitude step that is 10 km to the last bit.
  double ten_km = 10.0 / 111.32;
  while (ten_km * 111.32 > 10.0) ten_km = std::nextafter(ten_km, 0.0);
  while (ten_km * 111.32 < 10.0) ten_km = std::nextafter(ten_km, 1.0);
  ASSERT_EQ(ten_km * 111.32, 10.0);
  std::vector<dezova::StormCell> cells = {tokens_cell_at(0, ten_km), tokens_cell_at(0, 10.01 / 111.32)};
  EXPECT_EQ(nearest_cell_within_10km(cells, 0, 0), 0u);
  cells.erase(cells.begin());
  EXPECT_FALSE(nearest_cell_within_10km(cells, 0, 0));

  // East-west distances shrink with the cosine of the point's latitude.
  const double c = std::cos(60.0 * std::acos(-1.0) / 180.0);
  cells = {tokens_cell_at(9.0 / (111.32 * c), 60.0)};
  EXPECT_EQ(nearest_cell_within_10km(cells, 0, 60), 0u);

  // Equal distances: the earlier cell; nearer cells of another origin never count.
  cells = {tokens_cell_at(0, 0.05), tokens_cell_at(0, -0.05), tokens_cell_at(0, 0.001, 2),
           tokens_cell_at(0, 0.02)};
  EXPECT_EQ(nearest_cell_within_10km(cells, 0, 0), 3u);
  cells.pop_back();
  EXPECT_EQ(nearest_cell_within_10km(cells, 0, 0), 0u);
}

}  // namespace

namespace {

TEST(TrimWhitespace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  using dezova::trim_whitespace;
  EXPECT_EQ(trim_whitespace(""), "");
  EXPECT_EQ(trim_whitespace(" \t\r\n\u3000"), "");
  EXPECT_EQ(trim_whitespace("\u00A0 HURRICANE  EARL\u2029\r\n"), "HURRICANE  EARL");
  EXPECT_EQ(trim_whitespace("x"), "x");
  // A letter that shares a lead byte with a space character stays.
  EXPECT_EQ(trim_whitespace("\u2030a\u2030 "), "\u2030a\u2030");
  EXPECT_EQ(trim_whitespace("\u200Bb\u200B"), "\u200Bb\u200B");
}

}  // namespace

namespace {

TEST(SplitLines, LineFeedsWithOneCarriageReturnRemoved) {
  using dezova::split_lines;
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(split_lines(""), Lines{});
  EXPECT_EQ(split_lines("a\nb\r\n\r\nc"), (Lines{"a", "b", "", "c"}));
  EXPECT_EQ(split_lines("a\r\r\n\n"), (Lines{"a\r", ""}));
  EXPECT_EQ(split_lines("\rx\r"), (Lines{"\rx"}));
}

}  // namespace
