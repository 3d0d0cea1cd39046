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

// A JSON integer that is not negative, up to the unsigned 64-bit range (a
// floating-point number, even a whole one, does not count); the value's own
// looks (`integer()`, `number()`, `string_at()` ...) read the rest.
std::optional<std::uint64_t> json_uint64(const base::json::Value* value);

}  // namespace dezova
