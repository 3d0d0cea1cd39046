#pragma once
// A service's answer read as one JSON value, after one leading UTF-8
// byte-order mark if there is one. A text that does not read fails "not valid
// JSON: parse error: <reader's message>", the lead the feed rows' words ("the
// data could not be read") are found by.

#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"

namespace dezova {

base::Result<base::json::Value> read_json_answer(std::string_view text);

}  // namespace dezova
