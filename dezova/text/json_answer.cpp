/*
 * Delegates to parse_json_value and rewords only its error; a tree that parsed passes through
 * unchanged.
 */
#include "dezova/text/json_answer.hpp"

#include <string>

#include "dezova/text/json_text.hpp"

namespace dezova {

base::Result<base::json::Value> read_json_answer(std::string_view text) {
  auto value = parse_json_value(text);
  if (!value) return base::fail("not valid JSON: parse error: " + value.error());
  return value;
}

}  // namespace dezova
