// A service's answer that is no JSON fails with the lead the feed rows find
// their words by, whatever the reader's own message says went wrong.

#include "dezova/text/json_answer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/failure_words.hpp"

namespace {

TEST(JsonAnswer, AnAnswerThatDoesNotReadIsDataThatCouldNotBeRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"<!DOCTYPE html><html><body>Maintenance</body></html>",
       "not valid JSON: parse error: expected value at line 1 column 1"},
      {"", "not valid JSON: parse error: EOF while parsing a value at line 1 column 0"},
      {R"({"features":[1,)", "not valid JSON: parse error: EOF while parsing a value at line 1 column 15"},
      {R"({"type":"Point"} x)", "not valid JSON: parse error: trailing characters at line 1 column 18"},
      {std::string(128, '[') + std::string(128, ']'),
       "not valid JSON: parse error: recursion limit exceeded at line 1 column 128"},
  };
  for (const auto& [text, want] : cases) {
    const auto v = dezova::read_json_answer(text);
    ASSERT_FALSE(v) << text;
    EXPECT_EQ(v.error(), want);
    // Also behind a feed's own lead, as the alerts and GeoJSON feeds put one.
    EXPECT_EQ(base::failure_words("the answer is no GeoJSON document: " + v.error()),
              "the data could not be read")
        << v.error();
  }
  const auto read = dezova::read_json_answer(R"( {"a":[1,2]} )");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->dump(), R"({"a":[1,2]})");
}

TEST(JsonAnswer, OneLeadingByteOrderMarkIsPassedOver) {
  const auto marked = dezova::read_json_answer("\xEF\xBB\xBF{\"a\":1}");
  ASSERT_TRUE(marked) << marked.error();
  EXPECT_EQ(marked->dump(), R"({"a":1})");
  // Only at the start, and only one.
  EXPECT_FALSE(dezova::read_json_answer(" \xEF\xBB\xBF{}"));
  EXPECT_FALSE(dezova::read_json_answer("\xEF\xBB\xBF\xEF\xBB\xBF{}"));
}

}  // namespace
