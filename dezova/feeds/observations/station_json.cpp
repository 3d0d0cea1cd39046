/*
 * Turns JSON text into values and takes optional members out of them for the station readers. The
 * calls are made to be chained: a null pointer or an absent text passed in comes out as null or
 * nothing, so a reader can test once, at the end of a chain.
 */
#include "dezova/feeds/observations/station_json.hpp"

#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova::station_json {

base::json::Value parse_value_or_null(std::string_view text) {
  auto v = dezova::parse_json_value(text);
  return v ? std::move(*v) : base::json::Value();
}

base::Result<base::json::Value> parse_reply(std::string_view text) {
  auto v = dezova::parse_json_value(text);
  if (!v) return base::fail("not valid JSON: " + v.error());
  return v;
}

const base::json::Value* member(const base::json::Value* value, std::string_view key) {
  return value ? value->find(key) : nullptr;
}

std::optional<std::string> text_member(const base::json::Value* value, std::string_view key) {
  const auto text = value ? value->string_at(key) : std::nullopt;
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::optional<double> number_member(const base::json::Value* value, std::string_view key) {
  return value ? value->number_at(key) : std::nullopt;
}

// A JSON number wins and a string goes to the decimal parser, so 41.5 and "41.5" both give 41.5;
// other types give nothing.
std::optional<double> number_or_text(const base::json::Value* value) {
  if (!value) return std::nullopt;
  if (const auto n = value->number()) return n;
  if (const auto* s = value->as_string()) return base::parse_f64(*s);
  return std::nullopt;
}

std::optional<std::chrono::sys_seconds> rfc3339_seconds(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto t = base::parse_rfc3339(*text);
  if (!t) return std::nullopt;
  // floor rounds to the earlier second, also before 1970, where a cast would round toward zero.
  return std::chrono::floor<std::chrono::seconds>(*t);
}

}  // namespace dezova::station_json
