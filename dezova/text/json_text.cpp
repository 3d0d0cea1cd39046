/*
 * Drops one byte-order mark, then flattens the base parser's error into its text.
 */
#include "dezova/text/json_text.hpp"

#include <utility>

namespace dezova {

base::Result<base::json::Value> parse_json_value(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Tested once, so a second mark reaches the parser and fails.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  auto v = base::json::parse_document(text);
  if (!v) return base::fail(v.error().text());
  return std::move(*v);
}

}  // namespace dezova
