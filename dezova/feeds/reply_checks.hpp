#pragma once
// Checks the JSON and table feeds make on a reply before reading it: a
// service's HTML error page served with status 200 is a failure, not a reply
// without records; integer members as the services write them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"

namespace dezova {

// The first non-blank byte opens a tag ("<!DOCTYPE html>", "<html>").
bool looks_like_html_page(std::string_view body);

// "<what> answered with an HTML page instead of data" when it does.
base::Status refuse_html_page(std::string_view body, std::string_view what);

// A JSON integer that fits a signed 64-bit value (a floating-point number,
// even a whole one, does not count); one that is not negative; any number as
// a 64-bit float; a string's text, or the empty text.
std::optional<std::int64_t> json_int64(const base::json::Value* value);
std::optional<std::uint64_t> json_uint64(const base::json::Value* value);
std::optional<double> json_number(const base::json::Value* value);
std::string json_text_or_empty(const base::json::Value* value);

}  // namespace dezova
