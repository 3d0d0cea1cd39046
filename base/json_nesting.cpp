/*
 * Scans the text once, byte by byte, tracking whether it is inside a string and how many levels
 * are open, and stops at the first bracket past the bound.
 */
#include "base/json_nesting.hpp"

namespace base::json {

std::optional<std::size_t> first_bracket_too_deep(std::string_view text, std::size_t depth_limit) {
  const std::size_t most = max_open_levels(depth_limit);
  std::size_t open = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped byte, a quote among them
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        // With a limit of 3, most is 2, so in [[[ the third bracket is reported at offset 2.
        if (open == most) return i;
        ++open;
        break;
      case ']':
      case '}':
        if (open > 0) --open;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace base::json
