// Service JSON read into a tree is held to the program's nesting bound: a
// document nested past it is refused with a parse error that says so (or
// read as discarded), one within it reads as the library reads it.

#include "dezova/text/json_text.hpp"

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

}  // namespace
