#include "dezova/feeds/observations/station_json.hpp"

#include <nlohmann/json.hpp>

#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova::station_json {

const nlohmann::json* member(const nlohmann::json* value, std::string_view key) {
  if (!value || !value->is_object()) return nullptr;
  const auto it = value->find(key);
  return it == value->end() ? nullptr : &*it;
}

std::optional<std::string> text_member(const nlohmann::json* value, std::string_view key) {
  const auto* m = member(value, key);
  if (!m || !m->is_string()) return std::nullopt;
  return m->get<std::string>();
}

std::optional<double> number_member(const nlohmann::json* value, std::string_view key) {
  const auto* m = member(value, key);
  if (!m || !m->is_number()) return std::nullopt;
  return m->get<double>();
}

std::optional<double> number_or_text(const nlohmann::json* value) {
  if (!value) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) return base::parse_f64(value->get_ref<const std::string&>());
  return std::nullopt;
}

namespace {

std::string_view without_byte_order_mark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
  return text;
}

}  // namespace

base::json::Value parse_value_or_null(std::string_view text) {
  auto v = dezova::parse_json_value(without_byte_order_mark(text));
  return v ? std::move(*v) : base::json::Value();
}

base::Result<base::json::Value> parse_reply(std::string_view text) {
  auto v = dezova::parse_json_value(without_byte_order_mark(text));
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
  return std::chrono::floor<std::chrono::seconds>(*t);
}

}  // namespace dezova::station_json
