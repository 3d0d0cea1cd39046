#pragma once
// JSON of the services and files read into a tree, bounded in nesting as
// every JSON the program reads: text nested deeper than our own reader allows
// is refused before the tree is built, so no reader walking the tree can run
// out of stack on it.

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_value.hpp"
#include "base/result.hpp"

namespace dezova {

// The tree of `text`; throws nlohmann::json::parse_error on a syntax error
// and on nesting past the bound ("nested deeper than 127 levels").
nlohmann::json parse_json(std::string_view text);
// The tree of `text`, or a discarded value on any error, the bound's among them.
nlohmann::json parse_json_or_discarded(std::string_view text);

// The tree of `text` as the program's own value, with the same nesting bound;
// the reader's message ("expected value at line 1 column 1") on an error.
base::Result<base::json::Value> parse_json_value(std::string_view text);

}  // namespace dezova
