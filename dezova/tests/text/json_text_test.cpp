// Service JSON read into a tree is held to the program's nesting bound: a
// document nested past it is refused with the reader's message; pointers
// step into what was read.

#include "dezova/text/json_text.hpp"

#include "dezova/feeds/feed.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + "1" + std::string(levels, ']');
}

TEST(JsonText, TheOwnValueKeepsTheBoundAndSaysWhereTheTextBroke) {
  EXPECT_TRUE(dezova::parse_json_value(nested_arrays(127)).has_value());
  for (const std::size_t levels : {std::size_t{128}, std::size_t{100000}}) {
    const auto v = dezova::parse_json_value(nested_arrays(levels));
    ASSERT_FALSE(v.has_value()) << levels << " levels read";
    EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column 128");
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
