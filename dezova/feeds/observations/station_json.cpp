#include "dezova/feeds/observations/station_json.hpp"

#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova::station_json {

nlohmann::json parse_or_null(std::string_view text) {
  return dezova::parse_json_or_discarded(text);
}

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
