#pragma once
// JSON of the services and files read into the program's own value tree,
// bounded in nesting as every JSON the program reads (at most 127 levels
// open), so no reader walking the tree can run out of stack on it.

#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"

namespace dezova {

// The tree of `text`, after one leading UTF-8 byte-order mark if there is
// one (some services lead with it; it is no part of the value); the reader's
// message ("expected value at line 1 column 1", "recursion limit exceeded at
// …") on an error.
base::Result<base::json::Value> parse_json_value(std::string_view text);

}  // namespace dezova
