// The nesting bound that JSON read by a library's tree parser is held to
// refuses exactly what our own reader refuses, for arrays, objects and a mix,
// and is not misled by brackets inside strings.

#include "base/json_nesting.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json_value.hpp"

namespace {

using namespace base::json;

// `levels` arrays or objects, one inside the next, closed or cut after the
// innermost value.
std::string nested(std::size_t levels, char kind, bool closed = true) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) {
    const char k = kind == 'm' ? (i % 2 ? '{' : '[') : kind;
    text += k == '{' ? R"({"k\"[{": )" : "[";
  }
  text += R"("]}[{")";
  if (closed)
    for (std::size_t i = levels; i-- > 0;) text += (kind == 'm' ? (i % 2 ? '{' : '[') : kind) == '{' ? '}' : ']';
  return text;
}

TEST(JsonNesting, TheBoundAgreesWithTheReader) {
  EXPECT_EQ(max_open_levels(), 127u);
  for (const char kind : {'[', '{', 'm'}) {
    for (const std::size_t levels : {std::size_t{1}, std::size_t{126}, std::size_t{127}, std::size_t{128},
                                     std::size_t{5000}}) {
      SCOPED_TRACE(std::string(1, kind) + " x " + std::to_string(levels));
      const std::string text = nested(levels, kind);
      const auto read = parse_document(text);
      const auto too_deep = first_bracket_too_deep(text);
      EXPECT_EQ(read.has_value(), levels <= 127) << (read ? "" : read.error().text());
      EXPECT_EQ(too_deep.has_value(), levels > 127);
      if (too_deep) {
        EXPECT_TRUE(text[*too_deep] == '[' || text[*too_deep] == '{');
        EXPECT_NE(read.error().text().find("recursion limit exceeded"), std::string::npos);
      }
      // Cut text is judged by depth alone; its syntax is its reader's.
      EXPECT_EQ(first_bracket_too_deep(nested(levels, kind, false)).has_value(), levels > 127);
    }
  }
  // A smaller bound counts the same way.
  EXPECT_FALSE(first_bracket_too_deep("[[1]]", 3));
  EXPECT_EQ(first_bracket_too_deep("[[[1]]]", 3), 2u);
  EXPECT_EQ(first_bracket_too_deep("[[1]] [[[1]]]", 3), 8u);
}

}  // namespace
