// Service JSON read into a tree is held to the program's nesting bound: a
// document nested past it is refused with a parse error that says so (or
// read as discarded), one within it reads as the library reads it.

#include "dezova/text/json_text.hpp"

#include "dezova/feeds/feed.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + "1" + std::string(levels, ']');
}

TEST(JsonText, NestingPastTheBoundIsRefused) {
  EXPECT_EQ(dezova::parse_json(nested_arrays(127)), nlohmann::json::parse(nested_arrays(127)));
  EXPECT_FALSE(dezova::parse_json_or_discarded(nested_arrays(127)).is_discarded());
  for (const std::size_t levels : {std::size_t{128}, std::size_t{100000}}) {
    try {
      (void)dezova::parse_json(nested_arrays(levels));
      ADD_FAILURE() << levels << " levels read";
    } catch (const nlohmann::json::parse_error& e) {
      EXPECT_NE(std::string(e.what()).find("byte 128: nested deeper than 127 levels"), std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(dezova::parse_json_or_discarded(nested_arrays(levels)).is_discarded());
  }
  // Syntax errors stay the library's.
  EXPECT_THROW((void)dezova::parse_json("[1,"), nlohmann::json::parse_error);
  EXPECT_TRUE(dezova::parse_json_or_discarded("{\"a\" 1}").is_discarded());
}

TEST(JsonText, TheOwnValueKeepsTheBoundAndSaysWhereTheTextBroke) {
  EXPECT_TRUE(dezova::parse_json_value(nested_arrays(127)).has_value());
  for (const std::size_t levels : {std::size_t{128}, std::size_t{100000}}) {
    const auto v = dezova::parse_json_value(nested_arrays(levels));
    ASSERT_FALSE(v.has_value()) << levels << " levels read";
  }
  const auto cut = dezova::parse_json_value("[1,");
  ASSERT_FALSE(cut.has_value());
  EXPECT_NE(cut.error().find("line 1"), std::string::npos) << cut.error();
}

// Pointers into a service's document: members, array indices and the two
// escapes; whatever is not there (a scalar on the way, an index past the end,
// a leading zero) is nothing.
TEST(JsonText, PointersStepThroughMembersAndIndices) {
  const auto doc =
      dezova::parse_json_value(R"({"properties":{"periods":[{"name":"Tonight"},{"a/b":1,"m~n":2}]},"":3})").value();
  const struct {
    const char* pointer;
    const char* found;  // the dump of the value found, or null for none
  } cases[] = {
      {"/properties/periods/0/name", R"("Tonight")"},
      {"/properties/periods/1/a~1b", "1"},
      {"/properties/periods/1/m~0n", "2"},
      {"/", "3"},
      {"/properties/periods/2", nullptr},
      {"/properties/periods/01", nullptr},
      {"/properties/periods/-", nullptr},
      {"/properties/periods/0/name/x", nullptr},
      {"/properties/missing", nullptr},
      {"properties", nullptr},
      {"/properties/periods/1/a~2b", nullptr},
  };
  for (const auto& c : cases) {
    const auto* at = dezova::json_at_pointer(doc, c.pointer);
    if (!c.found) {
      EXPECT_EQ(at, nullptr) << c.pointer;
      continue;
    }
    ASSERT_NE(at, nullptr) << c.pointer;
    EXPECT_EQ(at->dump(), c.found) << c.pointer;
  }
  EXPECT_EQ(dezova::json_at_pointer(doc, ""), &doc);
}

}  // namespace
