#pragma once
// JSON pieces shared by the station, observation and forecast readers.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"

namespace dezova::station_json {

// The whole text as one value (nothing but white space after it), or null on
// any error. A leading byte-order mark is passed over, as services that
// write one still mean the JSON after it.
base::json::Value parse_value_or_null(std::string_view text);
// The same, failing with "not valid JSON: " and the reader's words
// ("expected value at line 1 column 1").
base::Result<base::json::Value> parse_reply(std::string_view text);

// The member `key` of an object, or null.
const base::json::Value* member(const base::json::Value* value, std::string_view key);
std::optional<std::string> text_member(const base::json::Value* value, std::string_view key);
// A number in any JSON form, as a double.
std::optional<double> number_member(const base::json::Value* value, std::string_view key);
// A number, or a text that reads as a decimal number.
std::optional<double> number_or_text(const base::json::Value* value);

// RFC 3339 text to whole seconds; nothing when unparsable.
std::optional<std::chrono::sys_seconds> rfc3339_seconds(const std::optional<std::string>& text);

}  // namespace dezova::station_json
