#pragma once
// JSON pieces shared by the station-network readers.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_value.hpp"

namespace dezova::station_json {

// The whole text as one JSON value (nothing but white space after it), or null.
nlohmann::json parse_or_null(std::string_view text);

// The member `key` of an object, or null.
const nlohmann::json* member(const nlohmann::json* value, std::string_view key);
std::optional<std::string> text_member(const nlohmann::json* value, std::string_view key);
// A number in any JSON form, as a double.
std::optional<double> number_member(const nlohmann::json* value, std::string_view key);
// A number, or a text that reads as a decimal number.
std::optional<double> number_or_text(const nlohmann::json* value);
// The same looks at the program's own value (parse with dezova::parse_json_value).
const base::json::Value* member(const base::json::Value* value, std::string_view key);
std::optional<std::string> text_member(const base::json::Value* value, std::string_view key);
std::optional<double> number_member(const base::json::Value* value, std::string_view key);
std::optional<double> number_or_text(const base::json::Value* value);
// RFC 3339 text to whole seconds; nothing when unparsable.
std::optional<std::chrono::sys_seconds> rfc3339_seconds(const std::optional<std::string>& text);

}  // namespace dezova::station_json
