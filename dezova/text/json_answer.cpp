#include "dezova/text/json_answer.hpp"

#include <string>

#include "dezova/text/json_text.hpp"

namespace dezova {

base::Result<base::json::Value> read_json_answer(std::string_view text) {
  // Some services lead with a UTF-8 byte-order mark; it is no part of the value.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  auto value = parse_json_value(text);
  if (!value) return base::fail("not valid JSON: parse error: " + value.error());
  return value;
}

}  // namespace dezova
