#include "dezova/text/json_text.hpp"

#include <string>

#include "base/json_nesting.hpp"

namespace dezova {

nlohmann::json parse_json(std::string_view text) {
  if (const auto at = base::json::first_bracket_too_deep(text)) {
    throw nlohmann::json::parse_error::create(
        101, *at + 1, "nested deeper than " + std::to_string(base::json::max_open_levels()) + " levels", nullptr);
  }
  return nlohmann::json::parse(text);
}

nlohmann::json parse_json_or_discarded(std::string_view text) {
  if (base::json::first_bracket_too_deep(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

base::Result<base::json::Value> parse_json_value(std::string_view text) {
  auto v = base::json::parse_document(text);
  if (!v) return base::fail(v.error().text());
  return std::move(*v);
}

}  // namespace dezova
