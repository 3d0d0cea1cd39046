/*
 * Checks UTF-8 validation, lossy decoding and stepping, along with debug quoting and ASCII-only
 * case handling. The three UTF-8 helpers must agree on what is malformed: decoded output goes back
 * through the validator, and a truncated sequence is one replacement for the decoder and one
 * invalid step for the stepper. Most non-ASCII input is spelled as hex escapes, so the exact bytes
 * are visible.
 */
#include "base/utf8.hpp"

#include "base/ascii.hpp"
#include "base/debug_text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
  // The refused entries include stray or missing continuation bytes, overlong forms, a surrogate,
  // a value above U+10FFFF and bytes that cannot start a sequence. The explicit length of 3 keeps
  // the zero byte inside the text, where a plain literal would end at it.
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xc3\xa9", true},
      {"\xe2\x82\xac", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},
      {std::string_view("a\0b", 3), true},
      {"\x80", false},
      {"\xc3", false},
      {"\xc0\xaf", false},
      {"\xe0\x80\xaf", false},
      {"\xed\xa0\x80", false},
      {"\xf4\x90\x80\x80", false},
      {"\xf8\x88\x80\x80\x80", false},
      {"\xe2\x82", false},
      {"\xff", false},
  };
  for (auto [text, ok] : cases) EXPECT_EQ(base::is_valid_utf8(text), ok) << testing::PrintToString(text);
}

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  // Bytes that begin a possible character share one replacement, so E2 82 gives one. In ED A0 80
  // the A0 may not follow ED, so ED stands alone and the two bytes after it are replaced one by
  // one, three in all.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x8C\xA9", "\xF0\x9F\x8C\xA9"},                  // a four-byte character
      {"a\x80z", "a\xEF\xBF\xBDz"},                              // lone continuation byte
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated sequence: one replacement
      {"\xE2\x82z", "\xEF\xBF\xBDz"},                            // cut short by a letter
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(base::decode_utf8_lossy(in), out) << testing::PrintToString(in);
    // Whatever the input held, the decoded text must itself be well formed.
    EXPECT_TRUE(base::is_valid_utf8(base::decode_utf8_lossy(in)));
  }
}

TEST(Utf8, StepsGiveCodePointsAndLengths) {
  // The steps start at 0, 1, 3, 6 and 10, and their lengths add up to the 12 bytes of the text.
  // The last character lacks its third byte, so it gives U+FFFD with length 2.
  const std::string_view s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x82";
  const std::pair<char32_t, std::size_t> steps[] = {
      {'a', 1}, {0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}, {0xFFFD, 2}};
  std::size_t pos = 0;
  for (auto [cp, len] : steps) {
    const auto step = base::utf8_step(s, pos);
    EXPECT_EQ(step.code_point, cp) << pos;
    EXPECT_EQ(step.length, len) << pos;
    // The text holds no genuine U+FFFD, so in this table that code point can stand for an invalid
    // step.
    EXPECT_EQ(step.valid, cp != 0xFFFD) << pos;
    pos += step.length;
  }
  EXPECT_EQ(pos, s.size());
}

TEST(DebugQuoted, EscapesControlsMarksAndInvisibleCharacters) {
  // A printable é stays as it is, while a combining accent, a zero-width space and a control
  // character become lowercase hex escapes, since they would be hard to see in a message.
  // Malformed bytes show as U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c\n\r\t", R"("a\"b\\c\n\r\t")"},
      {std::string("\0\x01\x7F", 3), R"("\0\u{1}\u{7f}")"},
      {"caf\xC3\xA9 e\xCC\x81 \xE2\x80\x8B \xC2\x85", "\"caf\xC3\xA9 e\\u{301} \\u{200b} \\u{85}\""},
      {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
      {"\xF0\x9F\x8C\xA9 storm", "\"\xF0\x9F\x8C\xA9 storm\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base::debug_quoted(in), out) << testing::PrintToString(in);
}

TEST(Ascii, ComparesLettersWithoutCaseOnly) {
  EXPECT_TRUE(base::ascii_iequals("KtLx", "ktlx"));
  EXPECT_TRUE(base::ascii_iequals("", ""));
  EXPECT_FALSE(base::ascii_iequals("ktlx", "ktl"));
  EXPECT_FALSE(base::ascii_iequals("[", "{"));                // 0x5B and 0x7B differ by the case bit alone
  EXPECT_FALSE(base::ascii_iequals("\xC3\xA9", "\xC3\x89"));  // no case folding beyond ASCII
  // Digits, the hyphen and bytes outside ASCII pass through unchanged.
  EXPECT_EQ(base::ascii_uppercase("kTlx-9\xC3\xA9"), "KTLX-9\xC3\xA9");
}

}  // namespace
